library(testthat)
library(Velkora)

test_check("Velkora")
