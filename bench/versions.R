# This version beside the releases before it, cell by cell: each cell of
# each version runs in a process of its own that holds its workload's
# tables, as a session holds its data, the versions taking turns cell
# after cell and round after round, so that a cell that got slower is seen
# before it lands, and what one cell leaves in the heap (when R next
# collects, how large it lets the heap grow) does not weigh on the next. Run from the project root, after `make install`:
#   Rscript bench/versions.R
# BENCH_VERSIONS names the versions and their libraries, as
# "0.4.0=/lib/a 0.6.0=/lib/b this=.lib" (`make bench-versions` installs
# the releases from git); BENCH_PATH is "collapse" (the collapse on the
# library path, CRAN's or Debian's) or "none" (options(Velkora.use_collapse
# = FALSE)); BENCH_ROUNDS the rounds; BENCH_CELLS a pattern that picks
# cells; BENCH_QUICK=1 shrinks every workload a hundredfold. Writes
# versions-COLLAPSE.csv to BENCH_OUT (bench/) and prints the cells;
# `Rscript bench/versions.R --report` makes VERSIONS.md of the files there.
args <- commandArgs(trailingOnly = TRUE)
source(file.path("bench", "common.R"))

# The workloads, each a function of nothing that returns the inputs its
# cells take; made once, kept in files that every process reads.
table_of <- function(n, peaks) {
    k <- sample(peaks, n, replace = TRUE)
    spectrum <- rep.int(seq_len(n), k)
    mz <- runif(sum(k), 100, 2000)
    o <- order(spectrum, mz)
    data.frame(spectrum = factor(spectrum[o], levels = seq_len(n)), mz = mz[o], intensity = rexp(sum(k)))
}
lognormal <- function(n) pmax(1L, as.integer(rlnorm(n, log(120), 0.8)))
# the table with its ids of each kind, its rows sorted, shuffled and in
# intensity order
tables <- function(table) {
    shuffled <- table[sample(nrow(table)), ]
    top <- table[order(-table$intensity), ]
    kinds <- list(factor = function(x) x, integer = as.integer,
                  text = function(x) sprintf("s%07d", as.integer(x)))
    out <- list()
    for (kind in names(kinds))
        for (rows in c("sorted", "shuffled", "by intensity")) {
            t <- switch(rows, sorted = table, shuffled = shuffled, "by intensity" = top)
            t$spectrum <- kinds[[kind]](t$spectrum)
            row.names(t) <- NULL
            out[[paste(kind, rows)]] <- t
        }
    out
}
workloads <- list(
    typical = function() tables(table_of(n_of(5e4), 50:500)),
    lognormal = function() tables(table_of(n_of(1e5), lognormal(1e6))),
    small = function() tables(table_of(n_of(1e6), 0:20)),
    huge = function() tables(table_of(10L, n_of(2e6))),
    cases = function() {
        shuffled <- table_of(n_of(3e5), 1:83)
        shuffled <- shuffled[sample(nrow(shuffled)), ]
        shuffled$spectrum <- as.integer(shuffled$spectrum)
        falling <- table_of(n_of(3e4), 1:419)
        falling <- falling[order(falling$spectrum, -falling$mz), ]
        profile <- table_of(n_of(1000), 30000:80000)
        one_na <- table_of(n_of(3e5), 1:83)
        one_na$mz[nrow(one_na) %/% 2L] <- NA
        words <- tempfile()
        writeLines(sprintf("M\u00fcller_%07d", seq_len(n_of(1e5))), words, useBytes = TRUE)
        csv <- table_of(n_of(1e5), lognormal(1e6))
        csv$spectrum <- readLines(words)[csv$spectrum]
        unlink(words)
        p <- split_peaks(table_of(n_of(3e5), 1:40))
        list(shuffled = shuffled, falling = falling, profile = profile, one_na = one_na,
             csv = csv, csv_shuffled = csv[sample(nrow(csv)), ], peaks = unname(p),
             three = data.frame(spectrum = c("b", "a", "b"), mz = c(1, 2, 3), intensity = 1:3),
             integer64 = if (requireNamespace("bit64", quietly = TRUE)) {
                 t <- csv[sample(nrow(csv)), ]
                 t$spectrum <- bit64::as.integer64(match(t$spectrum, unique(t$spectrum)))
                 t
             })
    })

