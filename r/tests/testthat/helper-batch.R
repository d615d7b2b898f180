# quarvel-batch, whose output the package's numbers must equal: QUARVEL_BATCH
# names it (CI sets it to the build's, and then it must be there), else the
# one on the PATH; without either the comparisons are skipped.
batch_program <- function() {
  named <- Sys.getenv("QUARVEL_BATCH")
  if (nzchar(named)) {
    if (!file.exists(named)) stop("QUARVEL_BATCH names no file: ", named)
    return(named)
  }
  program <- Sys.which("quarvel-batch")
  if (!nzchar(program)) skip("quarvel-batch is not at hand")
  program
}

# quarvel-batch's CSV output for the design's arguments and more, as text:
# R's reading of decimal text is not always the nearest double.
batch_csv <- function(d, ...) {
  out <- system2(batch_program(), shQuote(c(quarvel:::design_arguments(d), ..., "--format", "csv")),
                 stdout = TRUE, stderr = FALSE)
  utils::read.csv(text = out, colClasses = "character")
}

# The same double as quarvel-batch's text: compared as the shortest text that
# reads back as each (empty: NA).
expect_same_numbers <- function(mine, theirs, info) {
  theirs[theirs == ""] <- "NA"
  expect_identical(quarvel:::.quarvel_number_text(mine), theirs, info = info)
}

# What quarvel-batch says on standard error for these arguments.
batch_error <- function(...) {
  err <- tempfile()
  on.exit(unlink(err))
  suppressWarnings(system2(batch_program(), shQuote(c(...)), stdout = FALSE, stderr = err))
  readLines(err)[1]
}

design_300 <- function(...) {
  # The arguments given replace the design's own.
  inputs <- utils::modifyList(list(RandomizedOD = 300, RandomizedND = 300, RecruitmentPeriod = 365,
                                   RelativeRisk = 0.7, MaximumTrialLength = 1460, CensorAfter = 100000,
                                   HazardFinalMagnitude = 0.73), list(...))
  do.call(quarvel_design, inputs)
}
