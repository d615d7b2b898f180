# SPDX-License-Identifier: GPL-3.0-or-later

#' The inputs of a design
#'
#' The seventeen inputs [quarvel_design()] takes by name, as the program's own
#' table holds them: the window's caption, the meaning in a trial
#' statistician's words, whether a whole number, the range and the initial
#' value. Times are days; the help page `?quarvel_inputs` lists them.
#'
#' @return A data frame with columns `name`, `caption`, `meaning`, `kind`
#'   (`"whole"` or `"real"`), `minimum`, `maximum` and `initial`.
#' The help page is written by hand (man/quarvel_inputs.Rd): its table is
#' made from the program's own when the package is built.
#' @noRd
#' @export
quarvel_inputs <- function() {
  inputs <- .quarvel_inputs()
  # The name R takes: `MaximumTrialLength` for the stored `Maximum,TrialLength`.
  inputs$name[inputs$name == "Maximum,TrialLength"] <- "MaximumTrialLength"
  inputs
}

# The inputs as an Rd table, for the help page, made when the package is built.
inputs_rd <- function() {
  inputs <- quarvel_inputs()
  escape <- function(text) gsub("([%{}\\\\])", "\\\\\\1", text)
  number <- function(value) format(value, scientific = FALSE, drop0trailing = TRUE, trim = TRUE)
  rows <- sprintf("\\code{%s} \\tab %s (\"%s\") \\tab %s to %s \\tab %s \\cr",
                  inputs$name, escape(inputs$meaning), escape(inputs$caption),
                  number(inputs$minimum), number(inputs$maximum), number(inputs$initial))
  paste(c("\\tabular{llll}{", "\\strong{name} \\tab \\strong{meaning (the window's caption)} \\tab \\strong{range} \\tab \\strong{initial} \\cr",
          rows, "}"), collapse = "\n")
}
