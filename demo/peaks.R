## Pack, flatten and split 20,000 synthetic spectra, timing each step beside
## the base R way of doing the same.
library(Velkora)

set.seed(2026)
n <- 20000L
npeaks <- sample(50:500, n, replace = TRUE)
mz <- lapply(npeaks, function(k) sort(runif(k, 100, 2000)))
intensity <- lapply(npeaks, function(k) rexp(k, 1e-4))
cat(sprintf("%d spectra, %s peaks (%d to %d a spectrum)\n\n", n,
            format(sum(npeaks), big.mark = ","), min(npeaks), max(npeaks)))

# Median of five runs: the first runs of anything that allocates this much
# also pay for growing R's heap.
seconds <- function(expr) {
    expr <- substitute(expr)
    env <- parent.frame()
    median(vapply(1:5, function(i) system.time(eval(expr, env))[["elapsed"]], 0))
}
size <- function(x) format(object.size(x), units = "MB", digits = 3)
report <- function(step, ours, base, result) {
    cat(sprintf("%-8s Velkora %6.3f s   base R %6.3f s   %5.1fx   result %s\n",
                step, ours, base, base / max(ours, 1e-3), size(result)))
}

t_ours <- seconds(peaks <- pack_peaks(mz, intensity))
t_base <- seconds(base_peaks <- Map(function(m, i) cbind(mz = m, intensity = i),
                                    mz, intensity))
stopifnot(identical(peaks, unname(base_peaks)))
report("pack", t_ours, t_base, peaks)

t_ours <- seconds(flat <- flatten_peaks(peaks))
t_base <- seconds(base_flat <- list(
    mz = unlist(lapply(peaks, function(x) x[, 1]), use.names = FALSE),
    intensity = unlist(lapply(peaks, function(x) x[, 2]), use.names = FALSE),
    lengths = vapply(peaks, nrow, 1L)))
stopifnot(identical(flat, base_flat))
report("flatten", t_ours, t_base, flat)

t_ours <- seconds(back <- split_peaks(flat$mz, flat$intensity, flat$lengths))
t_base <- seconds({
    spectrum <- rep(seq_along(flat$lengths), flat$lengths)
    base_back <- Map(function(m, i) cbind(mz = m, intensity = i),
                     split(flat$mz, spectrum), split(flat$intensity, spectrum))
})
stopifnot(identical(back, unname(base_back)))
report("split", t_ours, t_base, back)

stopifnot(identical(back, peaks))
cat("\nround trip: split_peaks(flatten_peaks(p)) is identical to p\n")
