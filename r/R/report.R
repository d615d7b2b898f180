# SPDX-License-Identifier: GPL-3.0-or-later

#' Write the design report
#'
#' The report the desktop program writes (PDF, or one HTML file with SVG
#' figures, by the file's suffix), written headless by the program: the
#' answer first, the protocol paragraph, figures and tables.
#'
#' @param d A `quarvel_design`.
#' @param file The report's file, ending in `.pdf` or `.html`.
#' @param interim,information,events,spending,futility,binding Interim analyses, as
#'   for [sequential()].
#' @param simulate Random trials to report beside the design (0: none).
#' @param program The desktop program.
#' @return `file`, invisibly.
#' @examples
#' d <- quarvel_design(RandomizedOD = 300, RandomizedND = 300, RecruitmentPeriod = 365,
#'                     RelativeRisk = 0.7, MaximumTrialLength = 1460, CensorAfter = 100000,
#'                     HazardFinalMagnitude = 0.73)
#' # With the desktop program installed:
#' if (nzchar(Sys.which("quarvel"))) report(d, file.path(tempdir(), "design.html"))
#' @export
report <- function(d, file, interim = NULL, information = NULL, events = NULL, spending = "ldof", futility = NULL,
                   binding = FALSE, simulate = 0, program = Sys.which("quarvel")) {
  check_design(d)
  check_text(file, "file", "design.pdf")
  check_whole(simulate, "simulate", 0, 1e8, "1e8")
  if (!nzchar(program)) {
    stop("the report is written by the quarvel program, which is not installed (the quarvel package of Debian)",
         call. = FALSE)
  }
  args <- c("--report", path.expand(file), design_arguments(d))
  if (!is.null(interim) || !is.null(information) || !is.null(events)) {
    args <- c(args, interim_arguments(interim, information, events, spending, futility, binding))
  }
  if (simulate > 0) args <- c(args, "--simulate", value_text(simulate))
  out <- suppressWarnings(system2(program, shQuote(args), stdout = TRUE, stderr = TRUE))
  status <- attr(out, "status")
  # The program's message, without the usage after it.
  if (!is.null(status) && status != 0) stop(out[1], call. = FALSE)
  invisible(file)
}
