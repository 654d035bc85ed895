# Line coverage of the R and C++ code by the test suite, per file, with the
# lines that no test reaches. A tool for finding untested code, not a
# figure to meet. Run from the project root with `make coverage`.
Sys.setenv(NOT_CRAN = "true")
cov <- covr::package_coverage(".", type = "tests", quiet = TRUE)
lines <- covr::tally_coverage(cov, by = "line")
lines$language <- ifelse(grepl("\\.(c|cc|cpp|h)$", lines$filename), "C++", "R")
percent <- function(reached) sprintf("%5.1f%%", 100 * mean(reached))
cat("Line coverage\n")
for (language in c("R", "C++")) {
    these <- lines[lines$language == language, ]
    cat(sprintf("  %-24s %s\n", language, percent(these$value > 0)))
    by_file <- split(these$value > 0, these$filename)
    for (file in names(by_file))
        cat(sprintf("    %-22s %s of %d lines\n", file, percent(by_file[[file]]),
                    length(by_file[[file]])))
}
missed <- lines[lines$value == 0, ]
if (nrow(missed)) {
    cat("\nLines that no test reaches\n")
    for (i in seq_len(nrow(missed))) {
        source_line <- readLines(missed$filename[i])[missed$line[i]]
        cat(sprintf("  %s:%d  %s\n", missed$filename[i], missed$line[i], trimws(source_line)))
    }
} else {
    cat("\nEvery line is reached by some test.\n")
}
