# Benchmarks: each exported function against the base R idiom it replaces,
# the fastest forms that vctrs, collapse and data.table offer for the same
# job, and the floor (the least work any implementation must do), on three
# workloads, plus a scaling run. Run from the project root with
# `make bench`; writes bench/RESULTS.md and bench/scaling.png.
suppressPackageStartupMessages({
    library(Velkora)
    library(bench)
})
source(file.path("bench", "common.R"))
# What an R user writes instead.
base_pack <- function(mz, intensity) {
    Map(function(m, i) {
        n <- max(length(m), length(i))
        length(m) <- n
        length(i) <- n
        cbind(mz = m, intensity = i)
    }, mz, intensity, USE.NAMES = FALSE)
}
base_column <- function(peaks, j) unlist(lapply(peaks, function(x) x[, j]), use.names = FALSE)
base_lengths <- function(peaks) vapply(peaks, nrow, 1L)
base_split <- function(mz, intensity, lengths) {
    # the levels keep spectra without peaks, which split() would drop
    spectrum <- factor(rep(seq_along(lengths), lengths), levels = seq_along(lengths))
    base_pack(split(mz, spectrum), split(intensity, spectrum))
}

# The fastest forms that other packages, and base R's own faster corners,
# offer for the same jobs. Each is in the tables only if its package is
# installed (make bench installs them from CRAN when it can).
flat_of <- function(m, lengths) list(mz = m[, 1], intensity = m[, 2], lengths = lengths)
# rbindlist() wants data frames or lists, not matrices
as_columns <- function(peaks) lapply(peaks, function(x) list(mz = x[, 1], intensity = x[, 2]))
# flattening's floor: both columns filled by 'fill', the counts by lengths()
floor_flatten <- function(flat, peaks, fill) {
    list(mz = fill(flat$mz), intensity = fill(flat$intensity), lengths = lengths(peaks))
}
with_base_split <- function(expr) {
    old <- options(Velkora.use_vctrs = FALSE)
    on.exit(options(old))
    expr
}
# rsplit() and data.table make groups only of the spectra that have peaks
empty_dropped_check <- function(value, reference) {
    if (identical(value, reference)) return(TRUE)
    kept <- reference[vapply(reference, nrow, 1L) > 0L]
    if (identical(value, kept))
        return("drops spectra without peaks, identical on the others")
    identical_check(value, kept)
}
# bench::mark's memory profiling logs every allocation, which costs far more
# than the calls themselves when there are millions, so the timings run
# unprofiled; allocation is profiled once, on at most 'profile_n' spectra,
# and divided by the size of that result.
measure <- function(name, w, rounds, alt_rounds, profile_n = Inf) {
    started <- Sys.time()
    message("workload ", name)
    env <- environment()
    sub_w <- lapply(w, function(x) x[seq_len(min(length(x), profile_n))])
    sub_peaks <- pack_peaks(sub_w$mz, sub_w$intensity)
    sub_flat <- flatten_peaks(sub_peaks)
    alloc <- function(f) {
        run <- function() f(sub_w, sub_peaks, sub_flat)
        m <- bench::mark(run(), iterations = 1L, check = FALSE, filter_gc = FALSE)
        as.numeric(m$mem_alloc) / as.numeric(object.size(run()))
    }
    # Velkora's call against its alternatives (the base R idiom first), the
    # floor where there is one and, for packing, the floor with R's dimnames
    # setter added ('named'). An alternative whose result is not Velkora's
    # has a check that says how it differs.
    compare <- function(fun, ours, alternatives, checks = list(), floor = NULL,
                        named = NULL, hinted = NULL, allocation) {
        alternatives <- alternatives[!vapply(alternatives, is.null, NA)]
        exprs <- c(alternatives, list(ours = substitute(ours), floor = substitute(floor),
                                      named = substitute(named), hinted = substitute(hinted)))
        exprs <- exprs[!vapply(exprs, is.null, NA)]
        n_rounds <- ifelse(names(exprs) %in% names(alternatives), alt_rounds, rounds)
        checks <- lapply(setNames(nm = names(alternatives)), function(e)
            if (is.null(checks[[e]])) identical_check else checks[[e]])
        reference <- eval(exprs$ours, env)
        timed <- timings(exprs, n_rounds, env, reference, checks)
        rm(reference)
        t <- timed$seconds
        if (!is.null(exprs$named))
            packing <<- rbind(packing, data.frame(
                workload = name, pack_peaks_ms = 1e3 * t[["ours"]],
                floor_ms = 1e3 * t[["floor"]], floor_with_dimnames_ms = 1e3 * t[["named"]],
                pack_over_floor_with_dimnames = t[["ours"]] / t[["named"]]))
        message(sprintf("  %-13s %6.1f s so far", fun, difftime(Sys.time(), started, units = "secs")))
        alt <- names(alternatives)
        best <- alt[which.min(t[alt])]
        list(
            summary = data.frame(
                workload = name, "function" = fun, velkora_ms = 1e3 * t[["ours"]],
                best_alternative = best, best_ms = 1e3 * t[[best]],
                speedup_vs_best = t[[best]] / t[["ours"]],
                base_ms = 1e3 * t[[alt[1]]], speedup_vs_base = t[[alt[1]]] / t[["ours"]],
                ratio_to_floor = if (is.null(exprs$floor)) NA else t[["ours"]] / t[["floor"]],
                ratio_to_floor_with_hint = if (is.null(exprs$hinted)) NA else t[["ours"]] / t[["hinted"]],
                alloc_over_result = alloc(allocation), check.names = FALSE),
            field = data.frame(
                workload = name, "function" = fun, alternative = alt, ms = 1e3 * t[alt],
                times_velkora = t[alt] / t[["ours"]], result = timed$verdict[alt],
                check.names = FALSE, row.names = NULL))
    }
    peaks <- pack_peaks(w$mz, w$intensity)
    flat <- flatten_peaks(peaks)
    sizes <- flat$lengths
    spectrum <- factor(rep.int(seq_along(sizes), sizes), levels = seq_along(sizes))
    both <- cbind(mz = flat$mz, intensity = flat$intensity)
    packing <- NULL
    compared <- list(
        compare("pack_peaks", pack_peaks(w$mz, w$intensity),
                list("base: Map(cbind)" = quote(base_pack(w$mz, w$intensity)),
                     "base: .mapply(cbind)" = quote(.mapply(cbind_peaks, list(w$mz, w$intensity), NULL))),
                floor = floor_pack(w$mz, w$intensity),
                named = floor_pack_named(w$mz, w$intensity),
                allocation = function(w, p, f) pack_peaks(w$mz, w$intensity)),
        compare("concat_peaks", concat_peaks(peaks, "intensity"),
                list("base: unlist(lapply(x[, 2]))" = quote(base_column(peaks, 2L)),
                     "base: do.call(rbind)[, 2]" = quote(do.call(rbind, peaks)[, 2]),
                     "vctrs: list_unchop()[, 2]" = if (has("vctrs")) quote(vctrs::list_unchop(peaks)[, 2]),
                     "collapse: unlist2d()$intensity" = if (has("collapse"))
                         quote(collapse::unlist2d(peaks, idcols = FALSE)$intensity),
                     "data.table: rbindlist()$intensity" = if (has("data.table"))
                         quote(data.table::rbindlist(as_columns(peaks))$intensity)),
                floor = floor_column(flat$intensity),
                hinted = floor_column_hinted(flat$intensity),
                allocation = function(w, p, f) concat_peaks(p, "intensity")),
        compare("peak_lengths", peak_lengths(peaks),
                list("base: vapply(nrow)" = quote(base_lengths(peaks)),
                     "base: lengths() %/% 2" = quote(lengths(peaks) %/% 2L),
                     "collapse: vlengths() %/% 2" = if (has("collapse"))
                         quote(collapse::vlengths(peaks) %/% 2L)),
                floor = lengths(peaks),
                allocation = function(w, p, f) peak_lengths(p)),
        compare("flatten_peaks", flatten_peaks(peaks),
                list("base: unlist(lapply()), vapply(nrow)" = quote(list(
                         mz = base_column(peaks, 1L), intensity = base_column(peaks, 2L),
                         lengths = base_lengths(peaks))),
                     "base: do.call(rbind)" = quote(flat_of(do.call(rbind, peaks), base_lengths(peaks))),
                     "vctrs: list_unchop()" = if (has("vctrs"))
                         quote(flat_of(vctrs::list_unchop(peaks), base_lengths(peaks))),
                     "collapse: unlist2d(), vlengths()" = if (has("collapse")) quote({
                         d <- collapse::unlist2d(peaks, idcols = FALSE)
                         list(mz = d$mz, intensity = d$intensity,
                              lengths = collapse::vlengths(peaks) %/% 2L)
                     }),
                     "data.table: rbindlist()" = if (has("data.table")) quote({
                         d <- data.table::rbindlist(as_columns(peaks))
                         list(mz = d$mz, intensity = d$intensity, lengths = base_lengths(peaks))
                     })),
                floor = floor_flatten(flat, peaks, floor_column),
                hinted = floor_flatten(flat, peaks, floor_column_hinted),
                allocation = function(w, p, f) flatten_peaks(p)),
        compare("split_peaks", split_peaks(flat),
                list("base: split(), Map(cbind)" = quote(base_split(flat$mz, flat$intensity, sizes)),
                     "Velkora without vctrs: split()" = quote(with_base_split(split_peaks(flat))),
                     "vctrs: vec_chop() x2, .mapply(cbind)" = if (has("vctrs")) quote(
                         .mapply(cbind_peaks, list(vctrs::vec_chop(flat$mz, sizes = sizes),
                                                   vctrs::vec_chop(flat$intensity, sizes = sizes)), NULL)),
                     "vctrs: vec_chop(cbind())" = if (has("vctrs")) quote(
                         vctrs::vec_chop(cbind(mz = flat$mz, intensity = flat$intensity), sizes = sizes)),
                     "collapse: rsplit(cbind())" = if (has("collapse")) quote(
                         unname(collapse::rsplit(cbind(mz = flat$mz, intensity = flat$intensity), spectrum))),
                     "collapse: gsplit() x2, .mapply(cbind)" = if (has("collapse")) quote(
                         .mapply(cbind_peaks, list(collapse::gsplit(flat$mz, spectrum),
                                                   collapse::gsplit(flat$intensity, spectrum)), NULL)),
                     "data.table: by spectrum" = if (has("data.table")) quote(
                         data.table::data.table(s = as.integer(spectrum), mz = flat$mz,
                                                intensity = flat$intensity)[
                             , list(p = list(cbind(mz = mz, intensity = intensity))), keyby = "s"]$p)),
                checks = list("collapse: rsplit(cbind())" = empty_dropped_check,
                              "data.table: by spectrum" = empty_dropped_check),
                floor = floor_split(flat$mz, flat$intensity, sizes),
                allocation = function(w, p, f) split_peaks(f)))
    list(summary = do.call(rbind, lapply(compared, `[[`, "summary")),
         field = do.call(rbind, lapply(compared, `[[`, "field")),
         packing = packing)
}

