# SPDX-License-Identifier: GPL-3.0-or-later

# The checks of the R functions' own arguments, in R's words: each names the
# argument as the user wrote it and what it must be. The design's inputs
# are checked by the core, with the runner's messages naming the input.

shown <- function(x) {
  if (is.null(x)) return("NULL")
  if (length(x) != 1L) return(paste0("c(", paste(format(x), collapse = ", "), ")"))
  if (is.character(x)) return(paste0('"', x, '"'))
  format(x)
}

is_count <- function(x) is.numeric(x) && length(x) == 1L && !is.na(x) && is.finite(x) && x == round(x)

check_whole <- function(x, name, lowest, highest, highest_text = format(highest)) {
  if (!is_count(x) || x < lowest || x > highest) {
    stop(sprintf("%s must be a whole number from %s to %s, not %s", name, format(lowest), highest_text, shown(x)),
         call. = FALSE)
  }
  invisible(x)
}

check_flag <- function(x, name) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    stop(sprintf("%s must be TRUE or FALSE, not %s", name, shown(x)), call. = FALSE)
  }
  invisible(x)
}

check_text <- function(x, name, example = "ldof") {
  if (!is.character(x) || length(x) != 1L || is.na(x) || !nzchar(x)) {
    stop(sprintf("%s must be one text, such as \"%s\", not %s", name, example, shown(x)), call. = FALSE)
  }
  invisible(x)
}

check_sided <- function(x) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || !(x %in% c(1, 2))) {
    stop(sprintf("sided must be 1 or 2, not %s", shown(x)), call. = FALSE)
  }
  invisible(x)
}

check_fh <- function(x) {
  if (!is.numeric(x) || length(x) != 2L || anyNA(x) || any(x < 0 | x > 5)) {
    stop(sprintf("fh must be c(rho, gamma), each from 0 to 5, not %s", shown(x)), call. = FALSE)
  }
  invisible(x)
}

check_margin <- function(x) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || x <= 1 || x > 10) {
    stop(sprintf("margin must be a relative risk above 1 and at most 10, not %s", shown(x)), call. = FALSE)
  }
  invisible(x)
}

# Interim analyses: days of at least 1, or fractions strictly between 0 and
# 1, increasing, at most nine.
check_interims <- function(x, name, fractions) {
  what <- if (fractions) "fractions strictly between 0 and 1" else "whole days of at least 1"
  good <- is.numeric(x) && length(x) >= 1L && !anyNA(x) && all(is.finite(x)) &&
    (if (fractions) all(x > 0 & x < 1) else all(x >= 1 & x == round(x)))
  if (!good) stop(sprintf("%s must be %s, not %s", name, what, shown(x)), call. = FALSE)
  if (is.unsorted(x, strictly = TRUE)) stop(sprintf("%s must increase, not %s", name, shown(x)), call. = FALSE)
  if (length(x) > 9L) stop(sprintf("%s takes at most 9 interim analyses, not %d", name, length(x)), call. = FALSE)
  invisible(x)
}

# MaxCombo's tests as the runner writes them: a text, or a list of
# c(rho, gamma) pairs.
combo_text <- function(combo) {
  if (is.character(combo) && length(combo) == 1L && !is.na(combo)) return(combo)
  good <- is.list(combo) && length(combo) >= 2L && length(combo) <= 4L &&
    all(vapply(combo, function(pair) is.numeric(pair) && length(pair) == 2L && !anyNA(pair), TRUE))
  if (!good) {
    stop("combo must be two to four c(rho, gamma) pairs in a list, or a text such as \"0,0/0,1\"", call. = FALSE)
  }
  paste(vapply(combo, function(pair) paste(vapply(pair, value_text, ""), collapse = ","), ""), collapse = "/")
}
