#' Pack m/z and intensity vectors into peak matrices
#'
#' Turns a list of m/z vectors and a list of intensity vectors, one element
#' per spectrum, into a list of two-column peak matrices, the way
#' `Map(cbind, mz = mz, intensity = intensity)` would, only faster.
#'
#' Values are copied as they are: nothing is sorted or checked for order,
#' sign or finiteness. Vectors that are not double are converted as
#' [as.double()] converts them: integers and logicals to their values (their
#' `NA` to `NA`), character strings that are no numbers to `NA` with R's
#' warning, and factors to their integer codes, not their labels.
#'
#' @param mz,intensity Lists of numeric vectors of equal length, one element
#'   per spectrum; elements may be `NULL`. Either list may be `NULL`, in which
#'   case its column is filled with `NA`. A data frame is refused: pass its
#'   columns split by spectrum instead.
#' @returns A list of double matrices with columns `"mz"` and `"intensity"`
#'   and one row per peak, named by `names(mz)` (or by `names(intensity)`
#'   when `mz` is `NULL`), as [Map()] names its result. Where the two vectors
#'   of a spectrum differ in length, the shorter column is padded with `NA`;
#'   a spectrum with neither is a 0 x 2 matrix.
#' @seealso [flatten_peaks()] for the way on to flat columns,
#'   [split_peaks()] to pack flat columns directly, and [Velkora] for an
#'   overview.
#' @export
#' @examples
#' p <- pack_peaks(list(a = c(100.1, 200.2, 300.3), b = 50), list(c(5, 6), 1))
#' p
#' pack_peaks(intensity = list(1:3))
pack_peaks <- function(mz = NULL, intensity = NULL) {
    refuse_data_frame(mz, "mz", "a list of m/z vectors, one per spectrum")
    refuse_data_frame(intensity, "intensity",
                      "a list of intensity vectors, one per spectrum")
    peaks <- .Call(C_pack_peaks, mz, intensity)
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
#'   elements are allowed. A data frame is refused.
#' @returns An integer vector with the number of rows of each element of
#'   `peaks`, named by `names(peaks)` as [lengths()] names its result.
#' @seealso [flatten_peaks()], which returns these counts beside the flat
#'   columns, and [Velkora] for an overview.
#' @export
#' @examples
#' peak_lengths(list(a = NULL, b = c(1, 2, 3), c = matrix(0, 4, 2)))
peak_lengths <- function(peaks) {
    refuse_data_frame(peaks, "peaks", "a list of peak matrices")
    counts <- .Call(C_peak_lengths, peaks)
    names(counts) <- names(peaks)
    counts
}

#' One column of all peak matrices, end to end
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
#' @seealso [flatten_peaks()] for both columns and the counts at once,
#'   [peak_lengths()], and [Velkora] for an overview.
#' @export
#' @examples
#' p <- pack_peaks(list(c(100, 200), 300), list(c(1, 2), 3))
#' concat_peaks(p)
#' concat_peaks(p, "intensity")
#' concat_peaks(p, 2)
concat_peaks <- function(peaks, column = "mz") {
    refuse_data_frame(peaks, "peaks", "a list of peak matrices")
    index <- if (is.character(column)) match(column, c("mz", "intensity"))
             else if (is.numeric(column)) column
    if (length(index) != 1L || is.na(index) || index < 1 ||
        index > .Machine$integer.max || index != trunc(index))
        stop("'column' must be \"mz\", \"intensity\" or a single column ",
             "number from 1")
    .Call(C_concat_peaks, peaks, as.integer(index) - 1L)
}

#' Flatten peak matrices into columns and counts
#'
#' Takes the first column of every matrix as m/z and the second as
#' intensity, by position, whatever the column names say (see
#' [concat_peaks()]).
#'
#' @inheritParams concat_peaks
#' @returns A list of three vectors: `mz` and `intensity`, unnamed doubles
#'   holding all peaks of all spectra end to end, and `lengths`, the number
#'   of peaks of each spectrum, named by `names(peaks)`.
#' @seealso [split_peaks()], the way back, which takes this list as it is;
#'   [Velkora] for an overview.
#' @export
#' @examples
#' p <- pack_peaks(list(a = c(100, 200), b = NULL, c = 300),
#'                 list(c(1, 2), NULL, 3))
#' f <- flatten_peaks(p)
#' f
#' split_peaks(f)
flatten_peaks <- function(peaks) {
    refuse_data_frame(peaks, "peaks", "a list of peak matrices")
    list(mz = .Call(C_concat_peaks, peaks, 0L),
         intensity = .Call(C_concat_peaks, peaks, 1L),
         lengths = peak_lengths(peaks))
}

#' Split flat columns into peak matrices
#'
#' The inverse of [flatten_peaks()]: `split_peaks(flatten_peaks(p))` is
#' identical to `p` for any list of peak matrices made by [pack_peaks()],
#' except that `NULL` elements come back as 0 x 2 matrices.
#'
#' When the vctrs package (0.6.0 or later) is installed, the columns are cut
#' into spectra with `vctrs::vec_chop()`, which is several times faster than
#' base R's [split()]; otherwise `split()` is used. Both give identical
#' results. Setting `options(Velkora.use_vctrs = FALSE)` keeps to `split()`.
#'
#' @param mz,intensity Numeric vectors holding the peaks of all spectra end
#'   to end; either may be `NULL`, in which case its column is filled with
#'   `NA`. Values are converted as in [pack_peaks()]. Instead of the three
#'   arguments, `mz` may be the list that [flatten_peaks()] returns.
#' @param lengths Non-negative whole numbers, the number of peaks of each
#'   spectrum; they must add up to the length of `mz` and of `intensity`.
#' @returns A list of peak matrices as made by [pack_peaks()], one for each
#'   element of `lengths` and named by `names(lengths)`; a spectrum without
#'   peaks is a 0 x 2 matrix.
#' @seealso [flatten_peaks()], [pack_peaks()], and [Velkora] for an
#'   overview.
#' @export
#' @examples
#' split_peaks(c(100, 200, 300), c(1, 2, 3), c(a = 2, b = 0, c = 1))
#'
#' p <- pack_peaks(list(s1 = c(100, 200), s2 = 300), list(c(1, 2), 3))
#' identical(split_peaks(flatten_peaks(p)), p)
split_peaks <- function(mz = NULL, intensity = NULL, lengths) {
    if (missing(lengths) && missing(intensity) && is_flat_peaks(mz)) {
        intensity <- mz$intensity
        lengths <- mz$lengths
        mz <- mz$mz
    }
    refuse_data_frame(mz, "mz", "a numeric vector")
    refuse_data_frame(intensity, "intensity", "a numeric vector")
    if (!is.numeric(lengths) || anyNA(lengths) || any(lengths < 0) ||
        any(lengths != trunc(lengths)))
        stop("'lengths' must be non-negative whole numbers without NA")
    total <- sum(lengths)
    given <- c(mz = length(mz), intensity = length(intensity))
    given <- given[c(!is.null(mz), !is.null(intensity)) & given != total]
    if (length(given))
        stop(sprintf("sum of 'lengths' (%.0f) differs from the length of '%s' (%.0f)",
                     total, names(given)[1L], given[[1L]]))
    chop <- column_chopper(lengths, mz, intensity)
    peaks <- .Call(C_pack_peaks, chop(mz), chop(intensity))
    names(peaks) <- names(lengths)
    peaks
}

# What flatten_peaks() returns, to be taken by split_peaks() in one piece.
is_flat_peaks <- function(x) {
    is.list(x) && !is.object(x) &&
        all(c("mz", "intensity", "lengths") %in% names(x))
}

# A function that cuts a flat column into one vector per spectrum, NULL
# staying NULL. vctrs cuts without building a grouping factor, and so only
# gets plain vectors: split() treats a matrix or a classed vector by its own
# rules, which vec_chop() does not share.
column_chopper <- function(lengths, mz, intensity) {
    plain <- function(x) is.null(x) || (is.atomic(x) && !is.object(x) && is.null(dim(x)))
    if (use_vctrs() && plain(mz) && plain(intensity) &&
        max(0, lengths) <= .Machine$integer.max) {
        sizes <- as.integer(lengths)
        return(function(x) if (!is.null(x)) vctrs::vec_chop(x, sizes = sizes))
    }
    # A factor made by hand lets split() skip sorting out its levels.
    spectrum <- rep.int(seq_along(lengths), lengths)
    attributes(spectrum) <- list(levels = as.character(seq_along(lengths)),
                                 class = "factor")
    function(x) if (!is.null(x)) split(x, spectrum)
}

# Whether vec_chop() with 'sizes' is there, looked up once per session.
use_vctrs <- function() {
    if (!isTRUE(getOption("Velkora.use_vctrs", TRUE)))
        return(FALSE)
    if (is.null(cache$vctrs))
        cache$vctrs <- requireNamespace("vctrs", quietly = TRUE) &&
            package_version(getNamespaceVersion("vctrs")) >= "0.6.0"
    cache$vctrs
}
cache <- new.env(parent = emptyenv())

# A data frame is a list, so the routines would take its columns for
# spectra; it is refused in the caller's name.
refuse_data_frame <- function(x, arg, instead) {
    if (is.data.frame(x))
        stop(simpleError(sprintf("'%s' must be %s, not a data frame", arg, instead),
                         sys.call(-1L)))
}
