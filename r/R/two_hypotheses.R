# SPDX-License-Identifier: GPL-3.0-or-later

#' Two hypotheses in one trial, with the level passed along a graph
#'
#' The design's own hypothesis H1 and a second one H2, both tested one-sided
#' (the design must be `sided = 1`) by the log-rank test on the trial's one
#' calendar: H1 at the design's analyses with its spending function, H2 at
#' the same days unless `h2` gives its own `Analyses` (`"days:400,800"`,
#' `"information:0.5"`, `"events:120,200"`, `"none"`) and `Spending`
#' (`"ldpocock"`, ...), each with its own information fractions. H2 is a second end point (the same subjects, recruitment, losses
#' and calendar with its own hazard, relative risk and delay) or a subgroup
#' (a share of the subjects with its own hazard and relative risk; H1 is then
#' all comers, the subgroup and the rest pooled). H1 starts at level
#' `alpha_split[1] * alpha`, H2 at `alpha_split[2] * alpha`; when one is
#' rejected at any analysis, the share `pass` of its level passes to the
#' other, whose bounds are then those of its spending at the increased level
#' (the graphical approach for group-sequential designs): the familywise
#' error is at most alpha whatever the statistics' correlation. Powers come
#' from 400000 draws of the joint normal of both statistics at every
#' analysis.
#'
#' @param d A `quarvel_design`, one-sided.
#' @param second `"endpoint"` or `"subgroup"`.
#' @param h2 H2's own inputs, named as the design's (`RelativeRisk`,
#'   `HazardFinalMagnitude`, `EventMedian`, `EffectDelay`, `TargetPower`,
#'   ...), and for a subgroup its `Share` of the subjects. Inputs of the
#'   trial itself (arms, recruitment, length, losses, level) are refused.
#' @param alpha_split The shares of the level, summing to 1.
#' @param pass The share of H1's level passed to H2 once H1 is rejected, and
#'   of H2's passed to H1.
#' @param correlation Two end points' correlation, for the power only.
#' @param use_correlation A subgroup's: its correlation with all comers,
#'   from the shared deaths, sharpens the bounds before passing (both levels
#'   raised by one factor until the familywise error without an effect is
#'   exactly alpha).
#' @param interim,information,events,spending Interim analyses, as for
#'   [sequential()] (efficacy bounds only); none: one analysis at the end.
#' @param solve Also find the smallest arms with which each hypothesis
#'   reaches its target power (the design's, H2's `TargetPower` when given).
#' @param trials Random trials of both hypotheses to draw beside the design
#'   (0: none), each tested at its analyses along the graph. A subgroup's
#'   subjects and the rest's are drawn apart; two end points take the second
#'   event at or after the first, each keeping its own hazards (H1's daily
#'   chance of an event must be at least H2's, and no drug switch is taken).
#' @param seed The random trials' seed.
#' @param threads Threads the random trials run on.
#' @return A list of class `quarvel_two_hypotheses`: `hypotheses`, a data
#'   frame a row per hypothesis (`hypothesis`, `kind`, `weight`, `level`,
#'   `level_after_passing`, `pass_to_other`, `power` with the level passed
#'   on); `analyses`, a row per hypothesis and analysis (`length`, `deaths`,
#'   `information`, `information_fraction`, `Z`, `bound` and
#'   `bound_after_passing`); `familywise`, a list of `at_least_one`, `both`,
#'   the `standard_error` of those chances, the `draws`, the `correlation`,
#'   whether it was `correlation_computed` (a subgroup's) and the
#'   `inflation` of the levels before passing (1 unless `use_correlation`); with `solve`
#'   `sample_size` (`reachable`, `targets`, `at` and `below`, each with the
#'   arms and both powers); with `trials` `simulation` (`trials`, `seed`, the
#'   shares `H1`, `H2`, `both` and `at_least_one` rejected, and
#'   `final_correlation`, the final Z's correlation in the trials); `log`,
#'   the run log's lines.
#' @examples
#' d <- quarvel_design(RandomizedOD = 300, RandomizedND = 300, RecruitmentPeriod = 365,
#'                     RelativeRisk = 0.7, MaximumTrialLength = 1460, CensorAfter = 100000,
#'                     HazardFinalMagnitude = 0.73, sided = 1, alpha = 0.025)
#' two_hypotheses(d, "subgroup", h2 = list(Share = 0.4, RelativeRisk = 0.55),
#'                alpha_split = c(0.8, 0.2))$hypotheses
#' @export
two_hypotheses <- function(d, second = c("endpoint", "subgroup"), h2 = list(), alpha_split = c(0.5, 0.5),
                           pass = c(1, 1), correlation = NULL, use_correlation = FALSE, interim = NULL, information = NULL, events = NULL,
                           spending = "ldof", solve = FALSE, trials = 0, seed = 1, threads = 2L) {
  check_design(d)
  second <- match.arg(second)
  check_flag(solve, "solve")
  check_flag(use_correlation, "use_correlation")
  check_whole(trials, "trials", 0, 1e8, "1e8")
  check_whole(seed, "seed", 0, 2^53, "2^53")
  check_whole(threads, "threads", 1, 1024)
  if (!is.list(h2) || (length(h2) && (is.null(names(h2)) || any(names(h2) == "")))) {
    stop("h2 must be a named list of inputs, such as list(RelativeRisk = 0.75)", call. = FALSE)
  }
  pair <- function(x, name) {
    if (!is.numeric(x) || length(x) != 2L || anyNA(x) || any(x < 0 | x > 1)) {
      stop(sprintf("%s must be two numbers from 0 to 1, not %s", name, shown(x)), call. = FALSE)
    }
    paste(vapply(x, value_text, ""), collapse = ",")
  }
  inputs <- if (length(h2)) paste0("H2.", input_name(names(h2)), "=", vapply(h2, value_text, "")) else character()
  args <- c(design_arguments(d), "--second", second, inputs,
            "--alpha-split", pair(alpha_split, "alpha_split"), "--pass", pair(pass, "pass"))
  if (!is.null(correlation)) args <- c(args, "--correlation", value_text(correlation, "correlation"))
  if (use_correlation) args <- c(args, "--use-correlation")
  if (!is.null(interim) || !is.null(information) || !is.null(events)) {
    args <- c(args, interim_arguments(interim, information, events, spending, NULL, FALSE))
  }
  if (solve) args <- c(args, "--solve")
  if (trials > 0) {
    args <- c(args, "--simulate", value_text(trials), "--seed", value_text(seed), "--jobs", value_text(threads))
  }
  run <- core(.quarvel_two_hypotheses(args))
  structure(run, class = "quarvel_two_hypotheses")
}

#' @export
print.quarvel_two_hypotheses <- function(x, ...) {
  cat(x$log, sep = "\n")
  invisible(x)
}
