#' Pack m/z and intensity vectors into peak matrices
#'
#' Turns a list of m/z vectors and a list of intensity vectors, one element
#' per spectrum, into a list of two-column peak matrices, the way
#' `Map(cbind, mz = mz, intensity = intensity)` would, only faster.
#'
#' Values are copied as they are: nothing is sorted or checked for order,
#' sign or finiteness. Vectors that are not double are converted as
#' [as.double()] converts them: integers and logicals to their values (their
#' `NA` to `NA`), character strings that do not read as numbers to `NA` with
#' R's warning, and factors to their integer codes, not their labels.
#'
#' Spectra are paired by position: the first m/z vector with the first
#' intensity vector, and so on. When both lists are named and their names
#' differ, `pack_peaks()` warns.
#'
#' @param mz,intensity Lists with one numeric vector per spectrum (elements
#'   may be `NULL`); the two lists must be of the same length, while the two
#'   vectors of a spectrum may differ in length. Either list may be `NULL`,
#'   in which case its column is filled with `NA`. A data frame is refused
#'   (pass its columns split by spectrum instead), and so is a list of
#'   matrices, such as `pack_peaks()` returns: take those apart with
#'   [flatten_peaks()] or [concat_peaks()].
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
    refuse_data_frame(mz, "mz", "a list of m/z vectors, one per spectrum")
    refuse_data_frame(intensity, "intensity",
                      "a list of intensity vectors, one per spectrum")
    refuse_matrices(mz, "mz")
    refuse_matrices(intensity, "intensity")
    if (!is.null(names(mz)) && !is.null(names(intensity)) &&
        !identical(names(mz), names(intensity)))
        warning("'mz' and 'intensity' have different names; ",
                "spectra are paired by position")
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
    refuse_data_frame(peaks, "peaks", "a list of peak matrices")
    # its three vectors would count 0 each
    if (is_flat_peaks(peaks))
        stop(simpleError(paste("'peaks' is the list that flatten_peaks() returns,",
                               "not a list of peak matrices: its counts are in $lengths"),
                         sys.call()))
    counts <- .Call(C_peak_lengths, peaks)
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
    refuse_data_frame(peaks, "peaks", "a list of peak matrices")
    list(mz = .Call(C_concat_peaks, peaks, 0L),
         intensity = .Call(C_concat_peaks, peaks, 1L),
         lengths = peak_lengths(peaks))
}

#' Split flat columns into peak matrices
#'
#' The inverse of [flatten_peaks()] and of [peak_table()]:
#' `split_peaks(flatten_peaks(p))` and `split_peaks(peak_table(p))` are
#' identical to `p` for any list of peak matrices made by [pack_peaks()],
#' except that `NULL` elements come back as 0 x 2 matrices.
#'
#' The spectra are given either by `lengths`, the number of peaks of each
#' spectrum with the peaks in spectrum order, or by `by`, the spectrum of
#' each peak, in any order. With `by`, the rules are those of
#' `split(x, f = by)`: there is one spectrum for each level of
#' `factor(by)` (a factor's own levels, unused ones included, give spectra
#' without peaks), in the order of the levels and named by them, and the
#' peaks of a spectrum keep their order. Ids that are already sorted, as
#' they usually are, are counted without sorting; others are put in order
#' with R's radix sort.
#'
#' When the vctrs package (0.6.0 or later) is installed, the columns are cut
#' into spectra with `vctrs::vec_chop()`, which is several times faster than
#' base R's [split()]; otherwise `split()` is used. Both give identical
#' results. Setting `options(Velkora.use_vctrs = FALSE)` keeps to `split()`.
#'
#' @param mz,intensity Numeric vectors holding the peaks of all spectra end
#'   to end; either may be `NULL`, in which case its column is filled with
#'   `NA`. Values are converted as in [pack_peaks()], each column once, so
#'   that R warns once about strings that are not numbers. Instead of the
#'   other arguments, `mz` may be the list that [flatten_peaks()] returns or
#'   a data frame with columns `spectrum`, `mz` and `intensity`, such as
#'   [peak_table()] returns; its `spectrum` column is then taken as `by`.
#' @param lengths Non-negative whole numbers, the number of peaks of each
#'   spectrum, as a plain numeric vector or a table from [table()]; they
#'   must add up to the length of `mz` and of `intensity`. A list, a factor
#'   or a number of another class is refused. Counts from `table(id)` fit
#'   only ids that are sorted: for others, give `by = id`.
#' @param by Instead of `lengths`: the spectrum of each peak, a vector or a
#'   factor as long as `mz` and `intensity`, without `NA`.
#' @returns A list of peak matrices as made by [pack_peaks()], one for each
#'   element of `lengths` and named by `names(lengths)`, or one for each
#'   level of `factor(by)` and named by the levels; a spectrum without peaks
#'   is a 0 x 2 matrix.
#' @seealso [split()] with [Map()], the base R way; [flatten_peaks()],
#'   [peak_table()], [pack_peaks()], and [Velkora] for an overview.
#' @export
#' @examples
#' split_peaks(c(100, 200, 300), c(1, 2, 3), c(a = 2, b = 0, c = 1))
#'
#' p <- pack_peaks(list(s1 = c(100, 200), s2 = 300), list(c(1, 2), 3))
#' identical(split_peaks(flatten_peaks(p)), p)
#'
#' # by the spectrum of each peak, in any order
#' split_peaks(c(300, 100, 200), c(3, 1, 2), by = c("s2", "s1", "s1"))
split_peaks <- function(mz = NULL, intensity = NULL, lengths, by) {
    grouped <- !missing(by)
    if (missing(lengths) && missing(intensity) && !grouped) {
        if (is_flat_peaks(mz)) {
            intensity <- mz$intensity
            lengths <- mz$lengths
            mz <- mz$mz
        } else if (is_peak_table(mz)) {
            intensity <- mz$intensity
            by <- mz$spectrum
            grouped <- TRUE
            mz <- mz$mz
        }
    }
    refuse_column(mz, "mz")
    refuse_column(intensity, "intensity")
    if (grouped) {
        if (!missing(lengths))
            stop("give 'lengths' or 'by', not both")
        if (!is.atomic(by) || is.null(by))
            stop(sprintf("'by' must be a vector or a factor, not %s", a_kind_of(by)))
        grouping <- group_ids(by)
        lengths <- grouping$lengths
        total <- length(by)
        counted <- sprintf("length of 'by' (%.0f)", total)
    } else {
        if (!is_counts(lengths))
            stop(sprintf("'lengths' must be a plain numeric vector, not %s", a_kind_of(lengths)))
        if (anyNA(lengths) || any(lengths < 0) || any(lengths != trunc(lengths)))
            stop("'lengths' must be non-negative whole numbers without NA")
        total <- sum(lengths)
        counted <- sprintf("sum of 'lengths' (%.0f)", total)
    }
    given <- c(mz = length(mz), intensity = length(intensity))
    given <- given[c(!is.null(mz), !is.null(intensity)) & given != total]
    if (length(given))
        stop(sprintf("%s differs from the length of '%s' (%.0f)",
                     counted, names(given)[1L], given[[1L]]))
    # Columns that are not double are converted here, once, as the routine
    # would convert each spectrum's part of them (no method dispatch,
    # factors to their codes), so that R warns once about strings that are
    # no numbers instead of once a spectrum, and the cut gets plain doubles.
    if (!is.null(mz) && !is.double(mz)) mz <- as.double(unclass(mz))
    if (!is.null(intensity) && !is.double(intensity)) intensity <- as.double(unclass(intensity))
    chop <- if (grouped && !is.null(grouping$order)) {
        ids_chopper(grouping, mz, intensity)
    } else {
        column_chopper(lengths, mz, intensity)
    }
    peaks <- .Call(C_pack_peaks, chop(mz), chop(intensity))
    names(peaks) <- names(lengths)
    peaks
}