peers <- c("vctrs", "collapse", "data.table")
for (pkg in peers[!vapply(peers, has, NA)])
    message("skipping ", pkg, ": not installed")
versions <- vapply(peers[vapply(peers, has, NA)], function(p) as.character(packageVersion(p)), "")

set.seed(2026)
measured <- list(
    measure("typical: 50,000 spectra of 50-500 peaks", workload(n_of(5e4), 50:500),
            rounds = 7L, alt_rounds = 3L, profile_n = 1e4),
    measure("many small: 1,000,000 spectra of 0-20 peaks", workload(n_of(1e6), 0:20),
            rounds = 5L, alt_rounds = 2L, profile_n = 1e4),
    measure("few huge: 10 spectra of 2,000,000 peaks", workload(10L, n_of(2e6)),
            rounds = 7L, alt_rounds = 3L))
results <- do.call(rbind, lapply(measured, `[[`, "summary"))
field <- do.call(rbind, lapply(measured, `[[`, "field"))
packing <- do.call(rbind, lapply(measured, `[[`, "packing"))

# Where advising huge pages starts to pay: concat_peaks() on ten spectra
# whose column adds up to a given size, against the floor with and without
# the advice, each from a freshly collected heap.
message("huge pages")
mib <- if (quick) c(1, 4, 16) else c(1, 2, 3, 4, 6, 8, 16, 32, 64, 256)
pages <- do.call(rbind, lapply(mib, function(size) {
    column <- runif(10 * round(size * 2^20 / 80))
    peaks <- unname(split_peaks(column, column, rep(length(column) / 10, 10)))
    exprs <- list(concat_peaks = quote(concat_peaks(peaks)), floor = quote(floor_column(column)),
                  floor_with_hint = quote(floor_column_hinted(column)))
    t <- timings(exprs, rep(if (size < 32) 21L else 7L, 3L), environment())$seconds
    data.frame(MiB = size, concat_peaks_ms = 1e3 * t[[1]], floor_ms = 1e3 * t[[2]],
               floor_with_hint_ms = 1e3 * t[[3]], concat_over_floor = t[[1]] / t[[2]])
}))