# The cells of a workload: calls on its inputs `w`, and how many times
# each is run in one process (the median is kept).
cells <- function(name, w) {
    if (name != "cases") {
        calls <- lapply(names(w), function(k) {
            if (grepl("shuffled", k)) bquote(split_peaks(w[[.(k)]], sort_mz = FALSE))
            else if (grepl("intensity", k)) bquote(split_peaks(w[[.(k)]], sort_mz = TRUE))
            else bquote(split_peaks(w[[.(k)]]))
        })
        names(calls) <- sprintf("%s: %s", name, names(w))
        return(calls)
    }
    calls <- list(
        "shuffled integer ids, sort_mz = FALSE" = quote(split_peaks(w$shuffled, sort_mz = FALSE)),
        "shuffled integer ids, sort_mz = TRUE" = quote(split_peaks(w$shuffled, sort_mz = TRUE)),
        "m/z decreasing, looked at" = quote(suppressWarnings(split_peaks(w$falling))),
        "profile spectra, looked at" = quote(split_peaks(w$profile)),
        "one NA m/z, looked at" = quote(split_peaks(w$one_na)),
        "text from a CSV, sorted, looked at" = quote(split_peaks(w$csv)),
        "text from a CSV, shuffled, sort_mz = FALSE" = quote(split_peaks(w$csv_shuffled, sort_mz = FALSE)),
        "integer64 ids, shuffled, sort_mz = FALSE" = if (!is.null(w$integer64))
            quote(split_peaks(w$integer64, sort_mz = FALSE)),
        "peak_lengths(), 300,000 matrices" = quote(peak_lengths(w$peaks)),
        "a 3-row table, x1000" = quote(for (i in 1:1000) split_peaks(w$three)),
        "a 3-row table, Map(cbind, split(), split()), x1000" = quote(for (i in 1:1000)
            Map(cbind_peaks, split(w$three$mz, w$three$spectrum), split(w$three$intensity, w$three$spectrum))))
    calls[!vapply(calls, is.null, NA)]
}

seconds <- function(expr, env) {
    gc()
    t <- proc.time()[["elapsed"]]
    eval(expr, env)
    proc.time()[["elapsed"]] - t
}

if (length(args) && args[1L] == "--report") {
    # bench/VERSIONS.md from the cells of the runs kept in BENCH_OUT
    files <- list.files(out, "^versions-.*[.]csv$", full.names = TRUE)
    sections <- unlist(lapply(files, function(f) {
        cells <- read.csv(f, check.names = FALSE)
        c(sprintf("## collapse: %s", cells$collapse[1L]), "",
          fmt(cells[names(cells) != "collapse"]), "")
    }))
    writeLines(c("# This version beside the releases", "",
                 sprintf("Made by `make bench-versions` (bench/versions.R) on %s; %s.", format(Sys.Date()),
                         R.version.string), "",
                 paste("Milliseconds, medians of the rounds, each cell of each version in a process of",
                       "its own that holds the cell's workload, the versions taking turns, each cell the",
                       "median of three calls after one untimed call. R collects before each call and",
                       "not within one, and glibc's malloc keeps to fresh pages for blocks of 128 KiB",
                       "or more, so that no version's figures depend on what its untimed call left",
                       "(bench/versions.R says why). `this_vs_fastest_release` is the fastest release's",
                       "time over this version's. A release that fails a cell has no time there."), "",
                 sections), file.path(out, "VERSIONS.md"))
    quit(save = "no")
}

