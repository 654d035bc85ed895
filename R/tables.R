#' Peaks as a table, one row per peak
#'
#' Turns a list of peak matrices into the long table that databases, files
#' and data frame code keep peaks in: one row per peak, with the spectrum it
#' belongs to, its m/z and its intensity. It is to a list of peak matrices
#' what [stack()] is to a list of vectors. [split_peaks()] takes the table
#' back.
#'
#' The `spectrum` column is a factor with one level per spectrum, in list
#' order: the names of `peaks`, or their positions when the list has no
#' names. Spectra without peaks have no rows, but keep their levels, so
#' `split_peaks(peak_table(p))` gives them back. A database or a file that
#' stores the column as text keeps only the spectra that have rows; give the
#' levels again when reading it back (see the vignette, "Peaks in a
#' database").
#'
#' Columns are taken by position, as in [flatten_peaks()].
#'
#' @inheritParams concat_peaks
#' @returns A data frame with columns `spectrum` (a factor), `mz` and
#'   `intensity` (doubles) and one row per peak, spectra in list order and
#'   peaks in matrix order.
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
    refuse_data_frame(peaks, "peaks", "a list of peak matrices")
    spectra <- names(peaks)
    if (is.null(spectra))
        spectra <- as.character(seq_along(peaks))
    else if (anyNA(spectra) || anyDuplicated(spectra))
        stop("the names of 'peaks' must be unique and not NA, to be the levels of 'spectrum'")
    flat <- flatten_peaks(peaks)
    # A factor made by hand: its codes are the positions, repeated.
    spectrum <- rep.int(seq_along(peaks), flat$lengths)
    attributes(spectrum) <- list(levels = spectra, class = "factor")
    list2DF(list(spectrum = spectrum, mz = flat$mz, intensity = flat$intensity))
}

# A data frame of peaks, to be taken by split_peaks() in one piece.
is_peak_table <- function(x) {
    is.data.frame(x) && all(c("spectrum", "mz", "intensity") %in% names(x))
}

# Per-peak ids as spectra: the number of peaks of each, named as split()
# names its groups, and for ids out of order the factor they make and the
# order that puts the peaks in spectrum order (radix, so stable: the peaks
# of a spectrum keep their order).
group_ids <- function(by) {
    if (!is.factor(by) && anyNA(by))
        stop(simpleError("'by' must not contain NA", sys.call(-1L)))
    lengths <- sorted_counts(by)
    if (!is.null(lengths))
        return(list(lengths = lengths))
    by <- as.factor(by)
    codes <- as.integer(by)
    if (anyNA(codes))
        stop(simpleError("'by' must not contain NA", sys.call(-1L)))
    lengths <- tabulate(codes, nlevels(by))
    names(lengths) <- levels(by)
    list(lengths = lengths, factor = by,
         order = if (is.unsorted(codes)) order(codes, method = "radix"))
}

# A function that cuts a flat column into spectra by ids out of order.
# For a few spectra split() goes through the column once, writing to each
# spectrum in turn; for many, its writes jump about memory, and gathering
# the column in spectrum order first, then cutting it, is faster.
ids_chopper <- function(grouping, mz, intensity) {
    if (length(grouping$lengths) <= 1024L)
        return(function(x) if (!is.null(x)) split(x, grouping$factor))
    cut <- column_chopper(grouping$lengths, mz, intensity)
    function(x) if (!is.null(x)) cut(x[grouping$order])
}

# The counts of ids that are already sorted, named as factor() names its
# levels; NULL for a factor or ids out of order, which go through factor().
# Sorted integers over a range not much longer than themselves are counted
# in one pass; other ids are cut where they change. Two runs of distinct
# values that factor() would print alike (doubles equal to 15 digits) are
# left to it too.
sorted_counts <- function(by) {
    if (is.factor(by) || is.unsorted(by))
        return(NULL)
    n <- length(by)
    if (n == 0L)
        return(structure(integer(), names = character()))
    if (is.integer(by) && !is.object(by) && by[1L] > -.Machine$integer.max &&
        as.double(by[n]) - by[1L] < n) {
        counts <- tabulate(by - (by[1L] - 1L), by[n] - by[1L] + 1L)
        values <- seq.int(by[1L], by[n])[counts > 0L]
        counts <- counts[counts > 0L]
    } else {
        starts <- c(1L, which(by[-1L] != by[-n]) + 1L)
        counts <- diff(c(starts, n + 1L))
        values <- by[starts]
    }
    names(counts) <- as.character(values)
    if (!anyDuplicated(names(counts))) counts
}
