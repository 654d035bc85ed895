# The huge-page advice with many results alive: the floor's column copy,
# with and without the advice, in loops that keep the last `alive` results,
# as a user's list of results does, for a few sizes of result. Part of
# `make bench`, which builds the floor first; writes bench/HUGEPAGES.md.
suppressPackageStartupMessages(library(Velkora))
source(file.path("bench", "common.R"))
settings <- vapply(c("enabled", "defrag"), function(f) {
    path <- file.path("/sys/kernel/mm/transparent_hugepage", f)
    if (file.exists(path)) readLines(path) else "unknown"
}, "")
loop <- function(fill, column, alive, calls) {
    kept <- vector("list", max(1L, alive))
    gc()
    started <- proc.time()[[3]]
    for (i in seq_len(calls)) kept[[(i - 1L) %% length(kept) + 1L]] <- fill(column)
    (proc.time()[[3]] - started) / calls
}
cases <- expand.grid(MiB = c(8, 32, 128), alive = c(1L, 10L, 60L))
cases <- cases[cases$MiB * cases$alive <= 4096, ]
rows <- lapply(seq_len(nrow(cases)), function(i) {
    column <- runif(cases$MiB[i] * 2^20 / 8)
    calls <- max(20L, as.integer(2000 / cases$MiB[i]))
    # the two take turns, three rounds each, so that both meet the same heap
    t <- replicate(3, c(plain = loop(floor_column, column, cases$alive[i], calls),
                        advised = loop(floor_column_hinted, column, cases$alive[i], calls)))
    t <- apply(t, 1, median)
    data.frame(MiB = cases$MiB[i], alive = cases$alive[i], plain_ms = 1e3 * t[["plain"]],
               advised_ms = 1e3 * t[["advised"]], advised_over_plain = t[["advised"]] / t[["plain"]])
})
result <- do.call(rbind, rows)
cat(sprintf("transparent huge pages: enabled %s; defrag %s\n", settings[1], settings[2]))
print(result, digits = 3)
writeLines(c("# The huge-page advice with many results alive", "",
             sprintf("Made by `bench/hugepages.R` on %s: %s; %s.", format(Sys.Date()),
                     machine(), R.version.string),
             sprintf("Transparent huge pages: enabled `%s`; defrag `%s`.", settings[1], settings[2]), "",
             "The floor's copy of one column into a new vector, without and with the advice that",
             "the routines give for results of 4 MiB or more, in a loop that keeps the last",
             "`alive` results, as a list of results does. Milliseconds a call, the median of three",
             "rounds in which the two take turns.", "",
             fmt(result)), file.path(out, "HUGEPAGES.md"))
