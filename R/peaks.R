#' Pack m/z and intensity vectors into peak matrices
#'
#' Turns a list of m/z vectors and a list of intensity vectors, one element
#' per spectrum, into a list of two-column peak matrices.
#'
#' @param mz,intensity Lists of numeric vectors of equal length, one element
#'   per spectrum; elements may be `NULL`. Either list may be `NULL`, in which
#'   case its column is filled with `NA`. Non-double values are converted
#'   with [as.double()].
#' @returns An unnamed list of double matrices with columns `"mz"` and
#'   `"intensity"` and one row per peak. Where the two vectors of a spectrum
#'   differ in length, the shorter column is padded with `NA`.
#' @seealso [flatten_peaks()] for the way back to flat columns.
#' @export
#' @examples
#' p <- pack_peaks(list(c(100.1, 200.2, 300.3), 50), list(c(5, 6), 1))
#' p[[1]]
#' pack_peaks(intensity = list(1:3))
pack_peaks <- function(mz = NULL, intensity = NULL) {
    .Call(C_pack_peaks, mz, intensity)
}

#' Number of peaks of each spectrum
#'
#' @param peaks A list of peak matrices; `NULL` elements are allowed.
#' @returns An integer vector with the number of rows of each element of
#'   `peaks`; elements that are `NULL` or not matrices count 0.
#' @export
#' @examples
#' peak_lengths(list(NULL, c(1, 2, 3), matrix(0, 4, 2)))
peak_lengths <- function(peaks) {
    .Call(C_peak_lengths, peaks)
}

#' One column of all peak matrices, end to end
#'
#' @param peaks A list of matrices (of any number of columns, of any type
#'   that converts to double) or `NULL`s.
#' @param column The column to take: `"mz"`, `"intensity"`, or a column
#'   number counted from 1 (1 is m/z, 2 intensity).
#' @returns A double vector holding that column of every element of `peaks`
#'   in list order; its length is `sum(peak_lengths(peaks))`.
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
        stop("'column' must be \"mz\", \"intensity\" or a single column ",
             "number from 1")
    .Call(C_concat_peaks, peaks, as.integer(index) - 1L)
}

#' Flatten peak matrices into columns and counts
#'
#' @inheritParams peak_lengths
#' @returns A list with the double vectors `mz` and `intensity`, all peaks of
#'   all spectra end to end, and the integer vector `lengths`, the number of
#'   peaks of each spectrum.
#' @seealso [split_peaks()], the way back.
#' @export
#' @examples
#' p <- pack_peaks(list(c(100, 200), NULL, 300), list(c(1, 2), NULL, 3))
#' f <- flatten_peaks(p)
#' f
#' identical(split_peaks(f$mz, f$intensity, f$lengths), p)
flatten_peaks <- function(peaks) {
    list(mz = .Call(C_concat_peaks, peaks, 0L),
         intensity = .Call(C_concat_peaks, peaks, 1L),
         lengths = .Call(C_peak_lengths, peaks))
}

#' Split flat columns into peak matrices
#'
#' The inverse of [flatten_peaks()].
#'
#' @param mz,intensity Numeric vectors holding the peaks of all spectra end
#'   to end; either may be `NULL`, in which case its column is filled with
#'   `NA`.
#' @param lengths Non-negative whole numbers, the number of peaks of each
#'   spectrum; they must add up to the length of `mz` and of `intensity`.
#' @returns A list of peak matrices as made by [pack_peaks()], one for each
#'   element of `lengths`; a spectrum without peaks is a 0 x 2 matrix.
#' @export
#' @examples
#' split_peaks(c(100, 200, 300), c(1, 2, 3), c(2, 0, 1))
split_peaks <- function(mz = NULL, intensity = NULL, lengths) {
    if (!is.numeric(lengths) || anyNA(lengths) || any(lengths < 0) ||
        any(lengths != trunc(lengths)))
        stop("'lengths' must be non-negative whole numbers without NA")
    total <- sum(lengths)
    given <- c(mz = length(mz), intensity = length(intensity))
    given <- given[c(!is.null(mz), !is.null(intensity)) & given != total]
    if (length(given))
        stop(sprintf("sum of 'lengths' (%.0f) differs from the length of '%s' (%.0f)",
                     total, names(given)[1L], given[[1L]]))
    # A factor made by hand lets split() skip sorting out its levels.
    spectrum <- rep.int(seq_along(lengths), lengths)
    attributes(spectrum) <- list(levels = as.character(seq_along(lengths)),
                                 class = "factor")
    .Call(C_pack_peaks,
          if (!is.null(mz)) split(mz, spectrum),
          if (!is.null(intensity)) split(intensity, spectrum))
}
