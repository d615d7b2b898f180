# SPDX-License-Identifier: GPL-3.0-or-later

# A number as the runner reads it back exactly: the shortest text of the
# same double.
value_text <- function(x) {
  if (is.character(x)) {
    return(x)
  }
  if (is.logical(x)) {
    x <- as.numeric(x)
  }
  if (!is.numeric(x) || length(x) != 1L || is.na(x)) {
    stop("each input takes one number", call. = FALSE)
  }
  # Whole numbers in plain digits, as whole-number inputs read them.
  if (x == round(x) && abs(x) < 2^53) sprintf("%.0f", x) else .quarvel_number_text(x)
}

# R names for the one stored name R cannot write plainly.
input_name <- function(name) {
  if (identical(name, "MaximumTrialLength")) "Maximum,TrialLength" else name
}

# The runner's arguments that remake a design: every value, the weighted test.
design_arguments <- function(d) {
  args <- paste0(names(d$values), "=", d$values)
  if (!is.null(d$fh)) {
    args <- c(args, "--fh", paste(vapply(d$fh, value_text, ""), collapse = ","))
  }
  sided <- d$values[["Sided"]]
  margin <- as.numeric(d$values[["NonInferiorityMargin"]])
  c(args, "--sided", sided, if (margin != 1) c("--margin", d$values[["NonInferiorityMargin"]]))
}

#' Make a design
#'
#' A design holds the values of every input of a trial: the seventeen of the
#' scenario, the level and target power, the test's sides and margin, and a
#' delayed effect. They come from a stored set, then a scenario file, then the
#' arguments, each replacing what came before, and are checked as
#' `quarvel-batch` checks them, with its messages: a malformed value is an
#' error, one held to its input's limits a warning. An input given nowhere
#' takes `quarvel-batch`'s default for it.
#'
#' @param ... Inputs as `NAME = value`, named as in `quarvel-batch` and
#'   stored sets (`RandomizedOD`, `RelativeRisk`, `HazardFinalMagnitude`,
#'   `EffectDelay`, ...); `MaximumTrialLength` stands for
#'   `` `Maximum,TrialLength` ``.
#' @param scenario A scenario file of `NAME=VALUE` lines.
#' @param set,store A stored set's name and the store holding it (the
#'   program's own store when `store` is `NULL`).
#' @param alpha,power The significance level and the target power.
#' @param sided `2` (two-sided, the default) or `1` (one-sided, in the new
#'   drug's favour).
#' @param margin A non-inferiority margin above 1 for the one-sided log-rank
#'   test.
#' @param fh The weighted log-rank test G(rho, gamma) as `c(rho, gamma)`.
#' @return A `quarvel_design`: `values`, a named character vector of every
#'   input in its shortest exact text, and `fh`.
#' @examples
#' d <- quarvel_design(RandomizedOD = 300, RandomizedND = 300, RecruitmentPeriod = 365,
#'                     RelativeRisk = 0.7, MaximumTrialLength = 1460, CensorAfter = 100000,
#'                     HazardFinalMagnitude = 0.73)
#' d
#' @export
quarvel_design <- function(..., scenario = NULL, set = NULL, store = NULL, alpha = NULL, power = NULL,
                           sided = NULL, margin = NULL, fh = NULL) {
  inputs <- list(...)
  if (length(inputs) && (is.null(names(inputs)) || any(names(inputs) == ""))) {
    stop("inputs are given as NAME = value", call. = FALSE)
  }
  args <- character()
  if (!is.null(set)) args <- c(args, "--set", set)
  if (!is.null(store)) args <- c(args, "--store", path.expand(store))
  if (!is.null(scenario)) args <- c(args, "--scenario", path.expand(scenario))
  for (name in names(inputs)) {
    args <- c(args, paste0(input_name(name), "=", value_text(inputs[[name]])))
  }
  if (!is.null(alpha)) args <- c(args, "--alpha", value_text(alpha))
  if (!is.null(power)) args <- c(args, "--power", value_text(power))
  if (!is.null(sided)) args <- c(args, "--sided", value_text(sided))
  if (!is.null(margin)) args <- c(args, "--margin", value_text(margin))
  if (!is.null(fh)) {
    if (!is.numeric(fh) || length(fh) != 2L) stop("fh is c(rho, gamma)", call. = FALSE)
    args <- c(args, "--fh", paste(vapply(fh, value_text, ""), collapse = ","))
  }
  made <- core(.quarvel_values(args))
  for (w in made$warnings) warning(in_r_terms(w), call. = FALSE)
  # The store's notices are told, not warned of: suppressMessages() quiets them.
  for (note in made$notes) message(note)
  structure(list(values = made$values, fh = if (is.null(fh)) NULL else as.numeric(fh)),
            class = "quarvel_design")
}

#' @export
print.quarvel_design <- function(x, ...) {
  cat("quarvel design\n")
  shown <- data.frame(input = names(x$values), value = unname(x$values))
  print(shown, row.names = FALSE, right = FALSE)
  if (!is.null(x$fh)) cat(sprintf("weighted log-rank test G(%g, %g)\n", x$fh[1], x$fh[2]))
  invisible(x)
}

#' Update a design's inputs
#'
#' @param object A `quarvel_design`.
#' @param ... Inputs as `NAME = value`, replacing the design's.
#' @param alpha,power,sided,margin,fh As [quarvel_design()] takes them,
#'   replacing the design's. A two-sided test has no margin: `sided = 2`
#'   drops the design's margin unless `margin` is given too.
#' @return The design with the new values, checked as [quarvel_design()] checks them.
#' @examples
#' d <- quarvel_design(RandomizedOD = 100, RandomizedND = 100, RecruitmentPeriod = 100,
#'                     MaximumTrialLength = 400, CensorAfter = 400)
#' update(d, RelativeRisk = 0.6)$values[["RelativeRisk"]]
#' update(d, sided = 1, margin = 1.3)$values[c("Sided", "NonInferiorityMargin")]
#' @importFrom stats update
#' @export
update.quarvel_design <- function(object, ..., alpha = NULL, power = NULL, sided = NULL, margin = NULL, fh = NULL) {
  values <- as.list(object$values)
  changes <- list(...)
  if (length(changes) && (is.null(names(changes)) || any(names(changes) == ""))) {
    stop("inputs are given as NAME = value", call. = FALSE)
  }
  for (name in names(changes)) values[[input_name(name)]] <- value_text(changes[[name]])
  if (!is.null(alpha)) values[["SignificanceLevel"]] <- value_text(alpha)
  if (!is.null(power)) values[["TargetPower"]] <- value_text(power)
  test_sides <- if (is.null(sided)) values[["Sided"]] else value_text(sided)
  test_margin <- if (!is.null(margin)) {
    value_text(margin)
  } else if (identical(test_sides, "1") && as.numeric(values[["NonInferiorityMargin"]]) != 1) {
    values[["NonInferiorityMargin"]]
  }
  names(values)[names(values) == "Maximum,TrialLength"] <- "MaximumTrialLength"
  do.call(quarvel_design, c(values[setdiff(names(values), c("Sided", "NonInferiorityMargin"))],
                            list(sided = test_sides, margin = test_margin,
                                 fh = if (is.null(fh)) object$fh else fh)))
}
