# Guards against likely mistakes. Each looks at a constant amount of its
# argument (its class, its first element, three names) or makes one
# vectorised pass, and refuses or warns in the name of the function the user
# called: `call` is that function's call. fail() and warn() are in
# conditions.R.

# A data frame is a list, so the routines would take its columns for
# spectra.
refuse_data_frame <- function(x, arg, instead, call = sys.call(-1L)) {
    if (is.data.frame(x))
        fail(sprintf("'%s' must be %s, not a data frame", arg, instead), call)
}

# What flatten_peaks() returns, to be taken by split_peaks() in one piece.
# It has exactly these three elements, so a list of peak matrices that
# happens to name its spectra so is not it, and the test costs the same
# on a list of any length.
is_flat_peaks <- function(x) {
    is.list(x) && length(x) == 3L && !is.object(x) &&
        all(c("mz", "intensity", "lengths") %in% names(x)) &&
        !any(vapply(x, is.matrix, NA))
}

refuse_flat_peaks <- function(x, arg, instead, call = sys.call(-1L)) {
    if (is_flat_peaks(x))
        fail(sprintf("'%s' is the list that flatten_peaks() returns%s", arg, instead), call)
}

# The columns of a table given to split_peaks(): those that `columns`
# names, the others by their usual names. A table without them was meant
# with columns named otherwise. An `extra` column (as_mass_peaks()'s
# "snr") is taken where there is one, and is NULL where there is none;
# `arg` names the table in messages.
table_columns <- function(table, columns, call = sys.call(-1L), extra = NULL,
                          arg = sprintf("'%s'", if (is.null(extra)) "mz" else "peaks")) {
    wanted <- list(spectrum = "spectrum", mz = "mz", intensity = "intensity")
    if (!is.null(columns)) {
        single <- c("mz", "intensity", extra)
        if (!is.list(columns) && !is.character(columns) || is.null(names(columns)) ||
            !all(names(columns) %in% c(names(wanted), extra)) || anyDuplicated(names(columns)) ||
            !all(vapply(columns, function(x) is.character(x) && length(x) && !anyNA(x), NA)) ||
            any(lengths(columns[intersect(names(columns), single)]) != 1L))
            fail(sprintf(paste("'columns' must name columns of the table, as in list(spectrum = \"id\",",
                               "mz = \"mass\", intensity = \"int\"%s), one column each for m/z%s and",
                               "intensity and one or more for the spectrum"),
                         if (is.null(extra)) "" else sprintf(", %s = \"%s\"", extra, extra),
                         if (is.null(extra)) "" else sprintf(", %s", extra)),
                 call)
        wanted[names(columns)] <- as.list(columns)
    }
    if (!is.null(extra) && is.null(wanted[[extra]]) && extra %in% names(table))
        wanted[[extra]] <- extra
    wanted_names <- unlist(wanted, use.names = FALSE)
    absent <- wanted_names[match(wanted_names, names(table), 0L) == 0L]
    if (length(absent))
        fail(sprintf(paste("%s is a table without the column%s %s, of the columns %s:",
                           "columns = list(spectrum = , mz = , intensity = ) names the ones",
                           "to take"), arg,
                     if (length(absent) > 1L) "s" else "", quoted(absent),
                     quoted(names(table))), call)
    wanted
}

# The first element that is not NULL (or, with `skip = empty`, not of
# length 0): a list of spectra has no such elements in front, as a rule, so
# this looks at one element.
first_element <- function(x, skip = is.null) {
    for (element in x)
        if (!skip(element)) return(element)
    NULL
}
empty <- function(x) length(x) == 0L

# MALDIquant keeps a spectrum, or its picked peaks, in an S4 object.
is_mass_object <- function(x) inherits(x, c("MassPeaks", "MassSpectrum"))

# Whether x is a list whose first element is a MALDIquant object.
is_mass_objects <- function(x) {
    is.list(x) && !is.object(x) && is_mass_object(first_element(x))
}

# S4 objects hold their data in slots, which the routines cannot see: a
# list of MALDIquant objects is pointed to pack_peaks(), any other refused.
refuse_s4 <- function(x, arg, instead, call = sys.call(-1L)) {
    if (is_mass_object(x))
        fail(sprintf("'%s' is one MALDIquant object, not %s: give it in a list, as list(%s)",
                     arg, instead, arg), call)
    if (!is.list(x))
        return(invisible())
    first <- first_element(x)
    if (is_mass_object(first))
        fail(sprintf(paste("'%s' is a list of MALDIquant objects, not %s: pack_peaks()",
                           "makes peak matrices of them, given them alone"), arg, instead), call)
    if (isS4(first))
        fail(sprintf("'%s' must be %s, not a list of S4 objects of class \"%s\"",
                     arg, instead, class(first)[1L]), call)
}

