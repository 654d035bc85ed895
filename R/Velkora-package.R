#' Velkora: fast conversion of mass spectrometry peak data
#'
#' R code keeps the peak data of mass spectra in one of three shapes:
#'
#' * **per-spectrum vectors**: a list of m/z vectors and a list of intensity
#'   vectors, one element per spectrum;
#' * **peak matrices**: a list of two-column double matrices, one row per
#'   peak, with columns `"mz"` and `"intensity"`;
#' * **flat columns**: all m/z values and all intensities end to end, with
#'   the number of peaks of each spectrum.
#'
#' [pack_peaks()] turns the first shape into the second. [flatten_peaks()]
#' turns the second into the third, and is built on [concat_peaks()] (one
#' column) and [peak_lengths()] (the counts). [split_peaks()] turns flat
#' columns back into peak matrices. Names of the spectra are kept through
#' every step, so `split_peaks(flatten_peaks(p))` is identical to `p`.
#'
#' The conversions run in compiled code, allocate little more than their
#' results and stop soon after a user interrupt. `vignette("Velkora")` walks
#' through them on real spectra.
#'
#' @seealso `vignette("Velkora")`, and the help of each function:
#'   [pack_peaks()], [flatten_peaks()], [split_peaks()], [concat_peaks()],
#'   [peak_lengths()].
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
