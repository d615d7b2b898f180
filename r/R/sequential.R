# SPDX-License-Identifier: GPL-3.0-or-later

# The runner's options of interim analyses.
interim_arguments <- function(interim, information, spending, futility, binding) {
  if (is.null(interim) == is.null(information)) {
    stop("give the interim analyses by day (interim =) or by information fraction (information =)", call. = FALSE)
  }
  args <- if (!is.null(interim)) {
    c("--interim", paste(vapply(interim, value_text, ""), collapse = ","))
  } else {
    c("--interim-information", paste(vapply(information, value_text, ""), collapse = ","))
  }
  args <- c(args, "--spending", spending)
  if (!is.null(futility)) args <- c(args, "--futility", futility)
  if (isTRUE(binding)) args <- c(args, "--binding")
  args
}

#' A group-sequential design
#'
#' Interim analyses of the log-rank test at trial lengths or fractions of the
#' final information, with alpha spending, and for a one-sided design (see
#' [quarvel_design()]'s `sided`) futility bounds by beta spending and a
#' non-inferiority margin.
#'
#' @param d A `quarvel_design`.
#' @param interim Interim analyses at these trial lengths (days).
#' @param information Interim analyses at these fractions of the final
#'   information.
#' @param spending The alpha-spending family: `"ldof"`, `"ldpocock"`,
#'   `"hsd:GAMMA"` or `"power:RHO"`.
#' @param futility One-sided designs: futility bounds spending one minus the
#'   target power by this family.
#' @param binding Whether the futility bounds bind.
#' @param solve Also find the smallest arms whose design reaches the target.
#' @return A list of class `quarvel_sequential`: `analyses`, a data frame a
#'   row per analysis (day, information, bounds, stop probabilities);
#'   `design`, the design's power, expected length and deaths with and
#'   without an effect; with `solve`, `sample_size`; `log`.
#' @examples
#' d <- quarvel_design(RandomizedOD = 100, RandomizedND = 100, RecruitmentPeriod = 100,
#'                     RelativeRisk = 0.6, MaximumTrialLength = 400, CensorAfter = 400,
#'                     HazardFinalMagnitude = 0.5)
#' sequential(d, information = 0.5)$analyses
#' @export
sequential <- function(d, interim = NULL, information = NULL, spending = "ldof", futility = NULL,
                       binding = FALSE, solve = FALSE) {
  check_design(d)
  args <- c(design_arguments(d), interim_arguments(interim, information, spending, futility, binding))
  run <- core(.quarvel_search(args, FALSE))
  result <- list(analyses = run$analyses, design = run$design, log = run$log)
  if (isTRUE(solve)) result$sample_size <- core(.quarvel_solve(args))$sequential
  structure(result, class = "quarvel_sequential")
}

#' @export
print.quarvel_sequential <- function(x, ...) {
  s <- x$design
  cat(sprintf("group-sequential log-rank design: %s spending, %s-sided%s%s\n", s$spending, s$sided,
              if (is.null(s$futility)) "" else paste0(", futility ", s$futility,
                                                       if (s$binding) " (binding)" else " (non-binding)"),
              if (s$margin != 1) paste0(", non-inferiority margin ", s$margin) else ""))
  print(x$analyses[c("length", "information_fraction", "deaths", "Z", "bound", "futility_bound",
                     "efficacy_stop_probability", "futility_stop_probability")], row.names = FALSE)
  cat(sprintf("power %.4f (fixed design %.4f); expected length %.1f days and %.1f deaths, without an effect %.1f days\n",
              s$power, s$fixed_power, s$expected_length, s$expected_deaths, s$expected_length_null))
  if (!is.null(x$sample_size) && length(x$sample_size$at)) {
    cat(sprintf("smallest arms: %d + %d (power %.4f)\n", x$sample_size$at$RandomizedOD,
                x$sample_size$at$RandomizedND, x$sample_size$at$power))
  }
  invisible(x)
}