# Everything pack_peaks() refuses in a list that should hold one vector a
# spectrum.
refuse_not_vectors <- function(x, arg, what, call = sys.call(-1L)) {
    refuse_data_frame(x, arg, sprintf("a list of %s vectors, one per spectrum", what), call)
    refuse_flat_peaks(x, arg, sprintf(", not a list of %s vectors: split_peaks(%s) packs it",
                                      what, arg), call)
    refuse_s4(x, arg, "a list of vectors", call)
    if (is.atomic(x) && !is.null(x))
        fail(sprintf(paste("'%s' is %s, not a list of them, one per spectrum: pack_peaks(list(mz),",
                           "list(intensity)) packs one spectrum, and split_peaks(mz, intensity,",
                           "by = spectrum) cuts columns of many into spectra"), arg, a_kind_of(x)), call)
    refuse_data_frames(x, arg, call)
    refuse_matrices(x, arg, call)
}

# A table split by spectrum is a list of data frames, which would be read
# as lists of columns.
refuse_data_frames <- function(x, arg, call = sys.call(-1L)) {
    if (is.list(x) && is.data.frame(first_element(x)))
        fail(sprintf(paste("'%s' is a list of data frames, one per spectrum: for a table of",
                           "peaks, split_peaks(table) makes peak matrices of it, and",
                           "lapply(%s, as.matrix) makes each a matrix"), arg, arg), call)
}

# Peak matrices given for vectors would be read as vectors, both columns
# run into one. A list of them has no empty elements in front, as a rule, so
# the first element that holds anything tells. Looking at every element
# costs 40 ns each, a tenth of packing a million small spectra.
refuse_matrices <- function(x, arg, call = sys.call(-1L)) {
    if (is.list(x) && is.matrix(first_element(x, skip = empty)))
        fail(sprintf(paste("'%s' must be a list of vectors, not of matrices;",
                           "for peak matrices see flatten_peaks() and concat_peaks()"), arg),
             call)
}
# Everything the functions that read peak matrices refuse before reading.
refuse_not_peaks <- function(peaks, call = sys.call(-1L)) {
    refuse_data_frame(peaks, "peaks", "a list of peak matrices", call)
    refuse_flat_peaks(peaks, "peaks", paste(", not a list of peak matrices: split_peaks(peaks)",
                                            "packs it, and its counts are in $lengths"), call)
    refuse_s4(peaks, "peaks", "a list of peak matrices", call)
    refuse_data_frames(peaks, "peaks", call)
}

# Columns are taken by position, which is right for what pack_peaks()
# makes. The first matrix tells whether the list was made otherwise: with
# its columns named the other way round, or with more than two.
warn_columns <- function(peaks, call = sys.call(-1L), extra = TRUE) {
    first <- if (is.list(peaks)) first_element(peaks)
    # a forged dim is left to the routines, which refuse it
    dims <- dim(first)
    if (length(dims) != 2L || !is.integer(dims) || anyNA(dims) || any(dims < 0L) ||
        prod(as.double(dims)) > length(first))
        return(invisible())
    if (identical(colnames(first), c("intensity", "mz")))
        warn(paste("the first matrix of 'peaks' has its columns named \"intensity\" and \"mz\",",
                   "in that order; columns are taken by position, column 1 as m/z"), call,
             "velkora_warning_columns")
    if (extra && dims[2L] > 2L)
        warn(sprintf("the first matrix of 'peaks' has %d columns; only columns 1 and 2 are kept, as m/z and intensity",
                     dims[2L]), call, "velkora_warning_columns")
}

# bit64's integer64 is a double vector whose bits hold 64-bit integers:
# read as doubles they are nonsense, so it is read only through bit64's
# own methods, which needs bit64 installed.
refuse_integer64 <- function(x, arg, call = sys.call(-1L)) {
    if (inherits(x, "integer64") && !requireNamespace("bit64", quietly = TRUE))
        fail(sprintf(paste("%s is of class \"integer64\", which is read through the bit64",
                           "package, and it is not installed: convert %s with as.double()",
                           "or as.character() where it was made"), quoted_arg(arg), quoted_arg(arg)), call,
             "velkora_error_package", package = "bit64")
}

# A flat column of split_peaks(): a vector of numbers, or of what
# as.double() reads as numbers. A factor would give its codes, which from
# a table are never what was meant.
refuse_column <- function(x, arg, call = sys.call(-1L)) {
    # a plain vector is none of what is refused
    if (is.atomic(x) && !is.object(x))
        return(invisible())
    if (is.data.frame(x))
        fail(sprintf(paste("'%s' is a data frame: give a table of peaks alone, as in",
                           "split_peaks(table) or split_peaks(table, spectra = ids), or its",
                           "columns as 'mz' and 'intensity' with 'by'"), arg), call)
    refuse_flat_peaks(x, arg, paste(": pass it alone, as in split_peaks(f), or its three",
                                    "columns as 'mz', 'intensity' and 'lengths'"), call)
    if (is_mass_objects(x))
        fail(sprintf(paste("'%s' is a list of MALDIquant objects, where split_peaks() takes",
                           "flat columns or a table: pack_peaks(%s) makes peak matrices of them"),
                     arg, arg), call)
    if (is.list(x))
        fail(sprintf("'%s' must be a numeric vector, not a list", arg), call)
    if (is.factor(x))
        fail(sprintf(paste("'%s' must be a numeric vector, not a factor, whose codes are no",
                           "values: convert it with as.numeric(as.character(%s))"), arg, arg), call)
    refuse_integer64(x, arg, call)
}

