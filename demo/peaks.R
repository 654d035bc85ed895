## Velkora's conversions between four shapes on 10,000 synthetic spectra, each timed
## beside the base R code that does the same job, and checked identical.
library(Velkora)
say <- function(...) { cat(..., "\n", sep = ""); flush.console() }

say("Velkora moves peak data between four shapes: lists of m/z and intensity")
say("vectors, a list of two-column peak matrices, flat columns with the number")
say("of peaks of each spectrum, and a peak table with one row per peak. This")
say("demo makes 10,000 spectra of 50 to 500 peaks, converts them both ways, and")
say("times each step beside base R.\n")

set.seed(2026)
n <- 10000L
npeaks <- sample(50:500, n, replace = TRUE)
# drawn at once and split by spectrum: faster than 10,000 calls to sort()
spectrum <- factor(rep.int(seq_len(n), npeaks), levels = seq_len(n))
all_mz <- runif(sum(npeaks), 100, 2000)
mz <- unname(split(all_mz[order(spectrum, all_mz)], spectrum))
intensity <- unname(split(rexp(sum(npeaks), 1e-4), spectrum))
rm(spectrum, all_mz)
say(sprintf("Made %d spectra, %s peaks in all.\n", n, format(sum(npeaks), big.mark = ",")))

say("Each time below is the median of 3 runs, each run from a freshly collected")
say("heap (gc() first), so that no run pays for another's garbage.\n")
seconds <- function(expr) {
    expr <- substitute(expr)
    env <- parent.frame()
    median(vapply(1:3, function(i) {
        gc()
        system.time(eval(expr, env))[["elapsed"]]
    }, 0))
}
compare <- function(step, ours, base, base_code) {
    say(sprintf("%s\n  Velkora: %s\n  base R:  %s", step, deparse1(substitute(ours)),
                paste(base_code, collapse = "\n           ")))
    t_ours <- eval(substitute(seconds(ours)), parent.frame())
    t_base <- eval(substitute(seconds(base)), parent.frame())
    say(sprintf("  %.3f s against %.3f s: %.1f times faster\n", t_ours, t_base,
                t_base / max(t_ours, 1e-3)))
}

# The base R ways, as in the package's benchmarks (bench/run.R).
base_pack <- function(mz, intensity) {
    Map(function(m, i) cbind(mz = m, intensity = i), mz, intensity, USE.NAMES = FALSE)
}
base_flatten <- function(peaks) list(
    mz = unlist(lapply(peaks, function(x) x[, 1]), use.names = FALSE),
    intensity = unlist(lapply(peaks, function(x) x[, 2]), use.names = FALSE),
    lengths = vapply(peaks, nrow, 1L))
base_split <- function(flat) {
    spectrum <- factor(rep(seq_along(flat$lengths), flat$lengths),
                       levels = seq_along(flat$lengths))
    base_pack(split(flat$mz, spectrum), split(flat$intensity, spectrum))
}

peaks <- pack_peaks(mz, intensity)
stopifnot(identical(peaks, base_pack(mz, intensity)))
compare("Packing: per-spectrum vectors to peak matrices",
        pack_peaks(mz, intensity), base_pack(mz, intensity),
        "Map(function(m, i) cbind(mz = m, intensity = i), mz, intensity)")

flat <- flatten_peaks(peaks)
stopifnot(identical(flat, base_flatten(peaks)))
compare("Flattening: peak matrices to flat columns and counts",
        flatten_peaks(peaks), base_flatten(peaks),
        c("list(mz = unlist(lapply(peaks, function(x) x[, 1]), use.names = FALSE),",
          "     intensity = unlist(lapply(peaks, function(x) x[, 2]), use.names = FALSE),",
          "     lengths = vapply(peaks, nrow, 1L))"))

back <- split_peaks(flat)
stopifnot(identical(back, base_split(flat)))
compare("Splitting: flat columns back to peak matrices",
        split_peaks(flat), base_split(flat),
        c("spectrum <- factor(rep(seq_along(flat$lengths), flat$lengths))",
          "Map(function(m, i) cbind(mz = m, intensity = i),",
          "    split(flat$mz, spectrum), split(flat$intensity, spectrum))"))

stopifnot(identical(back, peaks))
# The fourth shape: a peak table, one row per peak, as a database keeps it.
# Unnamed spectra are their positions.
base_table <- function(peaks) {
    spectrum <- rep.int(seq_along(peaks), vapply(peaks, nrow, 1L))
    data.frame(spectrum = spectrum, do.call(rbind, peaks))
}
table <- peak_table(peaks)
stopifnot(identical(table, base_table(peaks)))
compare("To a table: peak matrices to one row per peak",
        peak_table(peaks), base_table(peaks),
        c("spectrum <- rep.int(seq_along(peaks), vapply(peaks, nrow, 1L))",
          "data.frame(spectrum = spectrum, do.call(rbind, peaks))"))

# Back from a table whose rows came in any order, as from a database
# without ORDER BY: each spectrum's peaks put in m/z order again.
rows <- table[sample(nrow(table)), ]
base_back <- function(rows) {
    o <- order(rows$spectrum, rows$mz)
    base_pack(split(rows$mz[o], rows$spectrum[o]), split(rows$intensity[o], rows$spectrum[o]))
}
stopifnot(identical(unname(split_peaks(rows, sort_mz = TRUE)), peaks),
          identical(unname(base_back(rows)), peaks))
compare(sprintf("Back from a table in any row order, each spectrum sorted by m/z (%s)",
                if (Velkora:::use_collapse()) "ids grouped with collapse"
                else Velkora:::accelerator_missing("collapse")),
        split_peaks(rows, sort_mz = TRUE), base_back(rows),
        c("o <- order(rows$spectrum, rows$mz)",
          "Map(function(m, i) cbind(mz = m, intensity = i),",
          "    split(rows$mz[o], rows$spectrum[o]), split(rows$intensity[o], rows$spectrum[o]))"))

say("Every result above is identical to base R's; split_peaks(flatten_peaks(p))")
say("and split_peaks(peak_table(p)) give back p (named by position, when p has no")
say("names). The README's figures come from larger workloads (50,000 and")
say("1,000,000 spectra) in `make bench`, so the factors here differ from them.")
say("")
say("The packages that make split_peaks() faster, from velkora_accelerators():")
accelerators <- velkora_accelerators()
for (line in sprintf("  %-8s %s: %s", accelerators$package, accelerators$job,
                     ifelse(accelerators$used, paste("used, version", accelerators$installed),
                            accelerators$advice)))
    say(line)
