# Benchmarks: each exported function against the base R idiom it replaces
# and against the floor (the least work any implementation must do), on
# three workloads, plus a scaling run. Run from the project root with
# `make bench`; writes bench/RESULTS.md and bench/scaling.png.
suppressPackageStartupMessages({
    library(Velkora)
    library(bench)
})
dyn.load(file.path("bench", paste0("floor", .Platform$dynlib.ext)))
floor_pack <- function(mz, intensity) .Call("floor_pack", mz, intensity, NULL, PACKAGE = "floor")
floor_pack_named <- function(mz, intensity) {
    .Call("floor_pack", mz, intensity, list(NULL, c("mz", "intensity")), PACKAGE = "floor")
}
floor_column <- function(x) .Call("floor_column", x, PACKAGE = "floor")

# n spectra with peak counts drawn from 'peaks': m/z sorted within each
# spectrum, intensities exponential. Drawn all at once and split, since a
# million calls to sort() alone take minutes.
workload <- function(n, peaks) {
    k <- sample(peaks, n, replace = TRUE)
    spectrum <- factor(rep.int(seq_len(n), k), levels = seq_len(n))
    mz <- runif(sum(k), 100, 2000)
    mz <- mz[order(spectrum, mz)]
    list(mz = unname(split(mz, spectrum)),
         intensity = unname(split(rexp(sum(k)), spectrum)))
}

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

# Seconds of one run of expr, from a freshly collected heap: a collection
# set off by one expression's garbage is then not charged to the next.
run_once <- function(expr, env) {
    gc()
    m <- bench::mark(exprs = list(expr), env = env, iterations = 1L,
                     memory = FALSE, check = FALSE, filter_gc = FALSE)
    as.numeric(m$median)
}

# Median seconds of each expression; the expressions take turns within each
# round, so that all of them meet the same machine. The base R idioms are
# slow enough on large workloads to get fewer rounds. The first round keeps
# the values of the expressions named in 'same', which must be identical.
timings <- function(exprs, rounds, env, same = character()) {
    t <- matrix(NA_real_, length(exprs), max(rounds), dimnames = list(names(exprs)))
    kept <- new.env()
    for (r in seq_len(max(rounds))) {
        for (e in names(exprs)[rounds >= r]) {
            expr <- exprs[[e]]
            if (r == 1L && e %in% same)
                expr <- bquote(assign(.(e), .(expr), envir = .(kept)))
            t[e, r] <- run_once(expr, env)
        }
        if (r == 1L && length(same) > 1L) {
            values <- mget(same, envir = kept)
            if (!all(vapply(values[-1], identical, NA, values[[1]])))
                stop("results differ: ", paste(same, collapse = ", "))
            rm(list = same, envir = kept)
        }
    }
    apply(t, 1, median, na.rm = TRUE)
}