# Integer input: intensities that are counts, as profile spectra often
# have them, against the same values as doubles. pack_peaks() converts each
# integer vector to doubles as as.double() does, then copies that; cbind()
# converts as it copies.
message("integer input")
integers <- do.call(rbind, lapply(list(
    list(name = "50,000 spectra of 50-500 peaks", n = n_of(5e4), peaks = 50:500),
    list(name = "16 spectra of 42,000 points", n = 16L, peaks = n_of(42000))), function(shape) {
    w <- workload(shape$n, shape$peaks)
    counts <- lapply(w$intensity, function(x) as.integer(round(1000 * x)))
    doubles <- lapply(counts, as.double)
    exprs <- list(pack_integer = quote(pack_peaks(w$mz, counts)),
                  cbind_integer = quote(.mapply(cbind_peaks, list(w$mz, counts), NULL)),
                  pack_double = quote(pack_peaks(w$mz, doubles)),
                  cbind_double = quote(.mapply(cbind_peaks, list(w$mz, doubles), NULL)))
    rounds <- if (shape$n > 1000) 7L else 51L
    t <- timings(exprs, rep(rounds, 4L), environment())$seconds
    result <- as.numeric(object.size(pack_peaks(w$mz, doubles)))
    allocated <- function(e) as.numeric(bench::mark(exprs = list(e), env = environment(),
                                                    iterations = 1L, check = FALSE)$mem_alloc)
    data.frame(workload = shape$name, input = c("integer", "double"),
               pack_peaks_ms = 1e3 * t[c("pack_integer", "pack_double")],
               mapply_cbind_ms = 1e3 * t[c("cbind_integer", "cbind_double")],
               speedup = t[c("cbind_integer", "cbind_double")] / t[c("pack_integer", "pack_double")],
               pack_alloc_over_result = c(allocated(exprs$pack_integer),
                                          allocated(exprs$pack_double)) / result,
               row.names = NULL)
}))

