# SPDX-License-Identifier: GPL-3.0-or-later

#' quarvel: two-arm survival trials planned on the quarvel program's own core
#'
#' A design is made with [quarvel_design()] from the inputs' names (as
#' `quarvel-batch` and stored sets name them), a scenario file or a stored
#' set. [search_lengths()] simulates the expected-value trial of every length
#' and gives each test's Z and power; [sample_size()], [sequential()] and
#' [simulate_trials()] give the smallest arms, a group-sequential design and
#' random trials; [report()] writes the design report. Every number comes from
#' the same C++ code as `quarvel-batch`, bit for bit.
#'
#' @rawRd \section{Inputs}{
#' The seventeen inputs of a design, as \code{\link{quarvel_inputs}()} gives them (times
#' in days, or texts with a unit: \code{"24m"}, \code{"2y"}):
#'
#' \Sexpr[stage=build,results=rd]{quarvel:::inputs_rd()}
#' }
#'
#' @keywords internal
#' @useDynLib quarvel, .registration = TRUE
#' @importFrom Rcpp evalCpp
"_PACKAGE"
