#' Velkora: fast conversion of mass spectrometry peak data
#'
#' Converts the peak data of mass spectra between the four shapes in which
#' R code keeps it, in compiled code and, on many spectra, several times
#' faster than the base R idioms for the same jobs.
#'
#' @details
#' The four shapes are:
#'
#' * **per-spectrum vectors**: a list of m/z vectors and a list of intensity
#'   vectors, one element per spectrum;
#' * **peak matrices**: a list of two-column double matrices, one row per
#'   peak, with columns `"mz"` and `"intensity"`;
#' * **flat columns**: all m/z values and all intensities end to end, with
#'   the number of peaks of each spectrum;
#' * **peak tables**: a data frame with one row per peak, its spectrum, m/z
#'   and intensity, as databases and files keep peaks.
#'
#' [pack_peaks()] turns the first shape into the second. [flatten_peaks()]
#' turns the second into the third, and is built on [concat_peaks()] (one
#' column) and [peak_lengths()] (the counts); [peak_table()] turns it into
#' the fourth. [split_peaks()] turns flat columns or a table back into peak
#' matrices; for a table read from a database or a file, its `spectra` and
#' `sort_mz` arguments give back the spectra and the m/z order that the
#' rows do not keep. Names of the spectra are kept through every step, so
#' `split_peaks(flatten_peaks(p))` is identical to `p`. [read_peaks()] reads
#' a table too large to hold at once in pieces, each spectrum once and
#' whole.
#'
#' MALDIquant's `MassPeaks` and `MassSpectrum` objects go into
#' [pack_peaks()], [peak_table()] and the others as they are, and
#' [as_mass_peaks()] makes `MassPeaks` of peak matrices or of a peak table,
#' with their signal-to-noise ratios and metadata, which [spectra_table()]
#' keeps beside the table.
#'
#' The conversions run in compiled code and allocate little more than their
#' results. `vignette("Velkora")` walks through them on real spectra. No
#' other package is needed; two suggested ones, collapse and vctrs, make
#' [split_peaks()] faster, and [velkora_accelerators()] tells whether they
#' are used and what to install where they are not.
#'
#' Every error and warning that the functions raise has a class of its kind
#' (ids not among `spectra`, m/z out of order, ...), listed in
#' [velkora-conditions], so that code built on the package can catch or
#' muffle it without matching its text.
#'
#' @section Interrupts:
#' Each conversion looks for a user interrupt (Ctrl-C) every 1,024 spectra,
#' so a call on millions of spectra stops within milliseconds, unless R's
#' garbage collector is running: R takes the interrupt only once a
#' collection has ended, and a full collection of a heap of tens of
#' millions of objects takes seconds. On a heap of 90 million objects (15
#' million packed spectra of 0 to 3 peaks and the vectors they were packed
#' from) one full collection took 10 s on the machine the package's
#' benchmarks ran on, so an interrupt of a call that builds such a heap can
#' take that long to be seen.
#'
#' @seealso `vignette("Velkora")`, and the help of each function:
#'   [pack_peaks()], [flatten_peaks()], [split_peaks()], [concat_peaks()],
#'   [peak_lengths()], [peak_table()], [read_peaks()], [as_mass_peaks()],
#'   [spectra_table()]; [velkora-conditions]
#'   for the classes of their errors and warnings; [velkora_accelerators()].
#' @examples
#' # two spectra as per-spectrum vectors
#' mz <- list(s1 = c(100.1, 200.2, 300.3), s2 = c(150, 250))
#' intensity <- list(s1 = c(5, 6, 7), s2 = c(1, 2))
#'
#' p <- pack_peaks(mz, intensity)   # peak matrices
#' p$s1
#'
#' f <- flatten_peaks(p)            # flat columns and counts
#' f
#'
#' identical(split_peaks(f), p)     # and back
#' @useDynLib Velkora, .registration = TRUE
"_PACKAGE"