# Scaling: pack_peaks() and split_peaks() on 1,000 to 10,000,000 spectra of
# 0 to 20 peaks, the smaller sets being the first spectra of the largest,
# against their floors. A first call starts from a freshly collected heap;
# calls back to back are three in a row on a heap grown by one before them,
# each result kept until the next one replaces it, as a user's loop keeps
# them, with no collection in between. The collector's share is gc.time()
# over the time.
message("scaling")
sizes <- if (quick) c(1e3, 1e4) else 10^(3:7)
k <- sample(0:20, max(sizes), replace = TRUE)
columns <- list(mz = runif(sum(k)), intensity = rexp(sum(k)))
first_call <- function(f, rounds) {
    t <- vapply(seq_len(rounds), function(r) {
        gc()
        before <- gc.time()[[1]]
        started <- bench::hires_time()
        value <- f()
        c(as.numeric(bench::hires_time() - started), gc.time()[[1]] - before)
    }, numeric(2))
    t[, which.min(abs(t[1, ] - median(t[1, ])))]
}
back_to_back <- function(f) {
    value <- f()
    before <- gc.time()[[1]]
    started <- bench::hires_time()
    for (i in 1:3) value <- f()
    c(as.numeric(bench::hires_time() - started), gc.time()[[1]] - before) / 3
}
measure_calls <- function(n, fs, rounds) do.call(rbind, lapply(names(fs), function(f) {
    t <- rbind(first_call(fs[[f]], rounds), back_to_back(fs[[f]]))
    data.frame(spectra = n, routine = f, call = c("first", "back to back"),
               seconds = t[, 1], gc_share = t[, 2] / t[, 1])
}))
# Ten million spectra, their cut lists and two results held back to back
# come to 18 GB: the cut lists go before splitting, and the largest set is
# the columns themselves, not a copy, so that the run fits in 24 GiB.
scaling <- do.call(rbind, lapply(sizes, function(n) {
    lengths <- k[seq_len(n)]
    flat <- if (n == length(k)) columns else lapply(columns, `[`, seq_len(sum(lengths)))
    cut <- function(x) if (has("vctrs")) vctrs::vec_chop(x, sizes = lengths)
                       else unname(split(x, factor(rep.int(seq_len(n), lengths), seq_len(n))))
    rounds <- if (n >= 1e7) 1L else if (n >= 1e6) 3L else 7L
    message(sprintf("  %.0e spectra", n))
    w <- lapply(flat, cut)
    packed <- measure_calls(n, list(pack_peaks = function() pack_peaks(w$mz, w$intensity),
                                     floor_pack = function() floor_pack(w$mz, w$intensity)),
                             rounds)
    rm(w)
    rbind(packed, measure_calls(n, list(
        split_peaks = function() split_peaks(flat$mz, flat$intensity, lengths),
        floor_split = function() floor_split(flat$mz, flat$intensity, lengths)), rounds))
}))
# Back to back on a lean heap: in a process of its own that holds only the
# columns and the previous result, as a script that reads a file and splits
# it does, three calls of split_peaks() (or of its floor) after a first one.
# It runs in the project root, as this script does.
lean_script <- tempfile(fileext = ".R")
writeLines(c(
    "suppressPackageStartupMessages(library(Velkora))",
    "source(file.path('bench', 'common.R'))",
    "args <- commandArgs(TRUE); n <- as.numeric(args[1])",
    "set.seed(2026); lengths <- sample(0:20, n, replace = TRUE)",
    "mz <- runif(sum(lengths)); intensity <- rexp(sum(lengths))",
    "f <- if (args[2] == 'split_peaks') function() split_peaks(mz, intensity, lengths) else",
    "    function() floor_split(mz, intensity, lengths)",
    "value <- f()",
    "before <- gc.time()[[1]]; started <- proc.time()[[3]]",
    "for (i in 1:3) value <- f()",
    "cat((proc.time()[[3]] - started) / 3, (gc.time()[[1]] - before) / 3, '\\n')"), lean_script)
