# Values published for these designs, computed independently of the program.

test_that("the one-sided default design has the published bounds", {
  # Three analyses at a third and two thirds of the information, one-sided
  # alpha 0.025, beta 0.1, HSD(-4) efficacy and HSD(-2) non-binding futility:
  # efficacy 3.01, 2.55, 2.00 and futility -0.24, 0.94, 2.00.
  d <- design_300(sided = 1, alpha = 0.025, power = 0.9)
  s <- sequential(d, information = c(1 / 3, 2 / 3), spending = "hsd:-4", futility = "hsd:-2")
  expect_equal(s$analyses$bound, c(3.01, 2.55, 2.00), tolerance = 0.01 / 2)
  expect_equal(s$analyses$futility_bound[1:2], c(-0.24, 0.94), tolerance = 0.02)
  expect_true(is.na(s$analyses$futility_bound[3]))
})

test_that("the log-rank sample size needs Schoenfeld's events", {
  # 4 (z.975 + z.8)^2 / log(0.7)^2, about 247 events, for a constant hazard ratio.
  d <- design_300()
  ss <- sample_size(d)
  schoenfeld <- 4 * (qnorm(0.975) + qnorm(0.8))^2 / log(0.7)^2
  expect_equal(ss$deaths[ss$test == "logrank"] / schoenfeld, 1, tolerance = 0.1)
  # Gehan's two-sided power from the expected Z as the normal distribution
  # gives it; the log-rank test's reads Z's own spread, close to 1 here.
  last <- as.data.frame(search_lengths(d))[1460, ]
  expect_equal(last$power_W, pnorm(last$Z_W - qnorm(0.975)) + pnorm(-last$Z_W - qnorm(0.975)),
               tolerance = 1e-12)
  expect_equal(last$power_logrank, pnorm(last$Z_logrank - qnorm(0.975)) + pnorm(-last$Z_logrank - qnorm(0.975)),
               tolerance = 0.005)
})
