# SPDX-License-Identifier: GPL-3.0-or-later

#' Random trials of a design
#'
#' Trials with whole subjects and chance, drawn from the design's own model;
#' trial k draws from its own stream of (seed, k), so the counts do not depend
#' on the threads. Ctrl+C stops them.
#'
#' @param d A `quarvel_design`.
#' @param n The number of random trials.
#' @param seed The seed.
#' @param interim,information,spending,futility,binding Interim analyses, as
#'   for [sequential()]: the trials then stop at the design's bounds.
#' @param threads Threads to draw with.
#' @return A data frame of class `quarvel_simulation`, a row per test: the
#'   rejections, empirical power with its 95 % Wilson interval, the mean and
#'   SD of Z, and the expected-value trial's Z and power. Attribute
#'   `sequential` with interims: the share stopped at each analysis and the
#'   empirical power beside the design's; with futility bounds also each
#'   analysis's futility stops beside the design's chances. Under a margin the
#'   log-rank row counts the score test at the margin, and the tests with no
#'   margin form have NA.
#' @examples
#' d <- quarvel_design(RandomizedOD = 100, RandomizedND = 100, RecruitmentPeriod = 100,
#'                     RelativeRisk = 0.6, MaximumTrialLength = 400, CensorAfter = 400,
#'                     HazardFinalMagnitude = 0.5)
#' simulate_trials(d, n = 200, seed = 7)
#' @export
simulate_trials <- function(d, n = 10000, seed = 1, interim = NULL, information = NULL, spending = "ldof",
                            futility = NULL, binding = FALSE, threads = 2L) {
  check_design(d)
  args <- c(design_arguments(d), "--simulate", value_text(n), "--seed", value_text(seed))
  if (!is.null(interim) || !is.null(information)) {
    args <- c(args, interim_arguments(interim, information, spending, futility, binding))
  }
  run <- core(.quarvel_simulate(args, as.integer(threads)))
  structure(run$tests, class = c("quarvel_simulation", "data.frame"), seed = run$seed,
            sequential = run$sequential)
}
