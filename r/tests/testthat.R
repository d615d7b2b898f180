library(testthat)
library(quarvel)

test_check("quarvel")
