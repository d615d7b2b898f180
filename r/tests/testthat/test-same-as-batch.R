# Every number equals quarvel-batch's for the same inputs, bit for bit: its
# CSV prints each double in the shortest text that reads back exactly, and
# the package's doubles are compared in that text.

test_that("the search's rows equal quarvel-batch's, with and without weights", {
  for (d in list(design_300(), design_300(EffectDelay = 180, fh = c(0, 1)),
                 design_300(sided = 1, alpha = 0.025, margin = 1.2))) {
    mine <- as.data.frame(search_lengths(d))
    theirs <- batch_csv(d, "--rows")
    expect_identical(names(mine), names(theirs))
    for (column in names(mine)) expect_same_numbers(mine[[column]], theirs[[column]], info = column)
  }
})

test_that("the sample size equals quarvel-batch's", {
  d <- design_300(fh = c(0, 1))
  mine <- as.data.frame(sample_size(d, power = 0.85))
  theirs <- batch_csv(d, "--solve", "--power", "0.85")
  for (test in c("gehan", "logrank")) {
    for (column in c("RandomizedOD", "RandomizedND", "length", "Z", "power", "deaths", "below_power")) {
      expect_same_numbers(mine[mine$test == test, column], theirs[theirs$test == test, column],
                          info = paste(test, column))
    }
  }
  expect_true(all(mine$power >= 0.85) && all(mine$below_power < 0.85))
})

test_that("the sequential design's analyses equal quarvel-batch's", {
  d <- design_300(sided = 1, alpha = 0.025)
  mine <- sequential(d, information = c(0.3, 0.6), spending = "hsd:-4", futility = "hsd:-2", binding = TRUE)
  theirs <- batch_csv(d, "--interim-information", "0.3,0.6", "--spending", "hsd:-4", "--futility", "hsd:-2",
                      "--binding")
  for (column in c("length", "information", "information_fraction", "deaths", "Z", "bound", "nominal_p",
                   "alpha_spent", "cumulative_power", "efficacy_stop_probability", "futility_bound")) {
    expect_same_numbers(mine$analyses[[column]], theirs[[column]], info = column)
  }
})

test_that("bounds chosen per analysis are quarvel-batch's", {
  d <- design_300(sided = 1, alpha = 0.025)
  mine <- sequential(d, information = c(0.3, 0.6), futility_z = c(0, 0.5), test_at = c("futility", "both"))
  theirs <- batch_csv(d, "--interim-information", "0.3,0.6", "--futility-z", "0,0.5", "--test-at", "futility,both")
  for (column in c("bound", "nominal_p", "alpha_spent", "futility_bound", "futility_stop_probability")) {
    expect_same_numbers(mine$analyses[[column]], theirs[[column]], info = column)
  }
  expect_true(is.na(mine$analyses$bound[1]))
  expect_identical(mine$design$test_at, c("futility", "both"))
  expect_error(sequential(d, information = 0.5, futility_z = "0"), "^futility_z must be")
  expect_error(sequential(d, information = 0.5, test_at = "sometimes"), "^test_at must name")
  expect_error(sequential(d, information = c(0.3, 0.6), test_at = "futility", futility = "ldof"), "^test_at lists 1")
})

test_that("MaxCombo's combination is quarvel-batch's, its tests kept with the design", {
  d <- design_300(EffectDelay = 180, combo = list(c(0, 0), c(0, 1), c(1, 0)))
  expect_identical(d$combo, "0,0/0,1/1,0")
  s <- search_lengths(d)
  combo <- attr(s, "combo")
  expect_identical(combo$tests[, "gamma"], c(0, 1, 0))
  expect_identical(combo$Z_combo, max(combo$Z))
  out <- system2(batch_program(), shQuote(quarvel:::design_arguments(d)), stdout = TRUE, stderr = FALSE)
  line <- grep("^MaxCombo of", out, value = TRUE)
  expect_length(line, 1)
  expect_true(line %in% attr(s, "log"))
  expect_identical(update(design_300(EffectDelay = 180), combo = "0,0/0,1/1,0"), d)
  mine <- as.data.frame(sample_size(d))
  theirs <- batch_csv(d, "--solve")
  for (column in c("RandomizedOD", "power", "below_power")) {
    expect_same_numbers(mine[mine$test == "combo", column], theirs[theirs$test == "combo", column], info = column)
  }
  expect_error(update(d, combo = list(c(0, 0))), "^combo must be")
  expect_error(update(d, combo = "0,0/0,0"), "^combo: ")
})

