#' Velkora: fast conversion of mass spectrometry peak data
#'
#' Peak data of mass spectra are kept in R in three shapes: parallel lists of
#' m/z and intensity vectors, a list of two-column peak matrices (columns
#' `"mz"` and `"intensity"`), and flat columns of all peaks end to end with
#' the number of peaks of each spectrum. [pack_peaks()] turns the first shape
#' into the second; [flatten_peaks()] (built on [concat_peaks()] and
#' [peak_lengths()]) turns the second into the third, and [split_peaks()]
#' turns it back.
#'
#' @keywords internal
#' @useDynLib Velkora, .registration = TRUE
"_PACKAGE"