# bench::mark's memory profiling logs every allocation, which costs far more
# than the calls themselves when there are millions, so the timings run
# unprofiled; allocation is profiled once, on at most 'profile_n' spectra,
# and divided by the size of that result.
measure <- function(name, w, rounds, base_rounds, profile_n = Inf) {
    started <- Sys.time()
    message("workload ", name)
    env <- environment()
    # allocated bytes over result bytes, on the first profile_n spectra
    sub_w <- lapply(w, function(x) x[seq_len(min(length(x), profile_n))])
    sub_peaks <- pack_peaks(sub_w$mz, sub_w$intensity)
    sub_flat <- flatten_peaks(sub_peaks)
    alloc <- function(f) {
        run <- function() f(sub_w, sub_peaks, sub_flat)
        m <- bench::mark(run(), iterations = 1L, check = FALSE, filter_gc = FALSE)
        as.numeric(m$mem_alloc) / as.numeric(object.size(run()))
    }
    # Velkora's call, the base R idiom and the floor where there is one;
    # the first two must give identical results. For packing, 'named' is the
    # floor with R's dimnames setter added.
    compare <- function(fun, ours, base, floor = NULL, named = NULL, allocation) {
        # The base idiom goes first: in the first round the value kept for
        # the check then weighs on Velkora's run, not on the idiom's.
        exprs <- list(base = substitute(base), ours = substitute(ours),
                      floor = substitute(floor), named = substitute(named))
        exprs <- exprs[!vapply(exprs, is.null, NA)]
        n_rounds <- c(ours = rounds, base = base_rounds, floor = rounds, named = rounds)
        t <- timings(exprs, n_rounds[names(exprs)], env, same = c("base", "ours"))
        if (!is.null(exprs$named))
            packing <<- data.frame(workload = name, pack_peaks_ms = 1e3 * t[["ours"]],
                                   floor_ms = 1e3 * t[["floor"]],
                                   floor_with_dimnames_ms = 1e3 * t[["named"]],
                                   pack_over_floor_with_dimnames = t[["ours"]] / t[["named"]])
        message(sprintf("  %-13s %6.1f s so far", fun, difftime(Sys.time(), started, units = "secs")))
        data.frame(workload = name, "function" = fun,
                   velkora_ms = 1e3 * t[["ours"]],
                   base_ms = 1e3 * t[["base"]],
                   speedup_vs_base = t[["base"]] / t[["ours"]],
                   floor_ms = if (is.null(exprs$floor)) NA else 1e3 * t[["floor"]],
                   ratio_to_floor = if (is.null(exprs$floor)) NA else t[["ours"]] / t[["floor"]],
                   alloc_over_result = alloc(allocation),
                   check.names = FALSE)
    }
    peaks <- pack_peaks(w$mz, w$intensity)
    flat <- flatten_peaks(peaks)
    packing <- NULL
    rows <- rbind(
        compare("pack_peaks", pack_peaks(w$mz, w$intensity), base_pack(w$mz, w$intensity),
                floor_pack(w$mz, w$intensity), floor_pack_named(w$mz, w$intensity),
                allocation = function(w, p, f) pack_peaks(w$mz, w$intensity)),
        compare("concat_peaks", concat_peaks(peaks, "intensity"), base_column(peaks, 2L),
                floor_column(flat$intensity),
                allocation = function(w, p, f) concat_peaks(p, "intensity")),
        compare("peak_lengths", peak_lengths(peaks), base_lengths(peaks), lengths(peaks),
                allocation = function(w, p, f) peak_lengths(p)),
        compare("flatten_peaks", flatten_peaks(peaks),
                list(mz = base_column(peaks, 1L), intensity = base_column(peaks, 2L),
                     lengths = base_lengths(peaks)),
                allocation = function(w, p, f) flatten_peaks(p)),
        compare("split_peaks", split_peaks(flat$mz, flat$intensity, flat$lengths),
                base_split(flat$mz, flat$intensity, flat$lengths),
                allocation = function(w, p, f) split_peaks(f$mz, f$intensity, f$lengths)))
    list(rows = rows, packing = packing)
}

set.seed(2026)
measured <- list(
    measure("typical: 50,000 spectra of 50-500 peaks", workload(50000L, 50:500),
            rounds = 7L, base_rounds = 3L, profile_n = 1e4),
    measure("many small: 1,000,000 spectra of 0-20 peaks", workload(1e6L, 0:20),
            rounds = 5L, base_rounds = 2L, profile_n = 1e4),
    measure("few huge: 10 spectra of 2,000,000 peaks", workload(10L, 2e6L),
            rounds = 7L, base_rounds = 3L))
results <- do.call(rbind, lapply(measured, `[[`, "rows"))
packing <- do.call(rbind, lapply(measured, `[[`, "packing"))

# Scaling: cost per spectrum and per peak, 1,000 to 1,000,000 spectra of
# 0 to 50 peaks, the smaller sets being the first spectra of the largest.
message("scaling")
sizes <- c(1e3, 3e3, 1e4, 3e4, 1e5, 3e5, 1e6)
largest <- workload(max(sizes), 0:50)
scaling <- do.call(rbind, lapply(sizes, function(n) {
    w <- lapply(largest, `[`, seq_len(n))
    peaks <- pack_peaks(w$mz, w$intensity)
    flat <- flatten_peaks(peaks)
    exprs <- list(pack_peaks = quote(pack_peaks(w$mz, w$intensity)),
                  concat_peaks = quote(concat_peaks(peaks)),
                  peak_lengths = quote(peak_lengths(peaks)),
                  split_peaks = quote(split_peaks(flat$mz, flat$intensity, flat$lengths)))
    t <- timings(exprs, rep(5L, length(exprs)), environment())
    data.frame(spectra = n, peaks = length(flat$mz), routine = names(t), seconds = t)
}))