test_that("under a delayed effect the average hazard ratios are quarvel-batch's", {
  d <- design_300(EffectDelay = 90)
  mine <- sequential(d, events = c(120, 240))$analyses
  theirs <- batch_csv(d, "--events", "120,240")
  for (column in c("length", "average_hazard_ratio", "schoenfeld_deaths")) {
    expect_same_numbers(mine[[column]], theirs[[column]], info = column)
  }
  # The fixed design's is its final analysis's, at the maximum length.
  fixed <- attr(search_lengths(d), "average_hazard")
  expect_identical(fixed$length, 1460L)
  expect_identical(fixed$average_hazard_ratio, sequential(d, information = 0.5)$analyses$average_hazard_ratio[2])
  expect_true(all(is.na(sequential(design_300(), events = c(120, 240))$analyses$average_hazard_ratio)))
  expect_null(attr(search_lengths(design_300()), "average_hazard"))
})

test_that("random trials equal quarvel-batch's for the seed, whatever the threads", {
  d <- design_300()
  mine <- as.data.frame(simulate_trials(d, n = 600, seed = 11, threads = 1))
  theirs <- batch_csv(d, "--simulate", "600", "--seed", "11")
  for (column in c("rejections", "power", "ci_low", "ci_high", "mean_Z", "sd_Z", "expected_power")) {
    expect_same_numbers(mine[[column]], theirs[[column]], info = column)
  }
  expect_identical(as.data.frame(simulate_trials(d, n = 600, seed = 11, threads = 3))$rejections, mine$rejections)
})

test_that("bad input is an R error with quarvel-batch's message, a held value a warning", {
  for (bad in list(list(RelativeRisk = "x"), list(Foo = 1), list(RandomizedOD = 1.5))) {
    message <- tryCatch(do.call(quarvel_design, bad), error = conditionMessage)
    text <- paste0(names(bad), "=", bad[[1]])
    expect_identical(paste0("quarvel-batch: ", message), batch_error(text))
  }
  expect_warning(quarvel_design(RelativeRisk = 50), "is held to")
  expect_error(quarvel_design(RelativeRisk = c(0.5, 0.7)), "one number")
  expect_error(sequential(design_300(), interim = c(900, 400)), "increase")
  expect_error(quarvel_design(set = "none", store = tempfile()), "cannot be read")
})

test_that("a pace and hazards in plain terms stay with a design and give quarvel-batch's rows", {
  d <- design_300(RecruitmentRates = "1:90,2", EventMedian = "10m:6m,14m", LossShare = "0.05@1y")
  expect_identical(unlist(unname(d$values[c("RecruitmentRates", "EventMedian", "LossShare")])),
                   c("1:90,2", "304.375:183,426.125", "0.05@365.25"))
  mine <- as.data.frame(search_lengths(d))
  theirs <- batch_csv(d, "--rows")
  for (column in c("length", "Z_logrank", "power_logrank")) {
    expect_same_numbers(mine[[column]], theirs[[column]], info = column)
  }
  plain <- as.data.frame(search_lengths(design_300()))
  expect_false(identical(plain$Z_logrank, mine$Z_logrank))
})

test_that("times given with units are the days they give; a number is days", {
  with_units <- quarvel_design(RandomizedOD = 300, RandomizedND = 300, RecruitmentPeriod = "12m",
                               MaximumTrialLength = "4y", CensorAfter = 100000, HazardFinalMagnitude = 0.73,
                               EventMedian = "14m")
  in_days <- quarvel_design(RandomizedOD = 300, RandomizedND = 300, RecruitmentPeriod = 365,
                            MaximumTrialLength = 1461, CensorAfter = 100000, HazardFinalMagnitude = 0.73,
                            EventMedian = 426.125)
  expect_identical(with_units$values, in_days$values)
  expect_error(quarvel_design(RecruitmentPeriod = "12 months"), "RecruitmentPeriod")
})

test_that("the inputs' table is the program's, by the names a design takes", {
  inputs <- quarvel_inputs()
  expect_equal(nrow(inputs), 17)
  d <- do.call(quarvel_design, stats::setNames(as.list(inputs$initial), inputs$name))
  expect_identical(d$values, quarvel_design()$values)
  expect_true(all(nzchar(inputs$meaning)))
})

test_that("a design's values are numbers by the names typed, exact to the last bit", {
  d <- update(design_300(), RelativeRisk = 0.1 + 0.2)
  expect_error(quarvel_design(RelativeRisk = 0.5, RelativeRisk = 0.6), "^RelativeRisk is given twice$")
  expect_type(d$values$RandomizedOD, "double")
  expect_identical(d$values$RelativeRisk, 0.1 + 0.2)
  expect_identical(d$values$MaximumTrialLength, 1460)
  expect_null(d$values[["Maximum,TrialLength"]])
  printed <- capture.output(print(d))
  expect_true(any(grepl("^  MaximumTrialLength +1460$", printed)))
  expect_true(any(grepl("^  RelativeRisk +0.30000000000000004$", printed)))
  expect_identical(as.data.frame(d)$value[as.data.frame(d)$input == "RandomizedOD"], "300")
})

