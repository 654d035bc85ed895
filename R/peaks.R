#' Pack m/z and intensity vectors into peak matrices
#'
#' Turns a list of m/z vectors and a list of intensity vectors, one element
#' per spectrum, into a list of two-column peak matrices, as
#' `Map(cbind, mz = mz, intensity = intensity)` does, only faster. Unlike
#' `cbind()`, it pads the shorter vector of a spectrum with `NA` instead of
#' recycling it, and always makes double matrices, where `cbind()` keeps
#' integers integer.
#'
#' Values are copied as they are: nothing is sorted or checked for order,
#' sign or finiteness. Vectors that are not double are converted as
#' [as.double()] converts them: integers and logicals to their values (their
#' `NA` to `NA`), character strings that do not read as numbers to `NA` with
#' R's warning, and factors to their integer codes, not their labels. Such a
#' conversion makes a temporary double copy of each vector, so integer
#' input costs more than double input: on a few long spectra with integer
#' intensities, as profile spectra often have them, `pack_peaks()` takes
#' about as long as `cbind()`, which converts as it copies. A `bit64::integer64` vector, whose
#' bits are no doubles, is refused: convert it with `as.double()`.
#'
#' A list of MALDIquant's `MassPeaks` or `MassSpectrum` objects, given as
#' `mz` alone, is read from their slots: `pack_peaks(spectra)` is
#' `pack_peaks(lapply(spectra, MALDIquant::mass), lapply(spectra,
#' MALDIquant::intensity))`, only faster, named by `names(spectra)`;
#' [as_mass_peaks()] is the way back.
#'
#' Spectra are paired by position: the first m/z vector with the first
#' intensity vector, and so on. When both lists are named and their names
#' differ, `pack_peaks()` warns.
#'
#' What is kept: the values, as doubles (integers and logicals become
#' doubles, their `NA` `NA_real_`), and the names of the list. What is
#' dropped: every other attribute of the lists and of the vectors (the
#' vectors' names, a class such as `Date`, which is read as its numbers).
#' A spectrum whose two elements are `NULL` or empty is a 0 x 2 matrix.
#'
#' @param mz,intensity Lists with one numeric vector per spectrum (elements
#'   may be `NULL`); the two lists must be of the same length, while the two
#'   vectors of a spectrum may differ in length. Either list may be `NULL`,
#'   in which case its column is filled with `NA`. A data frame is refused
#'   (pass its columns split by spectrum instead, or see [split_peaks()]),
#'   and so is a list of matrices, such as `pack_peaks()` returns: take
#'   those apart with [flatten_peaks()] or [concat_peaks()]. Only the first
#'   element that is not empty is looked at for that, so that the check
#'   costs nothing on long lists. `mz` may also
#'   be a list of MALDIquant objects, with `intensity` left out.
#' @returns A list of double matrices with columns `"mz"` and `"intensity"`
#'   and one row per peak, named by `names(mz)` (or by `names(intensity)`
#'   when `mz` is `NULL`), as [Map()] names its result. Where the two vectors
#'   of a spectrum differ in length, the shorter column is padded with `NA`;
#'   a spectrum with neither is a 0 x 2 matrix.
#' @seealso [Map()] with [cbind()], the base R way; [flatten_peaks()] for
#'   the way on to flat columns, [split_peaks()] to pack flat columns
#'   directly, and [Velkora] for an overview.
#' @export
#' @examples
#' p <- pack_peaks(list(a = c(100.1, 200.2, 300.3), b = 50), list(c(5, 6), 1))
#' p
#' pack_peaks(intensity = list(1:3))
pack_peaks <- function(mz = NULL, intensity = NULL) {
    if (is.null(intensity) && is_mass_objects(mz)) {
        columns <- mass_columns(mz)
        mz <- columns$mz
        intensity <- columns$intensity
    }
    refuse_not_vectors(mz, "mz", "m/z")
    refuse_not_vectors(intensity, "intensity", "intensity")
    peaks <- routine(.Call(C_pack_peaks, mz, intensity))
    if (!is.null(names(mz)) && !is.null(names(intensity)) &&
        !identical(names(mz), names(intensity)))
        warn("'mz' and 'intensity' have different names; spectra are paired by position",
             sys.call(), "velkora_warning_names")
    names(peaks) <- names(if (is.null(mz)) intensity else mz)
    peaks
}

