# SPDX-License-Identifier: GPL-3.0-or-later

test_colours <- c(power_W = "#3377ee", power_logrank = "#e04433", power_FH = "#2ca02c")
test_names <- c(power_W = "Gehan-Wilcoxon", power_logrank = "log-rank", power_FH = "weighted log-rank")

#' @export
print.quarvel_search <- function(x, ...) {
  cat(sprintf("quarvel search: %d trial lengths\n", nrow(x)))
  cat("best lengths:\n")
  print(attr(x, "best"), row.names = FALSE)
  invisible(x)
}

#' @export
summary.quarvel_search <- function(object, ...) {
  structure(list(best = attr(object, "best"), last = as.data.frame(object)[nrow(object), ],
                 stopped_early_at = attr(object, "stopped_early_at")),
            class = "summary.quarvel_search")
}

#' @export
print.summary.quarvel_search <- function(x, ...) {
  cat("each test's best length, its power and the first length reaching the target:\n")
  print(x$best, row.names = FALSE)
  cat("\nthe longest trial:\n")
  print(x$last, row.names = FALSE)
  if (!is.na(x$stopped_early_at)) {
    cat(sprintf("\nevery subject's follow-up ends by day %d: longer trials give the same\n", x$stopped_early_at))
  }
  invisible(x)
}

#' @export
summary.quarvel_design <- function(object, ...) summary(search_lengths(object))

draw_power <- function(x, target, main) {
  columns <- intersect(names(test_colours), names(x))
  graphics::matplot(x$length, 100 * as.matrix(as.data.frame(x)[columns]), type = "l", lty = 1, lwd = 2,
                    col = test_colours[columns], xlab = "trial length (days)", ylab = "power (%)",
                    ylim = c(0, 100), main = main)
  graphics::abline(h = 100 * target, lty = 2)
  graphics::legend("bottomright", legend = c(test_names[columns], "target"), col = c(test_colours[columns], "black"),
                   lty = c(rep(1, length(columns)), 2), lwd = 2, bty = "n")
}

#' Plots of designs and their results
#'
#' Base graphics: a search or power curve draws each test's power against
#' the trial length with the target; a design draws its power curve; a
#' sequential design its bounds and the expected log-rank Z.
#'
#' @param x A `quarvel_design`, `quarvel_search`, `quarvel_power_curve` or
#'   `quarvel_sequential`.
#' @param target The target power's line.
#' @param main A title.
#' @param ... Unused.
#' @return `x`, invisibly.
#' @examples
#' d <- quarvel_design(RandomizedOD = 100, RandomizedND = 100, RecruitmentPeriod = 100,
#'                     MaximumTrialLength = 400, CensorAfter = 400, HazardFinalMagnitude = 0.5)
#' plot(power_curve(d))
#' @name plot.quarvel
NULL

#' @rdname plot.quarvel
#' @export
plot.quarvel_power_curve <- function(x, target = attr(x, "target"), main = "Power against the trial length", ...) {
  draw_power(x, target, main)
  invisible(x)
}

#' @rdname plot.quarvel
#' @export
plot.quarvel_search <- function(x, target = attr(x, "target"), main = "Power against the trial length", ...) {
  draw_power(x, target, main)
  invisible(x)
}

#' @rdname plot.quarvel
#' @export
plot.quarvel_design <- function(x, ...) {
  plot(power_curve(x), ...)
  invisible(x)
}

#' @rdname plot.quarvel
#' @export
plot.quarvel_sequential <- function(x, main = "Bounds and the expected log-rank Z", ...) {
  a <- x$analyses
  limits <- range(c(a$Z, a$bound, a$futility_bound, 0), na.rm = TRUE)
  graphics::plot(a$length, a$bound, type = "b", pch = 19, lty = 2, ylim = limits, xlab = "trial length (days)",
                 ylab = "log-rank Z", main = main)
  graphics::lines(a$length, a$Z, type = "b", pch = 1, col = "#e04433", lwd = 2)
  legend <- c("efficacy bound", "expected Z")
  colours <- c("black", "#e04433")
  if (any(!is.na(a$futility_bound))) {
    graphics::lines(a$length, a$futility_bound, type = "b", pch = 19, lty = 3, col = "#2ca02c")
    legend <- c(legend, "futility bound")
    colours <- c(colours, "#2ca02c")
  }
  graphics::legend("bottomright", legend = legend, col = colours, lty = 1, bty = "n")
  invisible(x)
}