if (length(args) && args[1L] == "--run") {
    # one process: a version's library, the workload's file and name, the
    # cell, where to write its time
    library(Velkora, lib.loc = args[2L])
    if (identical(Sys.getenv("BENCH_PATH"), "none"))
        options(Velkora.use_collapse = FALSE)
    w <- readRDS(args[3L])
    call <- cells(args[4L], w)[[args[5L]]]
    env <- environment()
    # the first call loads what the version uses, and is not timed; a
    # version that fails a cell has no time there
    works <- !inherits(try(eval(call, env), silent = TRUE), "try-error")
    saveRDS(if (works) median(replicate(3L, seconds(call, env))) else NA_real_, args[6L])
    quit(save = "no")
}

library(Velkora)
versions <- strsplit(strsplit(Sys.getenv("BENCH_VERSIONS", "this=.lib"), " ")[[1L]], "=")
versions <- setNames(vapply(versions, `[`, "", 2L), vapply(versions, `[`, "", 1L))
path <- Sys.getenv("BENCH_PATH", "collapse")
rounds <- as.integer(Sys.getenv("BENCH_ROUNDS", "3"))
chosen <- strsplit(Sys.getenv("BENCH_WORKLOADS", paste(names(workloads), collapse = " ")), " ")[[1L]]
dir <- tempfile("versions")
dir.create(dir)
collapse <- if (path == "none") "none" else if (requireNamespace("collapse", quietly = TRUE))
    as.character(packageVersion("collapse")) else "none installed"
rscript <- file.path(R.home("bin"), "Rscript")
# Each process starts in the same state whatever the version did before
# its timed calls. R starts with room for 40M nodes and 8 GB of vectors,
# so that it collects at the gc() before each timed call and not within
# one: a collection within a call marks the whole workload (1.3 s on the
# small one, against 0.55 s for the call), and whether a call set one off
# depended on where the untimed call had left R's counters (the same
# version 0.54 s or 1.99 s, call after call). And glibc's malloc keeps to
# fresh pages for blocks of 128 KiB or more: it serves them from its heap
# once a process has freed one, and gives the heap's top back once enough
# of it is free, so that what a version's untimed call freed decided
# whether long spectra fault their pages in (1,000 profile spectra of 55M
# points: two versions doing the same work took 0.66 and 0.79 s, and the
# other way round without collapse; both 0.79 s on fresh pages).
child_env <- c("R_NSIZE=40000000", "R_VSIZE=8000000000", "MALLOC_MMAP_THRESHOLD_=131072")
field <- list()
pick <- Sys.getenv("BENCH_CELLS")
for (name in chosen) {
    set.seed(2027)
    w <- workloads[[name]]()
    calls <- cells(name, w)
    if (nzchar(pick))
        calls <- calls[grepl(pick, names(calls))]
    file <- file.path(dir, paste0(name, ".rds"))
    saveRDS(w, file, compress = FALSE)
    rm(w)
    invisible(gc())
    times <- file.path(dir, "times.rds")
    got <- array(NA_real_, c(length(calls), length(versions), rounds),
                 list(names(calls), names(versions), NULL))
    for (round in seq_len(rounds))
        for (cell in names(calls))
            for (v in names(versions)) {
                status <- system2(rscript, c("bench/versions.R", "--run", versions[[v]], file, name,
                                             shQuote(cell), times), env = child_env)
                if (status != 0L)
                    stop("the run of ", v, " on ", cell, " failed")
                got[cell, v, round] <- readRDS(times)
            }
    unlink(file)
    field[[name]] <- 1e3 * apply(got, c(1L, 2L), median)
    message(name, " done")
}
ms <- do.call(rbind, field)
old <- setdiff(colnames(ms), "this")
result <- data.frame(cell = rownames(ms), ms, check.names = FALSE, row.names = NULL)
if (length(old) && "this" %in% colnames(ms))
    result$this_vs_fastest_release <- apply(ms[, old, drop = FALSE], 1L, min, na.rm = TRUE) / ms[, "this"]
result$collapse <- collapse
write.csv(result, file.path(out, sprintf("versions-%s.csv", if (path == "none") "none" else collapse)),
          row.names = FALSE)
print(result, digits = 3)
