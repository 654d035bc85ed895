# How long R takes to stop a long call after SIGINT, and how much of that
# is R's collector, which no interrupt can break into. A child process
# sends the signal; run from the project root with
#   R_LIBS=.lib:.lib-cran Rscript bench/interrupt.R
library(Velkora)

interrupt_later <- function(after) {
    stamp <- tempfile()
    system(sprintf("sh -c 'sleep %s; date +%%s.%%N >%s; kill -INT %d' &",
                   after, stamp, Sys.getpid()))
    stamp
}
# seconds from the signal to R handling it (NA if the call ended first),
# and the seconds R spent collecting garbage during the call
stop_time <- function(expr, after) {
    finished <- FALSE
    gc_before <- gc.time()[1]
    stamp <- interrupt_later(after)
    at <- tryCatch({ force(expr); finished <- TRUE; Sys.sleep(30) },
                   interrupt = function(c) as.numeric(Sys.time()))
    c(seconds_to_stop = if (finished) NA else at - as.numeric(readLines(stamp)),
      gc_seconds = gc.time()[1] - gc_before)
}

set.seed(1)
# the benchmarks' many small workload: 1,000,000 spectra of 0-20 peaks
k <- sample(0:20, 1e6, replace = TRUE)
spectrum <- factor(rep.int(seq_along(k), k), levels = seq_along(k))
mz <- unname(split(runif(sum(k)), spectrum))
intensity <- unname(split(rexp(sum(k)), spectrum))
rm(spectrum)
flat <- flatten_peaks(pack_peaks(mz, intensity))
cat(sprintf("uninterrupted: pack_peaks %.2f s, split_peaks %.2f s\n",
            system.time(pack_peaks(mz, intensity))[[3]], system.time(split_peaks(flat))[[3]]))
runs <- do.call(rbind, lapply(rep(c(0.2, 0.5, 0.8), each = 3), function(after) rbind(
    data.frame(call = "pack_peaks", after = after, t(stop_time(pack_peaks(mz, intensity), after))),
    data.frame(call = "split_peaks", after = after, t(stop_time(split_peaks(flat), after))))))
print(runs, digits = 3)
print(aggregate(seconds_to_stop ~ call, runs, function(x) c(median = median(x), max = max(x))),
      digits = 3)

# 20 million spectra of 0-6 peaks, interrupted at several points of the call
rm(mz, intensity, flat)
big <- lapply(seq_len(2e7) %% 7L, function(k) as.double(seq_len(k)))
print(sapply(c(2, 8, 16, 24), function(after) stop_time(pack_peaks(big, big), after)), digits = 3)
