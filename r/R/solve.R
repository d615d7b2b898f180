# SPDX-License-Identifier: GPL-3.0-or-later

#' The smallest arms that reach the target power
#'
#' Finds, for each test, the smallest arms in the design's ratio whose trial
#' of the maximum length reaches the target power, and the power one subject
#' fewer gives: the exact answer of `quarvel-batch --solve`.
#'
#' @param d A `quarvel_design`.
#' @param power,alpha The target power and level, when not the design's.
#' @return A data frame of class `quarvel_sample_size`, a row per test
#'   (`NA` for a test with no margin form):
#'   - `test`: `"gehan"`, `"logrank"` (and `"fh"` with weights, `"combo"`
#'     with MaxCombo's tests, whose `Z` is the largest of its tests');
#'   - `reachable`: whether arms up to the inputs' limits reach the target;
#'   - `RandomizedOD`, `RandomizedND`: the smallest arms, in the design's ratio;
#'   - `length`: the trial length in days (the maximum);
#'   - `Z`, `power`: the test's expected Z and power with those arms;
#'   - `deaths`: the expected deaths of both arms by the end;
#'   - `below_RandomizedOD`, `below_RandomizedND`, `below_Z`, `below_power`,
#'     `below_deaths`: the same with one subject fewer, which misses the target.
#'
#'   Attribute `log`: the run log's lines.
#' @examples
#' d <- quarvel_design(RandomizedOD = 100, RandomizedND = 100, RecruitmentPeriod = 100,
#'                     RelativeRisk = 0.6, MaximumTrialLength = 400, CensorAfter = 400,
#'                     HazardFinalMagnitude = 0.5)
#' sample_size(d, power = 0.8)
#' @export
sample_size <- function(d, power = NULL, alpha = NULL) {
  check_design(d)
  # Through the design, so that a value held to its limit is a warning.
  if (!is.null(power) || !is.null(alpha)) d <- stats::update(d, power = power, alpha = alpha)
  run <- core(.quarvel_solve(design_arguments(d)))
  structure(run$solve, class = c("quarvel_sample_size", "data.frame"), log = run$log)
}
