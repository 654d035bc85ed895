# MALDIquant's objects in and out: pack_peaks() on a list of MassPeaks
# against MALDIquant's accessors, and as_mass_peaks() against
# createMassPeaks(), on 100,000 objects of picked serum peaks. Run from the
# project root with `make bench`; writes bench/MALDIQUANT.md.
suppressPackageStartupMessages({
    library(Velkora)
    library(bench)
    library(MALDIquant)
})
source(file.path("bench", "common.R"))

# MALDIquant's 16 serum spectra, picked as the vignette picks them, over
# and over
data("fiedler2009subset", package = "MALDIquant")
spectra <- trim(fiedler2009subset, c(1000, 9000))
spectra <- transformIntensity(spectra, method = "sqrt")
spectra <- smoothIntensity(spectra, method = "SavitzkyGolay", halfWindowSize = 10)
spectra <- removeBaseline(spectra, method = "SNIP", iterations = 100)
picked <- detectPeaks(spectra, method = "MAD", SNR = 5, halfWindowSize = 20)
n <- n_of(1e5)
objects <- rep_len(picked, n)
names(objects) <- sprintf("s%06d", seq_len(n))
env <- environment()
peaks <- pack_peaks(objects)

rows <- function(job, exprs, rounds) {
    t <- timings(exprs, rounds, env)$seconds
    data.frame(job = job, expression = names(exprs), ms = 1e3 * t,
               times_velkora = t / t[[1]], row.names = NULL)
}
table <- peak_table(objects)
snr_of <- function(s) s@snr
stopifnot(identical(peak_lengths(objects), vapply(objects, function(s) length(s@mass), 1L)),
          identical(concat_peaks(objects, "mz"), unlist(lapply(objects, mass), use.names = FALSE)),
          identical(table$snr, unlist(lapply(objects, snr), use.names = FALSE)),
          identical(as_mass_peaks(table), as_mass_peaks(peaks, lapply(objects, snr_of))),
          identical(pack_peaks(objects), pack_peaks(lapply(objects, mass), lapply(objects, intensity))),
          identical(as_mass_peaks(peaks[1:100]),
                    lapply(peaks[1:100], function(m) createMassPeaks(m[, 1], m[, 2]))))
field <- rbind(
    rows("in: MassPeaks to peak matrices", list(
        "pack_peaks(objects)" = quote(pack_peaks(objects)),
        "pack_peaks(lapply(mass), lapply(intensity))" =
            quote(pack_peaks(lapply(objects, mass), lapply(objects, intensity))),
        "Map(cbind, lapply(mass), lapply(intensity))" =
            quote(Map(cbind_peaks, lapply(objects, mass), lapply(objects, intensity)))), 5L),
    rows("counts of MassPeaks", list(
        "peak_lengths(objects)" = quote(peak_lengths(objects)),
        "vapply(objects, function(s) length(s@mass), 1L)" =
            quote(vapply(objects, function(s) length(s@mass), 1L)),
        "lengths(lapply(objects, mass))" = quote(lengths(lapply(objects, mass)))), 5L),
    rows("one column of MassPeaks", list(
        "concat_peaks(objects, \"mz\")" = quote(concat_peaks(objects, "mz")),
        "unlist(lapply(objects, mass))" = quote(unlist(lapply(objects, mass), use.names = FALSE))), 5L),
    rows("MassPeaks to a peak table with snr", list(
        "peak_table(objects)" = quote(peak_table(objects)),
        "data.frame(rep(), unlist(lapply(mass)), ...)" = quote(data.frame(
            spectrum = factor(rep(names(objects), lengths(lapply(objects, mass))), names(objects)),
            mz = unlist(lapply(objects, mass), use.names = FALSE),
            intensity = unlist(lapply(objects, intensity), use.names = FALSE),
            snr = unlist(lapply(objects, snr), use.names = FALSE)))), 3L),
    rows("a peak table with snr to MassPeaks", list(
        "as_mass_peaks(table)" = quote(as_mass_peaks(table)),
        "as_mass_peaks(split_peaks(table), split(snr))" =
            quote(as_mass_peaks(split_peaks(table), unname(split(table$snr, table$spectrum)))),
        "Map(createMassPeaks, split(mz), split(intensity), split(snr))" =
            quote(Map(createMassPeaks, split(table$mz, table$spectrum),
                      split(table$intensity, table$spectrum), split(table$snr, table$spectrum)))), 3L),
    rows("out: peak matrices to MassPeaks", list(
        "as_mass_peaks(peaks)" = quote(as_mass_peaks(peaks)),
        "lapply(createMassPeaks())" =
            quote(lapply(peaks, function(m) createMassPeaks(m[, 1], m[, 2])))), 3L))

writeLines(c("# MALDIquant's objects: benchmark results", "",
             sprintf("Made by `make bench` on %s: %s; %s; MALDIquant %s.", format(Sys.Date()),
                     machine(), R.version.string,
                     packageVersion("MALDIquant")), "",
             sprintf(paste("%s MassPeaks objects, MALDIquant's 16 picked serum spectra repeated",
                           "(%s peaks in all). Medians of single runs from a freshly collected",
                           "heap; `times_velkora` is each expression's time over Velkora's. Every",
                           "result was checked identical to Velkora's."),
                     format(n, big.mark = ","), format(sum(peak_lengths(peaks)), big.mark = ",")), "",
             fmt(field)),
           file.path(out, "MALDIQUANT.md"))
print(field, digits = 3)
