#' Peak matrices as MALDIquant's MassPeaks objects
#'
#' The way from peak matrices to the MALDIquant package, which keeps each
#' spectrum's peaks in a `MassPeaks` object. The way in is [pack_peaks()],
#' which takes a list of `MassPeaks` or `MassSpectrum` objects as its only
#' argument.
#'
#' Each object is what `MALDIquant::createMassPeaks(m[, "mz"],
#' m[, "intensity"])` makes of matrix `m`, with `snr` all `NA` and empty
#' `metaData`, but it is made from one template object instead of through
#' `createMassPeaks()`, which checks and warns about each object in turn
#' and is many times slower. So nothing is checked: negative or unsorted
#' m/z, which MALDIquant warns about, and the `NA` m/z that [pack_peaks()]
#' pads with, on which MALDIquant fails, are kept as they are.
#'
#' @inheritParams concat_peaks
#' @returns A list of `MassPeaks` objects, one for each element of `peaks`
#'   and named by `names(peaks)`; a `NULL` element gives an object without
#'   peaks. Columns are taken by position, as in [flatten_peaks()].
#' @seealso [lapply()] with `MALDIquant::createMassPeaks()`, the base R way;
#'   [pack_peaks()], the way back, and [Velkora] for an overview.
#' @export
#' @examplesIf requireNamespace("MALDIquant", quietly = TRUE)
#' p <- pack_peaks(list(a = c(100, 200), b = 300), list(c(5, 6), 7))
#' peaks <- as_mass_peaks(p)
#' peaks$a
#' identical(pack_peaks(peaks), p)
as_mass_peaks <- function(peaks) {
    if (!requireNamespace("MALDIquant", quietly = TRUE))
        fail("as_mass_peaks() needs the MALDIquant package: install.packages(\"MALDIquant\")",
             sys.call(), "velkora_error_package")
    refuse_not_peaks(peaks)
    warn_columns(peaks)
    lengths <- routine(C_peak_lengths, peaks)
    mz <- routine(C_concat_peaks, peaks, 0L)
    intensity <- routine(C_concat_peaks, peaks, 1L)
    chop <- cut_by_counts(lengths)$chop
    template <- MALDIquant::createMassPeaks(numeric(), numeric())
    # Slots are attributes; setting them on a copy of a valid object makes
    # the object that createMassPeaks() would, without its checks.
    fill <- function(mass, intensity) {
        attr(template, "mass") <- mass
        attr(template, "intensity") <- intensity
        attr(template, "snr") <- rep.int(NA_real_, length(mass))
        template
    }
    objects <- .mapply(fill, list(chop(mz), chop(intensity)), NULL)
    names(objects) <- names(peaks)
    objects
}

# The m/z and intensity vectors of a list of MALDIquant objects, read from
# their slots, which are attributes: `attr` is a primitive, so this costs
# well under a microsecond an object, where MALDIquant's accessors dispatch
# on every call. All elements must be such objects or NULL: their classes
# are looked at once each, not once an element.
mass_columns <- function(x, call = sys.call(-1L)) {
    kinds <- vapply(unique(lapply(x, class)), `[`, "", 1L)
    other <- setdiff(kinds, c("MassPeaks", "MassSpectrum", "NULL"))
    if (length(other))
        fail(sprintf(paste("'mz' mixes MALDIquant objects with elements of class \"%s\":",
                           "give a list of MassPeaks or MassSpectrum objects alone, or",
                           "lists of vectors as 'mz' and 'intensity'"), other[1L]), call)
    list(mz = lapply(x, attr, "mass", exact = TRUE),
         intensity = lapply(x, attr, "intensity", exact = TRUE))
}
