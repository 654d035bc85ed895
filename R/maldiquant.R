#' Peak matrices and peak tables as MALDIquant's objects
#'
#' The way from peak matrices, or a peak table, to the MALDIquant package,
#' which keeps each spectrum's picked peaks in a `MassPeaks` object and
#' each profile spectrum in a `MassSpectrum` object. The way in is
#' [pack_peaks()], which takes a list of either as its only argument;
#' [peak_lengths()], [concat_peaks()], [flatten_peaks()] and [peak_table()]
#' take such a list too, reading the objects' slots directly, about as fast
#' as `lapply(x, MALDIquant::mass)` does.
#'
#' Each object is what `MALDIquant::createMassPeaks(m[, "mz"],
#' m[, "intensity"], snr, metaData)` (or `createMassSpectrum()`) makes of
#' matrix `m`, but it is made from one template object instead, since
#' MALDIquant's constructors check and warn about each object in turn and
#' are many times slower. So nothing is checked: negative or unsorted m/z,
#' which MALDIquant warns about, and the `NA` m/z that [pack_peaks()] pads
#' with, on which MALDIquant fails, are kept as they are.
#'
#' @section What travels with the peaks:
#' [pack_peaks()] takes the m/z (`mass`) and the intensities of each
#' object, as doubles, and the names of the list; it leaves out `snr` and
#' `metaData`, which peak matrices do not hold, so that `as_mass_peaks(
#' pack_peaks(x), lapply(x, MALDIquant::snr), lapply(x,
#' MALDIquant::metaData))` is identical to `x` for picked peaks whose m/z
#' and intensities are doubles.
#'
#' Given MALDIquant's objects themselves, `as_mass_peaks()` and
#' `as_mass_spectra()` keep what each object holds beside its peaks,
#' unless `snr` or `metaData` is given: `as_mass_peaks(x)` of a list of
#' `MassPeaks` is identical to `x`, and so is `as_mass_spectra(x)` of a
#' list of `MassSpectrum`.
#'
#' A peak table keeps `snr`: [peak_table()] of a list of `MassPeaks` has a
#' column `snr`, and `as_mass_peaks()` of a table with such a column gives
#' each object its ratios, cut, and with `sort_mz = TRUE` sorted, as the
#' peaks are, so `as_mass_peaks(peak_table(x), metaData = lapply(x,
#' MALDIquant::metaData))` is identical to `x`, whatever order the table's
#' rows come in from a database or a file.
#'
#' A spectrum's `metaData` is a list of its own, which belongs beside the
#' peak table, in a table with one row per spectrum: [spectra_table()]
#' makes it, the spectrum's id and its metadata serialized, which a
#' database keeps as a BLOB. Given as `spectra`, it gives the spectra their
#' order and their metadata back: `as_mass_peaks(peak_table(x), spectra =
#' spectra_table(x))` is identical to `x`, through a database too.
#'
#' @section Pairing by name:
#' `snr` and `metaData` are paired with the spectra by position, unless both
#' they and the spectra are named: then by name, since lists split by the
#' same ids come back in the order that `factor()` gives their names
#' (`"serum1"`, `"serum10"`, `"serum2"`), which is seldom the order of the
#' spectra. Names that are not those of the spectra are refused, and so are
#' names of the spectra that repeat; [unname()] pairs such lists by
#' position.
#'
#' @param peaks A list of peak matrices, as made by [pack_peaks()], with
#'   `NULL` elements allowed; or, for `as_mass_peaks()`, a peak table with
#'   columns `spectrum`, `mz` and `intensity`, and `snr` if it has one, as
#'   [split_peaks()] takes it.
#' @param snr `NULL`, for signal-to-noise ratios all `NA` (or, with a table,
#'   its column `snr`; with a list of `MassPeaks`, their own ratios), or a
#'   list with one numeric vector for each element of `peaks`, as long as
#'   its peaks (`NULL` for a spectrum without peaks), such as `lapply(x,
#'   MALDIquant::snr)`. See "Pairing by name".
#' @param metaData `NULL`, for empty metadata (with a list of MALDIquant's
#'   objects, their own), or a list with one list (or `NULL`) for each
#'   spectrum, such as `lapply(x, MALDIquant::metaData)`. See "Pairing by
#'   name".
#' @param spectra,sort_mz,columns With a table: as in [split_peaks()]. The
#'   column of signal-to-noise ratios is `snr`, or the one that
#'   `columns = list(snr = )` names. `spectra` may be a table that
#'   [spectra_table()] made, with its column `metaData`, which then gives
#'   the metadata unless `metaData` is given.
#' @returns A list of `MassPeaks` (or `MassSpectrum`) objects, one for each
#'   element of `peaks` (or spectrum of the table) and named by
#'   `names(peaks)` (or as [split_peaks()] names them); a `NULL` element
#'   gives an object without peaks. Columns of matrices are taken by
#'   position, as in [flatten_peaks()].
#' @seealso [lapply()] with `MALDIquant::createMassPeaks()`, the base R way;
#'   [pack_peaks()] and [peak_table()], the ways back, and [Velkora] for an
#'   overview.
#' @export
#' @examplesIf requireNamespace("MALDIquant", quietly = TRUE)
#' p <- pack_peaks(list(a = c(100, 200), b = 300), list(c(5, 6), 7))
#' peaks <- as_mass_peaks(p, snr = list(c(12, 8), 20))
#' peaks$a
#' identical(pack_peaks(peaks), p)
#' as_mass_spectra(p)$b
#'
#' # through a table, rows in any order, snr and metadata kept
#' table <- peak_table(peaks)
#' table
#' rows <- table[c(3, 2, 1), ]
#' back <- as_mass_peaks(rows, metaData = list(b = list(id = 2), a = list(id = 1)),
#'                       sort_mz = TRUE)
#' MALDIquant::snr(back$a)
#' MALDIquant::metaData(back$b)
as_mass_peaks <- function(peaks, snr = NULL, metaData = NULL, spectra = NULL, sort_mz = NA,
                          columns = NULL) {
    call <- sys.call()
    needs_maldiquant("as_mass_peaks", call)
    if (is.data.frame(peaks)) {
        if (!is.null(snr))
            fail("'snr' goes with a list of peak matrices: a table holds it as its column 'snr'", call)
        if (is.null(metaData) && is.data.frame(spectra) && is.list(spectra$metaData))
            metaData <- unserialized(spectra, columns, call)
        cut <- split_into(peaks, spectra = spectra, sort_mz = sort_mz, columns = columns,
                          call = call, extra = "snr")
        spectrum <- list(lengths = cut$lengths, mz = cut$mz, intensity = cut$intensity)
        snr <- cut$extra
        names <- names(cut$lengths)
    } else {
        if (!is.null(spectra) || !is.na(sort_mz) || !is.null(columns))
            fail("'spectra', 'sort_mz' and 'columns' go with a table of peaks", call)
        if (is.null(snr) && is.null(metaData) && all_of(peaks, "MassPeaks"))
            return(peaks)
        spectrum <- mass_objects_columns(peaks, call)
        names <- names(peaks)
        if (is.null(snr) && all_of(peaks, "MassPeaks", nulls = TRUE))
            snr <- kept_slot(peaks, "snr")
        if (is.null(metaData))
            metaData <- kept_slot(peaks, "metaData")
        snr <- per_spectrum(snr, "snr", spectrum$lengths, names, TRUE, call)
    }
    metaData <- per_spectrum(metaData, "metaData", spectrum$lengths, names, FALSE, call)
    template <- MALDIquant::createMassPeaks(numeric(), numeric())
    # Slots are attributes; setting them on a copy of a valid object makes
    # the object that createMassPeaks() would, without its checks.
    fill <- function(mass, intensity, snr, metaData) {
        attr(template, "mass") <- if (is.null(mass)) double() else mass
        attr(template, "intensity") <- if (is.null(intensity)) double() else intensity
        attr(template, "snr") <- if (is.null(snr)) rep.int(NA_real_, length(mass)) else as.double(snr)
        if (!is.null(metaData))
            attr(template, "metaData") <- metaData
        template
    }
    count <- length(spectrum$lengths)
    objects <- .mapply(fill, list(spectrum$mz, spectrum$intensity,
                                  if (is.null(snr)) vector("list", count) else snr,
                                  if (is.null(metaData)) vector("list", count) else metaData), NULL)
    names(objects) <- names
    objects
}