test_that("update() takes every argument quarvel_design() takes, and round-trips", {
  d <- design_300()
  one <- update(d, sided = 1, margin = 1.3, alpha = 0.025, power = 0.9, fh = c(0, 1))
  expect_identical(unlist(unname(one$values[c("Sided", "NonInferiorityMargin", "SignificanceLevel", "TargetPower")])),
                   c(1, 1.3, 0.025, 0.9))
  expect_identical(one$fh, c(0, 1))
  expect_identical(one, design_300(sided = 1, margin = 1.3, alpha = 0.025, power = 0.9, fh = c(0, 1)))
  two <- update(one, sided = 2)
  expect_identical(unlist(unname(two$values[c("Sided", "NonInferiorityMargin")])), c(2, 1))
  expect_identical(update(two, RelativeRisk = 0.7), two)
  expect_error(update(d, 0.7), "NAME = value")
  # Each input alone, changed by update() as the design made with it.
  inputs <- quarvel_inputs()
  changed <- ifelse(inputs$kind == "whole", pmin(inputs$initial + 1, inputs$maximum), inputs$initial * 0.9)
  for (k in seq_len(nrow(inputs))) {
    change <- stats::setNames(list(changed[k]), inputs$name[k])
    expect_identical(do.call(update, c(list(quarvel_design()), change)), do.call(quarvel_design, change),
                     info = inputs$name[k])
  }
})

test_that("a value held to its limit warns wherever it enters; plots draw the design's target", {
  d <- design_300()
  expect_warning(s <- sample_size(d, power = 1.2), "held")
  expect_identical(attr(search_lengths(update(d, power = 0.9)), "target"), 0.9)
})

test_that("messages name the R arguments, not the runner's options", {
  d <- design_300()
  for (call in list(
    list(quote(simulate_trials(d, n = 0)), "^n must be a whole number from 1 to 1e8, not 0$"),
    list(quote(simulate_trials(d, n = 2.5)), "^n must be a whole number from 1 to 1e8, not 2.5$"),
    list(quote(simulate_trials(d, seed = -1)), "^seed must be a whole number from 0 to"),
    list(quote(simulate_trials(d, n = 10, threads = "2")), "^threads must be a whole number"),
    list(quote(update(d, sided = 3)), "^sided must be 1 or 2, not 3$"),
    list(quote(update(d, sided = 1, margin = 0.8)), "^margin must be a relative risk above 1"),
    list(quote(update(d, fh = 1)), "^fh must be c\\(rho, gamma\\)"),
    list(quote(update(d, alpha = "a lot")), "alpha"),
    list(quote(update(d, power = c(0.8, 0.9))), "^power must be one number, not c\\(0.8, 0.9\\)$"),
    list(quote(quarvel_design(RelativeRisk = c(0.5, 0.7))), "^RelativeRisk must be one number"),
    list(quote(sequential(d, information = c(0.6, 0.3))), "^information must increase"),
    list(quote(sequential(d, interim = 0)), "^interim must be whole days of at least 1"),
    list(quote(sequential(d, events = c(100, -1))), "^events must be"),
    list(quote(sequential(d, information = 0.5, binding = NA)), "^binding must be TRUE or FALSE"),
    list(quote(sequential(d, information = 0.5, interim = 400)), "one way"),
    list(quote(sequential(d, information = 0.5, futility = "ldof")), "^futility needs a one-sided design: sided = 1$"))) {
    expect_error(eval(call[[1]]), call[[2]], info = deparse(call[[1]]))
  }
  # Left to the core, its messages still speak R.
  for (message in c(tryCatch(sequential(d, interim = "18x"), error = conditionMessage),
                    tryCatch(sequential(d, information = 0.5, spending = "foo"), error = conditionMessage))) {
    expect_false(grepl("--", message, fixed = TRUE), info = message)
  }
  expect_error(sequential(d, information = 0.5, spending = "foo"), "^spending: ")
  expect_warning(quarvel_design(power = 1.2), "TargetPower=1.2 is held to 0.9999")
})

test_that("the store's notices are R messages, not warnings", {
  inputs <- quarvel_inputs()
  stored <- ifelse(inputs$name == "MaximumTrialLength", "Maximum,TrialLength", inputs$name)
  lines <- ifelse(inputs$kind == "whole",
                  sprintf('"%s"=dword:%08x', stored, as.integer(inputs$initial)),
                  sprintf('"%s"=hex:%s', stored, vapply(inputs$initial, function(x)
                    paste(as.character(writeBin(x, raw(), endian = "little")), collapse = ","), "")))
  deep <- paste(rep("a", 520), collapse = "\\")
  store <- tempfile(fileext = ".reg")
  writeLines(c("REGEDIT4", "", "[HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\plain]", lines, "",
               paste0("[HKEY_CURRENT_USER\\", deep, "]"), '"x"=dword:00000001'), store)
  expect_message(d <- quarvel_design(set = "plain", store = store), "nested deeper than 512 levels")
  expect_identical(d$values, quarvel_design()$values)
  expect_silent(suppressMessages(quarvel_design(set = "plain", store = store)))
})
