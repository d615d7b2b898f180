# SPDX-License-Identifier: GPL-3.0-or-later

# A number as the runner reads it back exactly: the shortest text of the
# same double.
value_text <- function(x, name = "each input") {
  if (is.character(x) && length(x) == 1L && !is.na(x)) {
    return(x)
  }
  if (is.logical(x)) {
    x <- as.numeric(x)
  }
  if (!is.numeric(x) || length(x) != 1L || is.na(x)) {
    stop(sprintf("%s must be one number, not %s", name, shown(x)), call. = FALSE)
  }
  # Whole numbers in plain digits, as whole-number inputs read them.
  if (x == round(x) && abs(x) < 2^53) sprintf("%.0f", x) else .quarvel_number_text(x)
}

# The stored name of the one input R names otherwise.
input_name <- function(name) {
  ifelse(name == "MaximumTrialLength", "Maximum,TrialLength", name)
}

# The name R gives an input: `MaximumTrialLength` for `Maximum,TrialLength`.
r_name <- function(name) {
  ifelse(name == "Maximum,TrialLength", "MaximumTrialLength", name)
}

# The runner's arguments that remake a design: every value, the weighted test.
design_arguments <- function(d) {
  values <- d$values
  test <- c("Sided", "NonInferiorityMargin")
  inputs <- values[setdiff(names(values), test)]
  args <- paste0(input_name(names(inputs)), "=", vapply(inputs, value_text, ""))
  if (!is.null(d$fh)) {
    args <- c(args, "--fh", paste(vapply(d$fh, value_text, ""), collapse = ","))
  }
  c(args, "--sided", value_text(values$Sided),
    if (values$NonInferiorityMargin != 1) c("--margin", value_text(values$NonInferiorityMargin)),
    if (!is.null(d$combo)) c("--combo", d$combo))
}

#' Make a design
#'
#' A design holds the values of every input of a trial: the seventeen of the
#' scenario, the level and target power, the test's sides and margin, and a
#' delayed effect. They come from a stored set, then a scenario file, then the
#' arguments, each replacing what came before, and are checked as
#' `quarvel-batch` checks them, with its messages: a malformed value is an
#' error, one held to its input's limits a warning. An input given nowhere
#' takes `quarvel-batch`'s default for it; `CensorAfter` given nowhere sets
#' no per-subject limit, so every subject is followed to the end of the trial.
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
#' @param combo MaxCombo's tests: two to four `c(rho, gamma)` pairs as a
#'   list, or the text `"0,0/0,1/1,0"`; [search_lengths()] then gives the
#'   fixed design's combination at the maximum length.
#' @return A `quarvel_design`: `values`, a named list of every input by
#'   the name a design takes (numbers, and texts for a recruitment pace and
#'   hazards in plain terms, as given), and `fh`, the weighted test's
#'   `c(rho, gamma)` or `NULL`, and `combo`, MaxCombo's tests as text or
#'   `NULL`. Times are days.
#' @examples
#' d <- quarvel_design(RandomizedOD = 300, RandomizedND = 300, RecruitmentPeriod = 365,
#'                     RelativeRisk = 0.7, MaximumTrialLength = 1460, CensorAfter = 100000,
#'                     HazardFinalMagnitude = 0.73)
#' d
#' @export
quarvel_design <- function(..., scenario = NULL, set = NULL, store = NULL, alpha = NULL, power = NULL,
                           sided = NULL, margin = NULL, fh = NULL, combo = NULL) {
  inputs <- list(...)
  if (length(inputs) && (is.null(names(inputs)) || any(names(inputs) == ""))) {
    stop("inputs are given as NAME = value", call. = FALSE)
  }
  args <- character()
  if (!is.null(set)) args <- c(args, "--set", set)
  if (!is.null(store)) args <- c(args, "--store", path.expand(store))
  if (!is.null(scenario)) args <- c(args, "--scenario", path.expand(scenario))
  twice <- unique(names(inputs)[duplicated(names(inputs))])
  if (length(twice)) stop(sprintf("%s is given twice", twice[1]), call. = FALSE)
  for (name in names(inputs)) {
    args <- c(args, paste0(input_name(name), "=", value_text(inputs[[name]], name)))
  }
  # The level and power are inputs: a value held to its limit is a warning.
  if (!is.null(alpha)) args <- c(args, "--alpha", value_text(alpha, "alpha"))
  if (!is.null(power)) args <- c(args, "--power", value_text(power, "power"))
  if (!is.null(sided)) args <- c(args, "--sided", value_text(check_sided(sided)))
  if (!is.null(margin)) args <- c(args, "--margin", value_text(check_margin(margin)))
  if (!is.null(fh)) args <- c(args, "--fh", paste(vapply(check_fh(fh), value_text, ""), collapse = ","))
  if (!is.null(combo)) args <- c(args, "--combo", combo_text(combo))
  made <- core(.quarvel_values(args))
  for (w in made$warnings) warning(in_r_terms(w), call. = FALSE)
  # The store's notices are told, not warned of: suppressMessages() quiets them.
  for (note in made$notes) message(note)
  values <- made$values
  names(values) <- r_name(names(values))
  structure(list(values = values, fh = if (is.null(fh)) NULL else as.numeric(fh), combo = made$combo),
            class = "quarvel_design")
}

#' @export
print.quarvel_design <- function(x, ...) {
  cat("quarvel design\n")
  texts <- vapply(x$values, value_text, "")
  width <- max(nchar(names(texts)))
  cat(sprintf("  %-*s  %s\n", width, names(texts), texts), sep = "")
  if (!is.null(x$fh)) cat(sprintf("weighted log-rank test G(%g, %g)\n", x$fh[1], x$fh[2]))
  if (!is.null(x$combo)) cat(sprintf("MaxCombo of %s\n", x$combo))
  invisible(x)
}

#' @export
as.data.frame.quarvel_design <- function(x, ...) {
  data.frame(input = names(x$values), value = vapply(x$values, value_text, ""), row.names = NULL,
             stringsAsFactors = FALSE)
}

#' Update a design's inputs
#'
#' @param object A `quarvel_design`.
#' @param ... Inputs as `NAME = value`, replacing the design's.
#' @param alpha,power,sided,margin,fh,combo As [quarvel_design()] takes them,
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
update.quarvel_design <- function(object, ..., alpha = NULL, power = NULL, sided = NULL, margin = NULL, fh = NULL,
                                  combo = NULL) {
  values <- object$values
  changes <- list(...)
  if (length(changes) && (is.null(names(changes)) || any(names(changes) == ""))) {
    stop("inputs are given as NAME = value", call. = FALSE)
  }
  values[names(changes)] <- changes
  test_sides <- if (is.null(sided)) values$Sided else sided
  # A two-sided test has no margin; a one-sided one keeps the design's.
  test_margin <- if (!is.null(margin)) {
    margin
  } else if (identical(as.numeric(test_sides), 1) && values$NonInferiorityMargin != 1) {
    values$NonInferiorityMargin
  }
  do.call(quarvel_design, c(values[setdiff(names(values), c("Sided", "NonInferiorityMargin"))],
                            list(alpha = alpha, power = power, sided = test_sides, margin = test_margin,
                                 fh = if (is.null(fh)) object$fh else fh,
                                 combo = if (is.null(combo)) object$combo else combo)))
}