# What flatten_peaks() returns, to be taken by split_peaks() in one piece.
# A list of peak matrices that happens to name its spectra so is not.
is_flat_peaks <- function(x) {
    is.list(x) && !is.object(x) &&
        all(c("mz", "intensity", "lengths") %in% names(x)) &&
        !any(vapply(x[c("mz", "intensity", "lengths")], is.matrix, NA))
}

# Counts as base R makes them: a plain vector, or the 1-d table that
# table() gives. A factor, a list or a classed number (integer64, say)
# would be cut by rules of their own, or read as their storage.
is_counts <- function(x) {
    is.numeric(x) && (if (is.object(x)) inherits(x, "table") && length(dim(x)) == 1L
                      else is.null(dim(x)))
}

# "a list", "a factor", "an object of class \"integer64\"", for messages.
a_kind_of <- function(x) {
    if (is.null(x))
        return("NULL")
    kind <- if (is.factor(x)) "factor"
            else if (is.object(x)) sprintf("object of class \"%s\"", class(x)[1L])
            else if (is.matrix(x)) "matrix"
            else if (is.list(x)) "list"
            else paste(typeof(x), "vector")
    paste(if (grepl("^[aeiou]", kind)) "an" else "a", kind)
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
    isTRUE(getOption("Velkora.use_vctrs", TRUE)) && is.null(vctrs_missing())
}

# NULL when a vctrs that split_peaks() can use is installed, else why not.
vctrs_missing <- function() {
    if (is.null(cache$vctrs_missing)) {
        version <- if (requireNamespace("vctrs", quietly = TRUE)) getNamespaceVersion("vctrs")
        cache$vctrs_missing <- c(vctrs_problem(version), "")[1L]
    }
    if (nzchar(cache$vctrs_missing)) cache$vctrs_missing
}
vctrs_problem <- function(version) {
    if (is.null(version))
        "vctrs is not installed"
    else if (package_version(version) < vctrs_needed)
        sprintf("vctrs %s is installed, but split_peaks() needs %s or later",
                version, vctrs_needed)
}
vctrs_needed <- "0.6.0"
cache <- new.env(parent = emptyenv())

# A data frame is a list, so the routines would take its columns for
# spectra; it is refused in the caller's name.
refuse_data_frame <- function(x, arg, instead, call = sys.call(-1L)) {
    if (is.data.frame(x))
        stop(simpleError(sprintf("'%s' must be %s, not a data frame", arg, instead), call))
}

# Peak matrices given for vectors would be read as vectors, both columns run
# into one. A list of them has no NULLs in front, so the first element that
# is not NULL tells at once.
refuse_matrices <- function(x, arg) {
    if (is.list(x) && is.matrix(first_element(x)))
        stop(simpleError(sprintf(paste("'%s' must be a list of vectors, not of matrices;",
                                       "for peak matrices see flatten_peaks() and concat_peaks()"),
                                 arg), sys.call(-1L)))
}
first_element <- function(x) {
    for (element in x)
        if (!is.null(element)) return(element)
    NULL
}

# A flat column of split_peaks(): a data frame or the list flatten_peaks()
# returns are refused in the caller's name.
refuse_column <- function(x, arg) {
    refuse_data_frame(x, arg, "a numeric vector", sys.call(-1L))
    if (is_flat_peaks(x))
        stop(simpleError(sprintf(paste("'%s' is the list that flatten_peaks() returns:",
                                       "pass it alone, as in split_peaks(f), or its three",
                                       "columns as 'mz', 'intensity' and 'lengths'"), arg),
                         sys.call(-1L)))
}
