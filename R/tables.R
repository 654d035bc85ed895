#' Peaks as a table, one row per peak
#'
#' Turns a list of peak matrices into the long table that databases, files
#' and data frame code keep peaks in: one row per peak, with the spectrum it
#' belongs to, its m/z and its intensity. It is to a list of peak matrices
#' what [stack()] is to a list of vectors. [split_peaks()] takes the table
#' back.
#'
#' The `spectrum` column is a factor with one level per spectrum, in list
#' order, named by the names of `peaks`. Spectra without peaks have no
#' rows, but keep their levels, so `split_peaks(peak_table(p))` gives them
#' back. When the list has no names, the column holds the spectra's
#' positions as integers, which a database or a file keeps as numbers, so
#' that they come back in spectrum order; spectra without peaks are then
#' given back by `spectra = seq_along(p)`. A database or a file that stores
#' a factor as text keeps only the spectra that have rows, and sorts them as
#' text; a table's rows keep no order either. Read it back
#' with `split_peaks(table, spectra = ids, sort_mz = TRUE)`, `ids` being
#' the spectra in their order (see [split_peaks()] and the vignette, "Peaks
#' in a database"). Ids must be unique across tables put together: see
#' "Tables from several runs" in [split_peaks()].
#'
#' A list of MALDIquant's `MassPeaks` objects gives a fourth column, `snr`,
#' their signal-to-noise ratios, which [as_mass_peaks()] takes back with
#' the peaks (see "What travels with the peaks" there).
#'
#' Columns are taken by position, as in [flatten_peaks()]: a first matrix
#' with its columns named `"intensity"` and `"mz"`, in that order, or with
#' more than two columns, is warned about.
#'
#' @inheritParams concat_peaks
#' @returns A data frame with columns `spectrum` (a factor, or integer
#'   positions for a list without names), `mz` and `intensity` (doubles),
#'   and `snr` (doubles) for a list of `MassPeaks`, and one row per peak, spectra in list order and peaks in matrix order.
#' @seealso [stack()] and [rep()] with [unlist()], the base R ways;
#'   [split_peaks()], the way back; [flatten_peaks()], and [Velkora] for an
#'   overview.
#' @export
#' @examples
#' p <- pack_peaks(list(a = c(100, 200), b = NULL, c = 300),
#'                 list(c(1, 2), NULL, 3))
#' peaks <- peak_table(p)
#' peaks
#' levels(peaks$spectrum)
#' identical(split_peaks(peaks), split_peaks(flatten_peaks(p)))
peak_table <- function(peaks) {
    call <- sys.call()
    mass <- is_mass_objects(peaks)
    if (!mass)
        refuse_not_peaks(peaks, call)
    spectra <- names(peaks)
    if (anyNA(spectra))
        fail("the names of 'peaks' must not be NA, to be the levels of 'spectrum'",
             call, "velkora_error_ids")
    if (repeated <- anyDuplicated(spectra))
        fail(sprintf(paste("the names of 'peaks' must be unique, to be the levels of 'spectrum',",
                           "and \"%s\" repeats: for spectra of several runs, name them",
                           "with the run, as in paste(run, names(peaks))"), spectra[repeated]),
             call, "velkora_error_ids")
    flat <- if (mass) mass_flat(peaks, c("mz", "intensity", "snr"), call)
            else {
                warn_columns(peaks, call)
                # the routines are called here, not through flatten_peaks(),
                # so that what they refuse is refused in this function's name
                list(mz = routine(.Call(C_concat_peaks, peaks, 0L), call),
                     intensity = routine(.Call(C_concat_peaks, peaks, 1L), call),
                     lengths = routine(.Call(C_peak_lengths, peaks), call))
            }
    # the positions, repeated: the factor's codes, or for unnamed spectra
    # the ids themselves, numbers that databases and files keep as numbers
    # and sort as such, where text would sort "10" before "2"
    spectrum <- rep.int(seq_along(peaks), flat$lengths)
    if (!is.null(spectra))
        spectrum <- coded_factor(spectrum, spectra)
    flat$lengths <- NULL
    list2DF(c(list(spectrum = spectrum), flat))
}
