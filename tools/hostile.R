# Command-line driver of random hostile input:
#   Rscript tools/hostile.R [calls] [seed] [seconds]
# Exits non-zero if any call returned the wrong value, raised the wrong
# error, changed its input or unbalanced the protection stack.
args <- as.numeric(commandArgs(trailingOnly = TRUE))
calls <- if (length(args) >= 1L) args[1L] else 20000
seed <- if (length(args) >= 2L) args[2L] else 1
seconds <- if (length(args) >= 3L) args[3L] else Inf

library(Velkora)
for (helper in c("helper-model.R", "helper-fixtures.R", "helper-driver.R", "helper-changing.R"))
    sys.source(file.path("tests", "testthat", helper), envir = globalenv())
getFromNamespace <- utils::getFromNamespace

result <- run_driver(calls, seed, seconds)
for (failure in head(result$failures, 5L)) {
    cat(failure$routine, failure$problem, "on:\n")
    str(failure$args, max.level = 2L)
}
cat(sprintf("hostile driver: %d calls, %d failures (seed %g)\n",
            result$calls, length(result$failures), seed))
quit(status = length(result$failures) > 0L)
