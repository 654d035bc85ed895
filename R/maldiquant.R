#' Peak matrices as MALDIquant's objects
#'
#' The way from peak matrices to the MALDIquant package, which keeps each
#' spectrum's picked peaks in a `MassPeaks` object and each profile
#' spectrum in a `MassSpectrum` object. The way in is [pack_peaks()], which
#' takes a list of either as its only argument; [peak_lengths()],
#' [concat_peaks()], [flatten_peaks()] and [peak_table()] take such a list
#' too, packing it once first.
#'
#' Each object is what `MALDIquant::createMassPeaks(m[, "mz"],
#' m[, "intensity"], snr, metaData)` (or `createMassSpectrum()`) makes of
#' matrix `m`, but it is made from one template object instead, since
#' MALDIquant's constructors check and warn about each object in turn and
#' are many times slower. So nothing is checked: negative or unsorted m/z,
#' which MALDIquant warns about, and the `NA` m/z that [pack_peaks()] pads
#' with, on which MALDIquant fails, are kept as they are.
#'
#' What each direction keeps: [pack_peaks()] takes the m/z (`mass`) and the
#' intensities of each object, as doubles, and the names of the list; it
#' leaves out `snr` and `metaData`, which peak matrices do not hold. These
#' functions make objects of the two columns and the names of `peaks`, with
#' `snr` and `metaData` from their arguments: given the values of the
#' original objects, `as_mass_peaks(pack_peaks(x), lapply(x,
#' MALDIquant::snr), lapply(x, MALDIquant::metaData))` is identical to `x`
#' for picked peaks whose m/z and intensities are doubles.
#'
#' @inheritParams concat_peaks
#' @param snr `NULL`, for signal-to-noise ratios all `NA`, or a list with
#'   one numeric vector for each element of `peaks`, as long as its peaks
#'   (`NULL` for a spectrum without peaks), such as `lapply(x,
#'   MALDIquant::snr)`.
#' @param metaData `NULL`, for empty metadata, or a list with one list for
#'   each element of `peaks`, such as `lapply(x, MALDIquant::metaData)`.
#' @returns A list of `MassPeaks` (or `MassSpectrum`) objects, one for each
#'   element of `peaks` and named by `names(peaks)`; a `NULL` element gives
#'   an object without peaks. Columns are taken by position, as in
#'   [flatten_peaks()].
#' @seealso [lapply()] with `MALDIquant::createMassPeaks()`, the base R way;
#'   [pack_peaks()], the way back, and [Velkora] for an overview.
#' @export
#' @examplesIf requireNamespace("MALDIquant", quietly = TRUE)
#' p <- pack_peaks(list(a = c(100, 200), b = 300), list(c(5, 6), 7))
#' peaks <- as_mass_peaks(p, snr = list(c(12, 8), 20))
#' peaks$a
#' identical(pack_peaks(peaks), p)
#' as_mass_spectra(p)$b
as_mass_peaks <- function(peaks, snr = NULL, metaData = NULL) {
    columns <- mass_objects_columns(peaks, sys.call())
    refuse_per_spectrum(snr, "snr", columns$lengths, sized = TRUE)
    refuse_per_spectrum(metaData, "metaData", columns$lengths, sized = FALSE)
    template <- MALDIquant::createMassPeaks(numeric(), numeric())
    # Slots are attributes; setting them on a copy of a valid object makes
    # the object that createMassPeaks() would, without its checks.
    fill <- function(mass, intensity, snr, metaData) {
        attr(template, "mass") <- mass
        attr(template, "intensity") <- intensity
        attr(template, "snr") <- if (is.null(snr)) rep.int(NA_real_, length(mass)) else as.double(snr)
        if (!is.null(metaData))
            attr(template, "metaData") <- metaData
        template
    }
    spectra <- length(columns$lengths)
    objects <- .mapply(fill, list(columns$mz, columns$intensity,
                                  if (is.null(snr)) vector("list", spectra) else snr,
                                  if (is.null(metaData)) vector("list", spectra) else metaData), NULL)
    names(objects) <- names(peaks)
    objects
}

#' @rdname as_mass_peaks
#' @export
as_mass_spectra <- function(peaks, metaData = NULL) {
    columns <- mass_objects_columns(peaks, sys.call())
    refuse_per_spectrum(metaData, "metaData", columns$lengths, sized = FALSE)
    template <- MALDIquant::createMassSpectrum(numeric(), numeric())
    fill <- function(mass, intensity, metaData) {
        attr(template, "mass") <- mass
        attr(template, "intensity") <- intensity
        if (!is.null(metaData))
            attr(template, "metaData") <- metaData
        template
    }
    objects <- .mapply(fill, list(columns$mz, columns$intensity,
                                  if (is.null(metaData)) vector("list", length(columns$lengths))
                                  else metaData), NULL)
    names(objects) <- names(peaks)
    objects
}

# The two columns of `peaks` cut into one vector a spectrum, and the
# counts, for the functions that make MALDIquant's objects.
mass_objects_columns <- function(peaks, call) {
    if (!requireNamespace("MALDIquant", quietly = TRUE))
        fail(sprintf("%s() needs the MALDIquant package: install.packages(\"MALDIquant\")",
                     as.character(call[[1L]])), call, "velkora_error_package")
    peaks <- as_peak_list(peaks, call)
    refuse_not_peaks(peaks, call)
    warn_columns(peaks, call)
    lengths <- routine(.Call(C_peak_lengths, peaks), call)
    cut <- cut_by_counts(lengths)
    list(lengths = lengths, mz = chop(routine(.Call(C_concat_peaks, peaks, 0L), call), cut),
         intensity = chop(routine(.Call(C_concat_peaks, peaks, 1L), call), cut))
}

# A list of MALDIquant objects where peak matrices are read: packed once.
as_peak_list <- function(peaks, call = sys.call(-1L)) {
    if (!is_mass_objects(peaks))
        return(peaks)
    columns <- mass_columns(peaks, call, "peaks")
    peaks <- routine(.Call(C_pack_peaks, columns$mz, columns$intensity), call)
    names(peaks) <- names(columns$mz)
    peaks
}

# The m/z and intensity vectors of a list of MALDIquant objects, read from
# their slots, which are attributes: `attr` is a primitive, so this costs
# well under a microsecond an object, where MALDIquant's accessors dispatch
# on every call. All elements must be such objects or NULL: their classes
# are looked at once each, not once an element.
mass_columns <- function(x, call = sys.call(-1L), arg = "mz") {
    kinds <- vapply(unique(lapply(x, class)), `[`, "", 1L)
    other <- setdiff(kinds, c("MassPeaks", "MassSpectrum", "NULL"))
    if (length(other))
        fail(sprintf(paste("'%s' mixes MALDIquant objects with elements of class \"%s\":",
                           "give a list of MassPeaks or MassSpectrum objects alone, or",
                           "lists of vectors as 'mz' and 'intensity'"), arg, other[1L]), call)
    list(mz = lapply(x, attr, "mass", exact = TRUE),
         intensity = lapply(x, attr, "intensity", exact = TRUE))
}
