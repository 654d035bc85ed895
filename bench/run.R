# Benchmarks: each exported function against the base R idiom it replaces
# and against the floor (the least work any implementation must do), on
# three workloads, plus a scaling run. Run from the project root with
# `make bench`; writes bench/RESULTS.md and bench/scaling.png.
suppressPackageStartupMessages({
    library(Velkora)
    library(bench)
})
dyn.load(file.path("bench", paste0("floor", .Platform$dynlib.ext)))
floor_pack <- function(mz, intensity) .Call("floor_pack", mz, intensity, PACKAGE = "floor")
floor_column <- function(x) .Call("floor_column", x, PACKAGE = "floor")

workload <- function(n, peaks) {
    k <- sample(peaks, n, replace = TRUE)
    mz <- lapply(k, function(k) sort(runif(k, 100, 2000)))
    intensity <- lapply(k, function(k) rexp(k))
    list(mz = mz, intensity = intensity)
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

median_seconds <- function(m) as.numeric(m$median)
row <- function(workload, fun, ours, base, floor, alloc_ratio) {
    data.frame(workload = workload, "function" = fun,
               velkora_ms = 1e3 * median_seconds(ours),
               base_ms = 1e3 * median_seconds(base),
               speedup_vs_base = median_seconds(base) / median_seconds(ours),
               floor_ms = if (is.null(floor)) NA else 1e3 * median_seconds(floor),
               ratio_to_floor = if (is.null(floor)) NA else median_seconds(ours) / median_seconds(floor),
               alloc_over_result = alloc_ratio,
               check.names = FALSE)
}

# bench::mark's memory profiling logs every allocation, which costs far more
# than the calls themselves when there are millions, so the timings run
# unprofiled; allocation is profiled once, on at most 'profile_n' spectra,
# and divided by the size of that result. Results of each pair are checked
# identical here.
measure <- function(name, w, iterations, profile_n = Inf) {
    message("workload ", name)
    env <- environment()
    timed <- function(expr) {
        bench::mark(exprs = list(expr), env = env, iterations = iterations,
                    memory = FALSE, check = FALSE, filter_gc = FALSE, time_unit = "s")
    }
    time <- function(expr) timed(substitute(expr))
    pair <- function(ours, base) {
        ours <- substitute(ours)
        base <- substitute(base)
        stopifnot(identical(eval(ours, env), eval(base, env)))
        list(ours = timed(ours), base = timed(base))
    }
    # allocated bytes over result bytes, on the first profile_n spectra
    alloc <- function(f) {
        w <- lapply(w, function(x) x[seq_len(min(length(x), profile_n))])
        peaks <- pack_peaks(w$mz, w$intensity)
        flat <- flatten_peaks(peaks)
        run <- function() f(w, peaks, flat)
        m <- bench::mark(run(), iterations = 1L, check = FALSE, filter_gc = FALSE)
        as.numeric(m$mem_alloc) / as.numeric(object.size(run()))
    }
    peaks <- pack_peaks(w$mz, w$intensity)
    flat <- flatten_peaks(peaks)
    pack <- pair(pack_peaks(w$mz, w$intensity), base_pack(w$mz, w$intensity))
    column <- pair(concat_peaks(peaks, "intensity"), base_column(peaks, 2L))
    counts <- pair(peak_lengths(peaks), base_lengths(peaks))
    flatten <- pair(flatten_peaks(peaks),
                    list(mz = base_column(peaks, 1L), intensity = base_column(peaks, 2L),
                         lengths = base_lengths(peaks)))
    split <- pair(split_peaks(flat$mz, flat$intensity, flat$lengths),
                  base_split(flat$mz, flat$intensity, flat$lengths))
    rbind(row(name, "pack_peaks", pack$ours, pack$base, time(floor_pack(w$mz, w$intensity)),
              alloc(function(w, p, f) pack_peaks(w$mz, w$intensity))),
          row(name, "concat_peaks", column$ours, column$base, time(floor_column(flat$intensity)),
              alloc(function(w, p, f) concat_peaks(p, "intensity"))),
          row(name, "peak_lengths", counts$ours, counts$base, time(lengths(peaks)),
              alloc(function(w, p, f) peak_lengths(p))),
          row(name, "flatten_peaks", flatten$ours, flatten$base, NULL,
              alloc(function(w, p, f) flatten_peaks(p))),
          row(name, "split_peaks", split$ours, split$base, NULL,
              alloc(function(w, p, f) split_peaks(f$mz, f$intensity, f$lengths))))
}

set.seed(2026)
results <- rbind(
    measure("typical: 50,000 spectra of 50-500 peaks", workload(50000L, 50:500), 5L,
            profile_n = 1e4),
    measure("many small: 1,000,000 spectra of 0-20 peaks", workload(1e6L, 0:20), 3L,
            profile_n = 1e4),
    measure("few huge: 10 spectra of 2,000,000 peaks", workload(10L, 2e6L), 5L))

# Scaling: cost per spectrum and per peak, 1,000 to 1,000,000 spectra of
# 0 to 100 peaks.
message("scaling")
sizes <- c(1e3, 3e3, 1e4, 3e4, 1e5, 3e5, 1e6)
scaling <- do.call(rbind, lapply(sizes, function(n) {
    w <- workload(n, 0:100)
    peaks <- pack_peaks(w$mz, w$intensity)
    flat <- flatten_peaks(peaks)
    m <- bench::mark(pack_peaks(w$mz, w$intensity), concat_peaks(peaks),
                     peak_lengths(peaks),
                     split_peaks(flat$mz, flat$intensity, flat$lengths),
                     iterations = 5L, memory = FALSE, check = FALSE, filter_gc = FALSE)
    data.frame(spectra = n, peaks = length(flat$mz),
               routine = c("pack_peaks", "concat_peaks", "peak_lengths", "split_peaks"),
               seconds = as.numeric(m$median))
}))

png(file.path("bench", "scaling.png"), width = 1000, height = 450, res = 100)
op <- par(mfrow = c(1, 2), mar = c(4.5, 4.5, 2.5, 1))
routines <- unique(scaling$routine)
colours <- c("black", "firebrick", "steelblue", "darkgreen")
for (per in c("spectrum", "peak")) {
    denominator <- if (per == "spectrum") scaling$spectra else scaling$peaks
    cost <- 1e9 * scaling$seconds / denominator
    plot(range(scaling$spectra), range(cost), type = "n", log = "xy",
         xlab = "spectra (0 to 100 peaks each)", ylab = sprintf("ns per %s", per),
         main = sprintf("Median time per %s", per))
    for (i in seq_along(routines)) {
        keep <- scaling$routine == routines[i]
        lines(scaling$spectra[keep], cost[keep], type = "b", pch = 19, col = colours[i])
    }
    legend("topright", legend = routines, col = colours, lty = 1, pch = 19, bty = "n", cex = 0.8)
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
           "Times are medians of bench::mark runs (results checked equal to the base R idiom).",
           "`ratio_to_floor` is Velkora's time over the floor's: fresh vectors filled by block",
           "copies and nothing more (for packing, one n x 2 matrix per spectrum without",
           "dimnames; for a column, one vector filled by one copy; for counts, `lengths()`).",
           "`alloc_over_result` is bench's `mem_alloc` over `object.size()` of the result, from one",
           "profiled run on the first 10,000 spectra (all 10 for few huge).", "",
           fmt(results), "",
           "## Scaling", "", "![scaling](scaling.png)", "",
           fmt(transform(scaling, ns_per_spectrum = 1e9 * seconds / spectra,
                         ns_per_peak = 1e9 * seconds / pmax(peaks, 1))))
writeLines(lines, file.path("bench", "RESULTS.md"))
print(results, digits = 3)
