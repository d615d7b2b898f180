# SPDX-License-Identifier: GPL-3.0-or-later

# The runner's options of interim analyses, given one way of three.
interim_arguments <- function(interim, information, events, spending, futility, binding, futility_z = NULL,
                              test_at = NULL, spending_time = "information") {
  given <- !c(is.null(interim), is.null(information), is.null(events))
  if (sum(given) != 1L) {
    stop("give the analyses one way: by day (interim =), by information fraction (information =) ",
         "or by deaths (events =)", call. = FALSE)
  }
  listed <- function(x) paste(vapply(x, value_text, ""), collapse = ",")
  args <- if (given[1]) {
    # Days may carry units ("18m"); numbers are whole days.
    if (!is.character(interim)) check_interims(interim, "interim", fractions = FALSE)
    c("--interim", listed(interim))
  } else if (given[2]) {
    check_interims(information, "information", fractions = TRUE)
    c("--interim-information", listed(information))
  } else {
    if (!is.numeric(events) || !length(events) || anyNA(events) || any(events <= 0) || length(events) > 10L) {
      stop(sprintf("events must be from 1 to 10 numbers of deaths above 0, not %s", shown(events)), call. = FALSE)
    }
    if (is.unsorted(events, strictly = TRUE)) stop(sprintf("events must increase, not %s", shown(events)), call. = FALSE)
    c("--events", listed(events))
  }
  check_text(spending, "spending")
  args <- c(args, "--spending", spending)
  if (!identical(spending_time, "information")) {
    if (!identical(spending_time, "deaths")) {
      stop(sprintf('spending_time is "information" or "deaths", not %s', shown(spending_time)), call. = FALSE)
    }
    args <- c(args, "--spending-time", "deaths")
  }
  if (!is.null(futility)) {
    check_text(futility, "futility")
    args <- c(args, "--futility", futility)
  }
  if (!is.null(futility_z)) {
    if (!is.numeric(futility_z) || !length(futility_z) || anyNA(futility_z) || any(abs(futility_z) > 10)) {
      stop(sprintf("futility_z must be one Z from -10 to 10 per interim analysis, not %s", shown(futility_z)),
           call. = FALSE)
    }
    args <- c(args, "--futility-z", paste(vapply(futility_z, value_text, ""), collapse = ","))
  }
  if (!is.null(test_at)) {
    if (!is.character(test_at) || !length(test_at) || !all(test_at %in% c("efficacy", "futility", "both"))) {
      stop(sprintf('test_at must name "efficacy", "futility" or "both" per interim analysis, not %s', shown(test_at)),
           call. = FALSE)
    }
    args <- c(args, "--test-at", paste(test_at, collapse = ","))
  }
  check_flag(binding, "binding")
  if (binding) args <- c(args, "--binding")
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
#' @param events Every analysis, the final one too, at these numbers of
#'   deaths (both arms): each on the first day the expected deaths reach
#'   its count, the last one's day the trial's length.
#' @param spending The alpha-spending family: `"ldof"`, `"ldpocock"`,
#'   `"hsd:GAMMA"` or `"power:RHO"`.
#' @param futility One-sided designs: futility bounds spending one minus the
#'   target power by this family.
#' @param binding Whether the futility bounds bind.
#' @param futility_z One-sided designs: fixed futility bounds on the Z scale,
#'   one per interim analysis (the trial stops for futility when Z is below),
#'   instead of `futility`'s beta spending.
#' @param test_at One-sided designs: what each interim analysis tests,
#'   `"efficacy"`, `"futility"` or `"both"`; an analysis without an efficacy
#'   bound spends no alpha (its `bound` and `nominal_p` are `NA`), the next
#'   one that tests efficacy spends it.
#' @param spending_time Where the bounds read the spending function:
#'   `"information"` (the default, the fraction of the final information) or
#'   `"deaths"` (the fraction of the final deaths, as a monitoring committee
#'   counts them).
#' @param solve Also find the smallest arms whose design reaches the target.
#' @return A list of class `quarvel_sequential`:
#'   - `analyses`, a data frame a row per analysis: `length` (its day),
#'     `information` and `information_fraction` (of the final analysis's),
#'     `deaths` (expected, both arms), `Z` (the expected log-rank Z),
#'     `bound` (the efficacy bound on the Z scale), `nominal_p` (its
#'     nominal p-value), `alpha_spent` (cumulative), `cumulative_power`,
#'     `reach_probability` (of getting to the analysis), the
#'     `efficacy_stop_probability` there, and with futility the
#'     `futility_bound` and `futility_stop_probability` (`NA` without);
#'     under a delayed effect the `average_hazard_ratio` over the deaths
#'     expected by the analysis and the `schoenfeld_deaths` a
#'     proportional-hazards design with it would need, a comparison (`NA`
#'     when the hazard ratio does not change); with MaxCombo's tests (see
#'     [quarvel_design()]'s `combo`) its own bounds: `Z_combo` (the largest
#'     expected Z), `combo_bound`, `combo_nominal_p` (per test) and
#'     `combo_cumulative_power`;
#'   - `design`, a list: `spending`, `spending_time`, `sided`, `futility`, `binding`,
#'     `margin`, the design's `power` beside the `fixed_power` of one
#'     analysis at the end, the `expected_length` (days) and
#'     `expected_deaths` under the effect and without it
#'     (`expected_length_null`, `expected_deaths_null`), the chance of a
#'     futility stop without an effect (`futility_stop_null`) and under a
#'     margin the chance to reject at the margin (`size_at_margin`); with
#'     `futility_z` and `test_at` the same, as given; with MaxCombo's tests
#'     its `combo_power`;
#'   - with `solve`, `sample_size`: `reachable`, and the smallest arms `at`
#'     and one fewer `below`, each with `RandomizedOD`, `RandomizedND`,
#'     `power` and `expected_length`;
#'   - `log`, the run log's lines.
#' @examples
#' d <- quarvel_design(RandomizedOD = 100, RandomizedND = 100, RecruitmentPeriod = 100,
#'                     RelativeRisk = 0.6, MaximumTrialLength = 400, CensorAfter = 400,
#'                     HazardFinalMagnitude = 0.5)
#' sequential(d, information = 0.5)$analyses
#' @export
sequential <- function(d, interim = NULL, information = NULL, events = NULL, spending = "ldof", futility = NULL,
                       binding = FALSE, solve = FALSE, futility_z = NULL, test_at = NULL,
                       spending_time = "information") {
  check_design(d)
  check_flag(solve, "solve")
  args <- c(design_arguments(d), interim_arguments(interim, information, events, spending, futility, binding,
                                                   futility_z, test_at, spending_time))
  run <- core(.quarvel_search(args, FALSE))
  result <- list(analyses = run$analyses, design = run$design, log = run$log)
  if (solve) result$sample_size <- core(.quarvel_solve(args))$sequential
  structure(result, class = "quarvel_sequential")
}

#' @export
print.quarvel_sequential <- function(x, ...) {
  s <- x$design
  cat(sprintf("group-sequential log-rank design: %s spending, %s-sided%s%s\n", s$spending, s$sided,
              if (is.null(s$futility) && is.null(s$futility_z)) "" else
                paste0(", futility ", if (is.null(s$futility)) paste0("at Z ", paste(s$futility_z, collapse = ", "))
                                      else s$futility, if (s$binding) " (binding)" else " (non-binding)"),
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
