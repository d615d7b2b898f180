# SPDX-License-Identifier: GPL-3.0-or-later

test_that("two hypotheses are quarvel-batch's, the numbers and the log", {
  d <- design_300(sided = 1, alpha = 0.025)
  h2 <- list(Share = 0.4, RelativeRisk = 0.55)
  mine <- two_hypotheses(d, "subgroup", h2 = h2, alpha_split = c(0.8, 0.2), information = 0.5)
  theirs <- batch_csv(d, "--second", "subgroup", "H2.Share=0.4", "H2.RelativeRisk=0.55", "--alpha-split", "0.8,0.2",
                      "--spending", "ldof", "--interim-information", "0.5")
  rows <- theirs[theirs$hypothesis %in% c("H1", "H2"), ]
  for (column in c("length", "Z", "bound", "deaths")) {
    expect_same_numbers(mine$analyses[[column]], rows[[column]], info = column)
  }
  expect_same_numbers(mine$analyses$bound_after_passing, rows$bound_after_passing, info = "after passing")
  expect_same_numbers(mine$hypotheses$power, unique(rows$power), info = "power")
  expect_identical(mine$hypotheses$kind, c("all comers", "subgroup"))
  expect_true(mine$familywise$correlation_computed)
  expect_true(mine$familywise$at_least_one >= max(mine$hypotheses$power))
  expect_output(print(mine), "^H1 \\(all comers\\)")
  sharp <- two_hypotheses(d, "subgroup", h2 = h2, alpha_split = c(0.8, 0.2), information = 0.5, use_correlation = TRUE)
  expect_true(sharp$familywise$inflation > 1)
  expect_true(all(sharp$hypotheses$level > mine$hypotheses$level))
})

test_that("the two hypotheses' solve straddles the targets", {
  d <- design_300(sided = 1, alpha = 0.025)
  s <- two_hypotheses(d, "endpoint", h2 = list(HazardFinalMagnitude = 0.4, RelativeRisk = 0.75, TargetPower = 0.7),
                      solve = TRUE)$sample_size
  expect_true(s$reachable)
  expect_identical(s$targets, c(0.8, 0.7))
  expect_true(all(s$at$power >= s$targets))
  expect_true(any(s$below$power < s$targets))
  expect_identical(s$below$RandomizedOD, s$at$RandomizedOD - 1L)
})

test_that("random trials of two hypotheses are quarvel-batch's", {
  d <- design_300(sided = 1, alpha = 0.025)
  h2 <- list(HazardFinalMagnitude = 0.4, RelativeRisk = 0.75, Analyses = "events:80,150", Spending = "ldpocock")
  mine <- two_hypotheses(d, "endpoint", h2 = h2, trials = 400, seed = 5)
  theirs <- batch_csv(d, "--second", "endpoint", "H2.HazardFinalMagnitude=0.4", "H2.RelativeRisk=0.75",
                      "H2.Analyses=events:80,150", "H2.Spending=ldpocock", "--simulate", "400", "--seed", "5")
  random <- theirs[theirs$hypothesis == "random trials", ]
  expect_identical(mine$simulation$trials, 400)
  expect_same_numbers(c(mine$simulation$H1, mine$simulation$H2, mine$simulation$both,
                        mine$simulation$at_least_one), random$power[-1], info = "random trials")
  expect_identical(sum(mine$analyses$hypothesis == "H2"), 2L)
  expect_match(mine$log[length(mine$log)], "^random trials \\(400, seed 5; the second end point's event")
  expect_error(two_hypotheses(d, "endpoint", trials = -1), "trials")
})

test_that("two hypotheses' faults are told in R's words", {
  d <- design_300(sided = 1, alpha = 0.025)
  expect_error(two_hypotheses(design_300(), "endpoint"), "one-sided")
  expect_error(two_hypotheses(d, "subgroup"), "H2.Share=S")
  expect_error(two_hypotheses(d, "endpoint", alpha_split = c(0.6, 0.6)), "^alpha_split: ")
  expect_error(two_hypotheses(d, "endpoint", pass = c(2, 1)), "^pass must be two numbers")
  expect_error(two_hypotheses(d, "endpoint", h2 = list(RandomizedOD = 10)), "share the trial's subjects")
  expect_error(two_hypotheses(d, "endpoint", h2 = list(0.5)), "^h2 must be a named list")
  expect_error(two_hypotheses(d, "both"), "should be one of")
})