png(file.path("bench", "scaling.png"), width = 1000, height = 450, res = 100)
op <- par(mfrow = c(1, 2), mar = c(4.5, 4.5, 2.5, 1))
routines <- unique(scaling$routine)
colours <- c("black", "firebrick", "steelblue", "darkgreen")
for (per in c("spectrum", "peak")) {
    denominator <- if (per == "spectrum") scaling$spectra else scaling$peaks
    cost <- 1e9 * scaling$seconds / denominator
    # headroom above the lines for the legend
    plot(range(scaling$spectra), range(cost) * c(1, 8), type = "n", log = "xy",
         xlab = "spectra (0 to 50 peaks each)", ylab = sprintf("ns per %s", per),
         main = sprintf("Median time per %s", per))
    for (i in seq_along(routines)) {
        keep <- scaling$routine == routines[i]
        lines(scaling$spectra[keep], cost[keep], type = "b", pch = 19, col = colours[i])
    }
    legend("top", legend = routines, col = colours, lty = 1, pch = 19, bty = "n",
           ncol = 2, cex = 0.85)
}
par(op)
invisible(dev.off())

# Results.
fmt <- function(df) {
    num <- vapply(df, is.numeric, NA)
    df[num] <- lapply(df[num], function(x) ifelse(is.na(x), "", formatC(x, digits = 3, format = "fg")))
    c(paste("|", paste(names(df), collapse = " | "), "|"),
      paste("|", paste(rep("---", ncol(df)), collapse = " | "), "|"),
      apply(df, 1, function(r) paste("|", paste(r, collapse = " | "), "|")))
}
cpu <- grep("^model name", readLines("/proc/cpuinfo"), value = TRUE)[1]
compiler <- system2(strsplit(trimws(system2(file.path(R.home("bin"), "R"), c("CMD", "config", "CXX"),
                                            stdout = TRUE)), " ")[[1]][1], "--version", stdout = TRUE)[1]
lines <- c("# Benchmark results", "",
           sprintf("Made by `make bench` on %s.", format(Sys.Date())), "",
           sprintf("- machine: %d cores, %s", parallel::detectCores(), sub(".*: ", "", cpu)),
           sprintf("- %s; compiler: %s", R.version.string, compiler), "",
           "Times are medians of single bench::mark runs, each from a freshly collected heap,",
           "with the expressions of a comparison taking turns: 7 rounds (5 on many small) for",
           "Velkora and the floor, 3 (2 on many small) for the base R idioms, whose results in",
           "the first round are checked identical to Velkora's.",
           "`ratio_to_floor` is Velkora's time over the floor's: fresh vectors filled by block",
           "copies and nothing more (for packing, one n x 2 matrix per spectrum without",
           "dimnames; for a column, one vector filled by one copy; for counts, `lengths()`).",
           "`alloc_over_result` is bench's `mem_alloc` over `object.size()` of the result, from one",
           "profiled run on the first 10,000 spectra (all 10 for few huge). Ratios below 1 mean",
           "nothing beyond the result: `object.size()` counts the column names that all matrices",
           "of a packed list share once per matrix, and R's profiler sees vectors of up to 128",
           "bytes only as the pages R carves them from, which it reuses.", "",
           fmt(results), "",
           "## Packing and R's dimnames setter", "",
           "Packing must give each matrix its dimnames through R's setter, which copies the",
           "shared dimnames list for every matrix; the floor above does not. The floor with",
           "that one call added, timed in the same rounds as the table above:", "",
           fmt(packing), "",
           "## Scaling", "",
           "Flat lines mean the cost grows linearly with the number of spectra and of peaks.", "",
           "![scaling](scaling.png)", "",
           fmt(transform(scaling, ns_per_spectrum = 1e9 * seconds / spectra,
                         ns_per_peak = 1e9 * seconds / pmax(peaks, 1))))
writeLines(lines, file.path("bench", "RESULTS.md"))
print(results[-1], digits = 3)
print(packing[-1], digits = 3)
