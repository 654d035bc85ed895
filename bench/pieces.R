# A peak table read in pieces with read_peaks(), against reading it whole
# and splitting it with split_peaks(): time and peak memory, from SQLite
# and from Parquet part files that cut through spectra. Each way runs in a
# process of its own, which reports its time and its peak resident memory
# (VmHWM), so that what one way left in memory does not count for another.
# Run from the project root, after `make install`:
#   Rscript bench/pieces.R
# BENCH_ROWS (20M) and BENCH_SPECTRA (400,000) size the table, BENCH_N the
# rows of a piece (1M), BENCH_ROUNDS the rounds (3); BENCH_QUICK=1 shrinks
# the table a hundredfold. Writes PIECES.md to BENCH_OUT (bench/).
args <- commandArgs(trailingOnly = TRUE)
library(Velkora)

peak_memory <- function() {
    status <- readLines("/proc/self/status")
    as.numeric(gsub("[^0-9]", "", grep("^VmHWM", status, value = TRUE))) / 1024
}

# One way, in a process of its own: each keeps only what FUN returns,
# the number of peaks of each spectrum, as a summary of the spectra would.
if (length(args) && args[1L] == "--run") {
    way <- args[2L]
    dir <- args[3L]
    n <- as.numeric(args[4L])
    files <- sort(list.files(dir, "[.]parquet$", full.names = TRUE))
    query <- "SELECT spectrum, mz, intensity FROM peaks ORDER BY spectrum"
    start <- proc.time()[["elapsed"]]
    counts <- switch(way,
        "SQLite, whole" = {
            con <- DBI::dbConnect(RSQLite::SQLite(), file.path(dir, "peaks.sqlite"))
            table <- DBI::dbGetQuery(con, query)
            DBI::dbDisconnect(con)
            peak_lengths(split_peaks(table, sort_mz = TRUE))
        },
        "SQLite, in pieces" = {
            con <- DBI::dbConnect(RSQLite::SQLite(), file.path(dir, "peaks.sqlite"))
            res <- DBI::dbSendQuery(con, query)
            counts <- unlist(read_peaks(res, peak_lengths, n = n, sort_mz = TRUE))
            DBI::dbClearResult(res)
            DBI::dbDisconnect(con)
            counts
        },
        "Parquet parts, whole" = {
            table <- do.call(rbind, lapply(files, function(f) as.data.frame(nanoparquet::read_parquet(f))))
            peak_lengths(split_peaks(table, sort_mz = TRUE))
        },
        "Parquet parts, in pieces" = unlist(read_peaks(files, peak_lengths, sort_mz = TRUE)))
    seconds <- proc.time()[["elapsed"]] - start
    stopifnot(identical(unname(counts), readRDS(file.path(dir, "counts.rds"))))
    cat(seconds, peak_memory(), "\n")
    quit(save = "no")
}

quick <- nzchar(Sys.getenv("BENCH_QUICK"))
rows <- as.numeric(Sys.getenv("BENCH_ROWS", "2e7")) / if (quick) 100 else 1
spectra <- as.numeric(Sys.getenv("BENCH_SPECTRA", "4e5")) / if (quick) 100 else 1
n <- as.numeric(Sys.getenv("BENCH_N", "1e6")) / if (quick) 100 else 1
rounds <- as.integer(Sys.getenv("BENCH_ROUNDS", "3"))
out <- Sys.getenv("BENCH_OUT", "bench")
for (p in c("DBI", "RSQLite", "nanoparquet"))
    if (!requireNamespace(p, quietly = TRUE))
        stop("bench/pieces.R needs ", p)

# The table, grouped by spectrum as ORDER BY spectrum gives it, in SQLite
# (with an index on the spectrum, which the query reads along) and in ten
# Parquet files of equal rows, which cut through spectra.
dir <- tempfile("pieces")
dir.create(dir)
set.seed(2027)
k <- as.vector(rmultinom(1, rows, rep(1, spectra)))
table <- data.frame(spectrum = rep.int(seq_len(spectra), k), mz = runif(rows, 100, 2000),
                    intensity = rexp(rows))
saveRDS(k, file.path(dir, "counts.rds"))
con <- DBI::dbConnect(RSQLite::SQLite(), file.path(dir, "peaks.sqlite"))
DBI::dbWriteTable(con, "peaks", table)
invisible(DBI::dbExecute(con, "CREATE INDEX by_spectrum ON peaks(spectrum)"))
DBI::dbDisconnect(con)
parts <- split(seq_len(rows), cut(seq_len(rows), 10, labels = FALSE))
for (i in seq_along(parts))
    nanoparquet::write_parquet(table[parts[[i]], ], file.path(dir, sprintf("part-%02d.parquet", i)))
rm(table)

ways <- c("SQLite, whole", "SQLite, in pieces", "Parquet parts, whole", "Parquet parts, in pieces")
rscript <- file.path(R.home("bin"), "Rscript")
got <- array(NA_real_, c(length(ways), 2L, rounds), list(ways, c("s", "MB"), NULL))
for (round in seq_len(rounds))
    for (way in ways) {
        line <- system2(rscript, c("bench/pieces.R", "--run", shQuote(way), dir, n), stdout = TRUE)
        got[way, , round] <- as.numeric(strsplit(trimws(tail(line, 1L)), " ")[[1L]])
    }
unlink(dir, recursive = TRUE)
median_of <- apply(got, c(1L, 2L), median)
whole <- median_of[c(1L, 1L, 3L, 3L), ]
result <- data.frame(way = ways, seconds = median_of[, "s"], peak_MB = median_of[, "MB"],
                     time_vs_whole = median_of[, "s"] / whole[, "s"],
                     memory_vs_whole = median_of[, "MB"] / whole[, "MB"], row.names = NULL)
print(result, digits = 3)
fmt <- function(x) {
    cells <- vapply(x, function(v) if (is.numeric(v)) formatC(v, digits = 3, format = "fg") else v, character(nrow(x)))
    c(paste("|", paste(names(x), collapse = " | "), "|"), paste(c(rep("| ---", ncol(x)), "|"), collapse = " "),
      apply(cells, 1L, function(r) paste("|", paste(r, collapse = " | "), "|")))
}
writeLines(c("# A table read in pieces", "",
             sprintf(paste("Made by bench/pieces.R on %s; %s. %.0f rows, %.0f spectra, pieces of %.0f rows",
                           "(Parquet: 10 part files, each a piece, cutting through spectra); medians of %d",
                           "rounds, each way in a process of its own. FUN keeps the number of peaks of each",
                           "spectrum. `peak_MB` is the process's peak resident memory."),
                     format(Sys.Date()), R.version.string, rows, spectra, n, rounds), "",
             fmt(result)), file.path(out, "PIECES.md"))
