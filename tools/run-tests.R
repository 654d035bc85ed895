# Runs the test suite against the installed package and closes with one
# line "N passed, N failed[, N skipped]". Warnings nobody expected count as
# failures, and so do errors; the exit status is non-zero on any of them.
# Tests that CRAN's machines skip (timed interrupts) run here.
# With VELKORA_TESTS_SKIP set, the test files whose names it matches are
# left out; with VELKORA_TESTS_ONLY, only those are run.
Sys.setenv(NOT_CRAN = "true")
library(testthat)
skip <- Sys.getenv("VELKORA_TESTS_SKIP")
only <- Sys.getenv("VELKORA_TESTS_ONLY")
results <- as.data.frame(test_dir("tests/testthat", package = "Velkora",
                                  load_package = "installed",
                                  reporter = ProgressReporter$new(show_praise = FALSE),
                                  stop_on_failure = FALSE, stop_on_warning = FALSE,
                                  filter = if (nzchar(only)) only else if (nzchar(skip)) skip,
                                  invert = !nzchar(only) && nzchar(skip)))
failed <- sum(results$failed) + sum(results$error) + sum(results$warning)
skipped <- sum(results$skipped)
passed <- sum(results$passed)
cat(sprintf("%d passed, %d failed%s\n", passed, failed,
            if (skipped > 0) sprintf(", %d skipped", skipped) else ""))
quit(status = if (failed > 0) 1 else 0)
