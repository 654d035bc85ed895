# Every routine and wrapper under gctorture(TRUE) on one list size, with the
# results compared to those computed without it.
#   Rscript tools/torture.R N
# Loads only the package and the test helpers, not testthat, since every
# collection under torture walks the whole heap; for the same reason
# split_peaks() keeps to base R's ways, as in the suite's gctorture test:
# collapse and vctrs, where this R has them, would put their namespaces
# (and rlang's) in the heap and take minutes a call.
n <- as.integer(commandArgs(trailingOnly = TRUE)[1])
options(Velkora.use_collapse = FALSE, Velkora.use_vctrs = FALSE)
library(Velkora)
source("tests/testthat/helper-fixtures.R")
source("tests/testthat/helper-torture.R")
set.seed(n)
x <- torture_inputs(n)
expected <- torture_calls(x)
seconds <- system.time(problem <- tortured_difference(x, expected))[["elapsed"]]
cat(sprintf("%d spectra: %s (%.0f s)\n", n, if (is.null(problem)) "ok" else problem,
            seconds))
quit(status = if (is.null(problem)) 0 else 1)