lean <- do.call(rbind, lapply(sizes[sizes >= 1e4 & sizes <= 1e6], function(n) {
    do.call(rbind, lapply(c("split_peaks", "floor_split"), function(f) {
        out <- system2(file.path(R.home("bin"), "Rscript"), c(lean_script, format(n, scientific = FALSE), f),
                       stdout = TRUE, env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
        t <- as.numeric(strsplit(trimws(out[length(out)]), " +")[[1]])
        data.frame(spectra = n, routine = f, call = "back to back, lean heap", seconds = t[1],
                   gc_share = t[2] / t[1])
    }))
}))
scaling <- rbind(scaling, lean)
floor_of <- c(pack_peaks = "floor_pack", split_peaks = "floor_split")
scaling$ns_per_spectrum <- 1e9 * scaling$seconds / scaling$spectra
scaling$ratio_to_floor <- NA_real_
for (f in names(floor_of)) {
    for (call in unique(scaling$call)) {
        ours <- scaling$routine == f & scaling$call == call
        theirs <- scaling$routine == floor_of[[f]] & scaling$call == call
        if (any(ours) && sum(theirs) == sum(ours))
            scaling$ratio_to_floor[ours] <- scaling$seconds[ours] / scaling$seconds[theirs]
    }
}

png(file.path(out, "scaling.png"), width = 1000, height = 450, res = 100)
op <- par(mfrow = c(1, 2), mar = c(4.5, 4.5, 2.5, 1))
routines <- unique(scaling$routine)
colours <- c("black", "grey55", "firebrick", "salmon")
dashes <- ifelse(startsWith(routines, "floor"), 2, 1)
for (call in c("first", "back to back")) {
    d <- scaling[scaling$call == call, ]
    d <- d[order(d$routine, d$spectra), ]
    # headroom above the lines for the legend
    plot(range(scaling$spectra), range(scaling$ns_per_spectrum) * c(1, 6), type = "n",
         log = "xy", xlab = "spectra (0 to 20 peaks each)", ylab = "ns per spectrum",
         main = if (call == "first") "First call, from a collected heap"
                else "Calls back to back")
    for (i in seq_along(routines)) {
        keep <- d$routine == routines[i]
        lines(d$spectra[keep], d$ns_per_spectrum[keep], type = "b", pch = 19, col = colours[i],
              lty = dashes[i])
    }
    legend("top", legend = routines, col = colours, lty = dashes, pch = 19, bty = "n",
           ncol = 2, cex = 0.85)
}
par(op)
invisible(dev.off())

# Results.
compiler <- system2(strsplit(trimws(system2(file.path(R.home("bin"), "R"), c("CMD", "config", "CXX"),
                                            stdout = TRUE)), " ")[[1]][1], "--version", stdout = TRUE)[1]
lines <- c("# Benchmark results", "",
           sprintf("Made by `make bench` on %s.", format(Sys.Date())), "",
           paste("- machine:", machine()),
           sprintf("- %s; compiler: %s", R.version.string, compiler),
           sprintf("- peers: %s", if (length(versions))
               paste(names(versions), versions, collapse = ", ") else "none installed"), "",
           "Times are medians of single bench::mark runs, each from a freshly collected heap,",
           "with the expressions of a comparison taking turns: 7 rounds (5 on many small) for",
           "Velkora and the floor, 3 (2 on many small) for the alternatives. Each",
           "alternative's result in its first round is checked `identical()` to Velkora's, or",
           "how it differs is stated.",
           "`ratio_to_floor` is Velkora's time over the floor's: fresh vectors filled by block",
           "copies and nothing more (for packing, one n x 2 matrix per spectrum without",
           "dimnames; for a column, one vector filled by one copy; for counts, `lengths()`;",
           "for splitting, one matrix per spectrum block-copied from the flat columns, with",
           "its dimnames set).",
           "`alloc_over_result` is bench's `mem_alloc` over `object.size()` of the result, from one",
           "profiled run on the first 10,000 spectra (all 10 for few huge). Ratios below 1 mean",
           "nothing beyond the result: `object.size()` counts the column names that all matrices",
           "of a packed list share once per matrix, and R's profiler sees vectors of up to 128",
           "bytes only as the pages R carves them from, which it reuses.", "",
           "## Velkora against the best of the field", "",
           "`best_alternative` is the fastest of all the alternatives below, base R's and the",
           "peers'; `base_ms` is the base R idiom's (the first alternative of each function).", "",
           fmt(results), "",
           "## Every alternative", "",
           "`times_velkora` is the alternative's time over Velkora's. The counts from",
           "`lengths() %/% 2` and `collapse::vlengths() %/% 2` divide each element's number of",
           "values by two and read no `dim`: they agree with `peak_lengths()` only for",
           "two-column matrices, and count a plain vector, a matrix of another width or a",
           "NULL by its length. \"Velkora without vctrs\" is `split_peaks()` with",
           "`options(Velkora.use_vctrs = FALSE)`, its path where vctrs is not installed.", "",
           fmt(field), "",
           "## Packing and R's dimnames setter", "",
           "Packing must give each matrix its dimnames through R's setter, which copies the",
           "shared dimnames list for every matrix; the floor above does not. The floor with",
           "that one call added, timed in the same rounds as the table above:", "",
           fmt(packing), "",
           "## Huge pages", "",
           "A large new vector lies in pages that the kernel hands out 4 KiB at a time as they",
           "are first written. Velkora advises huge pages for every result vector of 4 MiB or",
           "more (on Linux), so that the kernel hands out its 2 MiB-aligned interior 2 MiB at a",
           "time. `ratio_to_floor_with_hint` in the tables above is Velkora's time over the",
           "floor that takes the same advice. Below, `concat_peaks()` on ten spectra whose",
           "column adds up to the given size, against the floor with and without the advice,",
           "each from a freshly collected heap. Under 32 MiB, glibc's allocator may hand out",
           "memory that an earlier vector freed and that is already in place, and then neither",
           "the floor nor the advice meets fresh pages.", "",
           fmt(pages), "",
           "## Integer input", "",
           "Intensities as integers (counts), against the same values as doubles, in the same",
           "rounds: `pack_peaks()` against `.mapply(cbind)`, the fastest base R idiom above.",
           "`pack_peaks()` converts each integer vector to doubles as `as.double()` does, into a",
           "temporary copy that it then copies into the matrix; `cbind()` converts as it copies.",
           "`pack_alloc_over_result` is bench's `mem_alloc` over `object.size()` of the result:",
           "the temporary copies are half as much again as the result. On a few long spectra the",
           "extra pass is what packing costs over `cbind()`; on many spectra it is lost among",
           "what base R spends per spectrum.", "",
           fmt(integers), "",
           "## Scaling", "",
           "`pack_peaks()` and `split_peaks()` (with `lengths`) on 1,000 to 10,000,000 spectra",
           "of 0 to 20 peaks, against their floors. A first call starts from a freshly",
           "collected heap (median of 7 runs, 3 from a million spectra, 1 at ten million);",
           "calls back to back are three in a row on a heap grown by one call before them,",
           "each result kept until the next one replaces it, with no collection in between,",
           "as a user's loop makes them. Back to back on a lean heap is three calls after a",
           "first one in a process of its own that holds only the columns and the previous",
           "result (up to a million spectra). `gc_share` is the time in R's collector",
           "(`gc.time()`) over the time. Flat lines mean the cost grows linearly with the",
           "number of spectra.", "",
           "![scaling](scaling.png)", "",
           fmt(scaling[c("spectra", "routine", "call", "ns_per_spectrum", "gc_share",
                         "ratio_to_floor")]))
writeLines(lines, file.path(out, "RESULTS.md"))
print(results[-1], digits = 3)
print(field[-1], digits = 3)
print(packing[-1], digits = 3)
print(integers, digits = 3)