#' @rdname as_mass_peaks
#' @export
as_mass_spectra <- function(peaks, metaData = NULL) {
    call <- sys.call()
    needs_maldiquant("as_mass_spectra", call)
    if (is.null(metaData) && all_of(peaks, "MassSpectrum"))
        return(peaks)
    columns <- mass_objects_columns(peaks, call)
    if (is.null(metaData))
        metaData <- kept_slot(peaks, "metaData")
    metaData <- per_spectrum(metaData, "metaData", columns$lengths, names(peaks), FALSE, call)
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

#' One row per spectrum, with its metadata, to keep beside a peak table
#'
#' The table of the spectra of a list of MALDIquant's `MassPeaks` or
#' `MassSpectrum` objects, to be kept beside their [peak_table()]: the
#' spectra's ids, which give them their order and keep those without peaks,
#' and each spectrum's `metaData`, serialized with [serialize()], which
#' keeps any list exactly. A database keeps that column as a BLOB;
#' [as_mass_peaks()] takes the table as `spectra` and gives each spectrum
#' its metadata back.
#'
#' @param x A list of `MassPeaks` or `MassSpectrum` objects.
#' @returns A data frame with one row per element of `x`: `spectrum`, the
#'   names of `x` (or, for a list without names, the positions, as
#'   [peak_table()] gives them), and `metaData`, a list of raw vectors.
#' @seealso [peak_table()], [as_mass_peaks()], and the vignette, "Peaks in a
#'   database".
#' @export
#' @examplesIf requireNamespace("MALDIquant", quietly = TRUE)
#' x <- list(a = MALDIquant::createMassPeaks(c(100, 200), c(5, 6), metaData = list(id = 1)),
#'           b = MALDIquant::createMassPeaks(300, 7, metaData = list(id = 2)))
#' spectra <- spectra_table(x)
#' spectra
#' identical(as_mass_peaks(peak_table(x), spectra = spectra), x)
spectra_table <- function(x) {
    call <- sys.call()
    if (!is_mass_objects(x) || !all(vapply(x, is_mass_object, NA)))
        fail(sprintf("'x' must be a list of MALDIquant's MassPeaks or MassSpectrum objects, not %s",
                     if (is_mass_objects(x)) "one with other elements" else a_kind_of(x)), call)
    spectrum <- if (is.null(names(x))) seq_along(x) else names(x)
    if (anyNA(spectrum) || anyDuplicated(spectrum))
        fail("the names of 'x' must be unique and not NA, to name the spectra", call, "velkora_error_ids")
    metaData <- lapply(x, function(s) serialize(attr(s, "metaData"), NULL))
    list2DF(list(spectrum = spectrum, metaData = I(unname(metaData))))
}

# The metadata of a spectra table, named by its ids for pairing by name.
unserialized <- function(spectra, columns, call) {
    id <- id_columns(columns)
    if (length(id) != 1L || !id %in% names(spectra))
        fail(sprintf("'spectra' is a table with a column 'metaData' and without the id column '%s'",
                     paste(id, collapse = "', '")), call, "velkora_error_ids")
    meta <- lapply(spectra$metaData, function(blob) if (is.raw(blob)) unserialize(blob) else blob)
    names(meta) <- as.character(.subset2(spectra, id))
    meta
}

# Whether a plain list holds objects of `class` only (or, with `nulls`,
# NULL elements too): objects of the class wanted already are what they
# would be made into, whatever types their slots hold.
all_of <- function(peaks, class, nulls = FALSE) {
    is_mass_objects(peaks) && all(vapply(peaks, function(x) inherits(x, class) || nulls && is.null(x), NA))
}

# What MALDIquant's objects hold beside their peaks, kept where no other
# is given, so that objects made again from objects are the same objects:
# a slot of each, by position; NULL for a list of peak matrices.
kept_slot <- function(peaks, slot) {
    if (is_mass_objects(peaks))
        unname(lapply(peaks, attr, slot))
}

needs_maldiquant <- function(name, call) {
    if (!requireNamespace("MALDIquant", quietly = TRUE))
        fail(sprintf("%s() needs the MALDIquant package: install.packages(\"MALDIquant\")", name),
             call, "velkora_error_package", package = "MALDIquant")
}

# The two columns of `peaks` cut into one vector a spectrum, and the
# counts, for the functions that make MALDIquant's objects.
mass_objects_columns <- function(peaks, call) {
    peaks <- as_peak_list(peaks, call)
    refuse_not_peaks(peaks, call)
    warn_columns(peaks, call)
    lengths <- routine(.Call(C_peak_lengths, peaks), call)
    fast <- accelerators_used()
    list(lengths = lengths, mz = chop(routine(.Call(C_concat_peaks, peaks, 0L), call), lengths, fast),
         intensity = chop(routine(.Call(C_concat_peaks, peaks, 1L), call), lengths, fast))
}

# What as_mass_peaks() takes for each spectrum, `snr` or `metaData`: NULL,
# or a list with an element for each, as long as its peaks when `sized`,
# and each a list or NULL when not. A list named otherwise than the spectra
# is paired with them by name: split_peaks() names what it splits in the
# order of factor(), text order, which is seldom the order of the spectra,
# and lists of equal lengths would be paired wrongly without a word.
per_spectrum <- function(x, arg, lengths, spectra, sized, call) {
    if (is.null(x))
        return(x)
    if (!is.list(x) || is.object(x))
        fail(sprintf("'%s' must be NULL or a list with an element for each spectrum, not %s",
                     arg, a_kind_of(x)), call)
    if (length(x) != length(lengths))
        fail(sprintf("'%s' has %d elements, and 'peaks' %d spectra", arg, length(x), length(lengths)),
             call)
    x <- paired_by_name(x, arg, spectra, call)
    if (sized && any(other <- lengths(x) != lengths))
        fail(sprintf("element %d of '%s' has %d values, and its spectrum %d peaks", which(other)[1L],
                     arg, lengths(x)[other][1L], lengths[other][1L]), call)
    listed <- if (!sized) vapply(x, function(m) is.null(m) || is.list(m) && !is.object(m), NA)
    if (!all(listed)) {
        bad <- which(!listed)[1L]
        fail(sprintf(paste("element %d of '%s' is %s, where each spectrum's metadata is a list",
                           "(or NULL), as in lapply(x, MALDIquant::metaData): for one value a",
                           "spectrum, give lapply(values, function(v) list(name = v))"),
                     bad, arg, a_kind_of(x[[bad]])), call)
    }
    x
}

# `x` in the order of the spectra, where both are named and their names
# differ; by position where either has no names.
paired_by_name <- function(x, arg, spectra, call) {
    given <- names(x)
    if (is.null(given) || is.null(spectra) || identical(given, spectra))
        return(x)
    if (anyNA(spectra) || anyDuplicated(spectra))
        fail(sprintf(paste("'%s' is named otherwise than the spectra, and their names repeat, so it",
                           "cannot be paired with them by name: unname() it to pair it by position"),
                     arg), call, "velkora_error_ids")
    at <- match(spectra, given)
    if (anyNA(at) || anyDuplicated(given) || anyNA(given)) {
        missing <- spectra[is.na(at)]
        fail(sprintf(paste("'%s' is named, and its names are not those of the spectra (%s): name it",
                           "by the spectra, or unname() it to pair it by position"), arg,
                     if (length(missing)) sprintf("none is \"%s\"", missing[1L])
                     else "some repeat"),
             call, "velkora_error_ids")
    }
    x[at]
}

# What peak_lengths(), concat_peaks(), flatten_peaks() and peak_table()
# read of a list of MALDIquant objects, from their slots: the number of
# peaks of each, which is the number of its m/z values, as MALDIquant's
# length() counts them, and the columns `wanted` ("mz", "intensity",
# "snr") end to end as doubles. Only the slots wanted are read, each in one
# pass of a primitive, which costs less than MALDIquant's accessors. Where
# two columns are wanted and some object's differ in length (which
# MALDIquant's validity check refuses), or a slot holds what is not a
# number, the list is packed after all, which pads the one and refuses the
# other.
mass_flat <- function(x, wanted, call) {
    slots <- c(mz = "mass", intensity = "intensity", snr = "snr")
    columns <- mass_columns(x, call, "peaks", slots[union("mz", wanted)])
    lengths <- lengths(columns$mz)
    # profile spectra have no signal-to-noise ratios
    if ("snr" %in% wanted && !identical(lengths(columns$snr), lengths) &&
        any(vapply(x[lengths(columns$snr) != lengths], inherits, NA, "MassSpectrum")))
        wanted <- setdiff(wanted, "snr")
    if (all(vapply(columns[setdiff(wanted, "mz")], function(v) identical(lengths(v), lengths), NA))) {
        flat <- lapply(columns[wanted], unlist, use.names = FALSE)
        if (all(vapply(flat, function(v) is.null(v) || is.numeric(v) || is.logical(v), NA)))
            return(c(lapply(flat, as.double), list(lengths = lengths)))
    }
    peaks <- as_peak_list(x, call)
    lengths <- routine(.Call(C_peak_lengths, peaks), call)
    names(lengths) <- names(x)
    if ("snr" %in% wanted && any(other <- lengths(columns$snr) != lengths))
        fail(sprintf("element %d of 'peaks' has %d signal-to-noise ratios, and %d peaks",
                     which(other)[1L], lengths(columns$snr)[other][1L], lengths[other][1L]),
             call, "velkora_error_peaks")
    packed <- list(mz = routine(.Call(C_concat_peaks, peaks, 0L), call),
                   intensity = routine(.Call(C_concat_peaks, peaks, 1L), call),
                   snr = as.double(unlist(columns$snr, use.names = FALSE)))
    c(packed[wanted], list(lengths = lengths))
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

# The m/z and intensity vectors of a list of MALDIquant objects (or the
# `slots` named), read from their slots, which are attributes: `attr` is a
# primitive, so this costs about half a microsecond an object, where
# MALDIquant's accessors dispatch on every call. All elements must be such
# objects or NULL. Every MALDIquant object has a slot of m/z values, if
# an empty one, so only the elements that give none are looked at for
# their class, which on a list of spectra that all have peaks is none.
mass_columns <- function(x, call = sys.call(-1L), arg = "mz",
                         slots = c(mz = "mass", intensity = "intensity")) {
    columns <- lapply(slots, function(slot) lapply(x, attr, slot, exact = TRUE))
    empty <- lengths(columns[[1L]]) == 0L
    kinds <- vapply(unique(lapply(x[empty], class)), `[`, "", 1L)
    other <- setdiff(kinds, c("MassPeaks", "MassSpectrum", "NULL"))
    if (length(other))
        fail(sprintf(paste("'%s' mixes MALDIquant objects with elements of class \"%s\":",
                           "give a list of MassPeaks or MassSpectrum objects alone, or",
                           "lists of vectors as 'mz' and 'intensity'"), arg, other[1L]), call)
    columns
}