#' Number of peaks of each spectrum
#'
#' The number of rows of each element of a list of peak matrices, as
#' `vapply(peaks, NROW, 1L)` would give for matrices, without looking at
#' their data.
#'
#' Elements that are `NULL` or not matrices (anything whose `dim` does not
#' have two values) count 0: `peak_lengths(list(c(1, 2, 3)))` is 0, since a
#' plain vector holds no peaks in this shape. [flatten_peaks()] and
#' [concat_peaks()] refuse such elements instead, so use them when a
#' non-matrix should be an error.
#'
#' @param peaks A list of peak matrices, as made by [pack_peaks()]; `NULL`
#'   elements are allowed. A data frame is refused, and so is the list that
#'   [flatten_peaks()] returns, whose counts are its element `lengths`.
#' @returns An integer vector with the number of rows of each element of
#'   `peaks`, named by `names(peaks)` as [lengths()] names its result.
#' @seealso [lengths()] and [nrow()], the base R ways; [flatten_peaks()],
#'   which returns these counts beside the flat columns, and [Velkora] for
#'   an overview.
#' @export
#' @examples
#' peak_lengths(list(a = NULL, b = c(1, 2, 3), c = matrix(0, 4, 2)))
peak_lengths <- function(peaks) {
    if (is_mass_objects(peaks))
        return(mass_flat(peaks, character(), sys.call())$lengths)
    refuse_not_peaks(peaks)
    counts <- routine(.Call(C_peak_lengths, peaks))
    names(counts) <- names(peaks)
    counts
}

#' One column of all peak matrices, end to end
#'
#' Takes one column of every matrix of a list of peak matrices and puts them
#' end to end in one vector, as
#' `unlist(lapply(peaks, function(x) x[, 1]), use.names = FALSE)` would, only
#' faster.
#'
#' Columns are taken by position: `"mz"` is the first column of every
#' matrix and `"intensity"` the second, whatever the matrices' column names
#' say. A matrix with columns `c("intensity", "mz")` gives its intensities
#' for `"mz"`.
#'
#' Matrices of another type than double are converted as [as.double()]
#' converts them (factors to their codes).
#'
#' @param peaks A list of matrices (of any number of columns, of any type
#'   that converts to double) or `NULL`s. Any other element is an error. A
#'   data frame is refused.
#' @param column The column to take: `"mz"` (column 1), `"intensity"`
#'   (column 2), or a column number counted from 1.
#' @returns An unnamed double vector holding that column of every element of
#'   `peaks` in list order; its length is `sum(peak_lengths(peaks))`.
#' @seealso [unlist()], the base R way; [flatten_peaks()] for both columns
#'   and the counts at once, [peak_lengths()], and [Velkora] for an
#'   overview.
#' @export
#' @examples
#' p <- pack_peaks(list(c(100, 200), 300), list(c(1, 2), 3))
#' concat_peaks(p)
#' concat_peaks(p, "intensity")
#' concat_peaks(p, 2)
concat_peaks <- function(peaks, column = "mz") {
    index <- if (is.character(column)) match(column, c("mz", "intensity"))
             else if (is.numeric(column)) column
    if (length(index) != 1L || is.na(index) || index < 1 ||
        index > .Machine$integer.max || index != trunc(index))
        fail("'column' must be \"mz\", \"intensity\" or a single column number from 1",
             sys.call())
    if (is_mass_objects(peaks) && index <= 2)
        return(mass_flat(peaks, c("mz", "intensity")[index], sys.call())[[1L]])
    peaks <- as_peak_list(peaks)
    refuse_not_peaks(peaks)
    # a column asked for by name is where names the other way round mislead
    if (is.character(column))
        warn_columns(peaks, extra = FALSE)
    routine(.Call(C_concat_peaks, peaks, as.integer(index) - 1L))
}

#' Flatten peak matrices into columns and counts
#'
#' Takes the first column of every matrix as m/z and the second as
#' intensity, by position, whatever the column names say (see
#' [concat_peaks()]).
#'
#' What is kept: the values, as doubles, and the names of `peaks`, on
#' `lengths`. What is dropped: the matrices' row and column names and any
#' other attribute, and columns past the second (warned about). A `NULL`
#' element counts 0 peaks, so [split_peaks()] gives it back as a 0 x 2
#' matrix.
#'
#' @inheritParams concat_peaks
#' @returns A list of three vectors: `mz` and `intensity`, unnamed doubles
#'   holding all peaks of all spectra end to end, and `lengths`, the number
#'   of peaks of each spectrum, named by `names(peaks)`.
#' @seealso [unlist()] and [lengths()], the base R ways; [split_peaks()],
#'   the way back, which takes this list as it is; [Velkora] for an
#'   overview.
#' @export
#' @examples
#' p <- pack_peaks(list(a = c(100, 200), b = NULL, c = 300),
#'                 list(c(1, 2), NULL, 3))
#' f <- flatten_peaks(p)
#' f
#' split_peaks(f)
flatten_peaks <- function(peaks) {
    if (is_mass_objects(peaks))
        return(mass_flat(peaks, c("mz", "intensity"), sys.call()))
    refuse_not_peaks(peaks)
    warn_columns(peaks)
    lengths <- routine(.Call(C_peak_lengths, peaks))
    names(lengths) <- names(peaks)
    list(mz = routine(.Call(C_concat_peaks, peaks, 0L)),
         intensity = routine(.Call(C_concat_peaks, peaks, 1L)),
         lengths = lengths)
}