# Counts as base R makes them: a plain vector, or the 1-d table that
# table() gives. A factor, a list or a classed number (integer64, say)
# would be cut by rules of their own, or read as their storage.
is_counts <- function(x) {
    is.numeric(x) && (if (is.object(x)) inherits(x, "table") && length(dim(x)) == 1L
                      else is.null(dim(x)))
}

# Ids of spectra, as split() takes them: an atomic vector or a factor,
# `ids` naming them in messages. Raw ids cannot be ordered. integer64 is
# read through bit64, loaded before anything looks at its values, whose
# bits are no doubles.
refuse_ids <- function(by, call = sys.call(-1L), ids = "'by'") {
    if (!is.atomic(by) || is.null(by))
        fail(sprintf("%s must be a vector or a factor, not %s%s", ids, a_kind_of(by),
                     if (is.list(by) && !is.object(by))
                         paste(": for spectra named by several columns, give the table alone,",
                               "as in split_peaks(table, columns = list(spectrum = c(\"run\", \"scan\")))")
                     else ""), call)
    if (is.raw(by))
        fail(sprintf("%s must not be raw, which cannot be ordered: convert it with as.integer()", ids),
             call, "velkora_error_ids")
    if (is.object(by))
        refuse_integer64(by, ids, call)
    # a factor's NA codes are found with its bad codes
    if (!is.factor(by) && has_na(by))
        fail(sprintf("%s must not contain NA", ids), call, "velkora_error_ids")
}
# NA, but not NaN, which split() and factor() take as an id.
has_na <- function(x) {
    if (is.object(x) && inherits(x, "integer64")) any(is.na(x))
    else anyNA(x) && (!is.double(x) && !is.complex(x) || any(is.na(x) & !is.nan(x)))
}

# A factor made by hand whose codes fall outside its levels would put
# peaks into the wrong spectra, and is refused as split() refuses it; so
# is NA.
refuse_bad_levels <- function(by, call = sys.call(-1L), ids = "'by'") {
    if (sum(tabulate(by, nlevels(by))) == length(by))
        return(invisible())
    if (anyNA(by))
        fail(sprintf("%s must not contain NA", ids), call, "velkora_error_ids")
    fail(sprintf("%s is a factor with bad levels: its codes must lie from 1 to nlevels(%s) (%d)",
                 ids, sub(".*'(.*)'.*", "\\1", ids), nlevels(by)), call, "velkora_error_ids")
}

# The ids of `spectra` name the spectra, each once; POSIXlt is read as the
# times it holds, as in 'by'.
refuse_spectra <- function(spectra, call = sys.call(-1L)) {
    if (inherits(spectra, "POSIXlt"))
        spectra <- as.POSIXct(spectra)
    if (!is.atomic(spectra) || is.raw(spectra))
        fail("'spectra' must be a vector of distinct ids without NA", call, "velkora_error_ids")
    refuse_integer64(spectra, "spectra", call)
    repeated <- if (inherits(spectra, "integer64")) anyDuplicated(as.character(spectra))
                else anyDuplicated(spectra)
    if (has_na(spectra) || repeated)
        fail("'spectra' must be a vector of distinct ids without NA", call, "velkora_error_ids")
    spectra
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

# An argument's name in quotes, as messages name it, or a phrase that
# names it already ("the column 'id'").
quoted_arg <- function(arg) if (grepl("'", arg, fixed = TRUE)) arg else sprintf("'%s'", arg)

# "'a', 'b' and 'c'", for messages.
quoted <- function(x) {
    x <- sprintf("'%s'", x)
    if (length(x) <= 1L) return(if (length(x)) x else "none")
    paste(paste(x[-length(x)], collapse = ", "), "and", x[length(x)])
}

# Counts given in the wrong place, as in split_peaks(f$lengths, f$mz,
# f$intensity) or split_peaks(f$mz, f$lengths, f$intensity): whole numbers
# in 'mz' or 'intensity' that add up to the length of what came as
# 'lengths' or of 'mz'. Only an error looks, since it reads a whole column.
swapped_counts <- function(mz, intensity, lengths) {
    counts <- function(x, n) is_counts(x) && !anyNA(x) && sum(x) == n && all(x >= 0 & x == trunc(x))
    if (counts(mz, length(lengths)))
        paste("; 'mz' holds such counts, adding up to the length of 'lengths':",
              "the arguments go as split_peaks(mz, intensity, lengths)")
    else if (counts(intensity, length(mz)))
        paste("; 'intensity' holds such counts, adding up to the length of 'mz':",
              "the arguments go as split_peaks(mz, intensity, lengths)")
    else ""
}
