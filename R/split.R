#' Split flat columns into peak matrices
#'
#' The inverse of [flatten_peaks()] and of [peak_table()]: flat columns, or
#' a table with one row per peak, become a list of peak matrices again.
#'
#' The spectra are given either by `lengths`, the number of peaks of each
#' spectrum with the rows in spectrum order, or by `by`, the spectrum of
#' each peak, with the rows in any order. With `by`, the rules are those of
#' `split(x, f = by)`: a factor gives one spectrum for each of its levels,
#' unused ones included (as spectra without peaks), and other ids one for
#' each level of `factor(by)`, in the order of the levels and named by them.
#' `spectra` names the spectra instead, in the order wanted: ids stored as
#' text or numbers (by a database, a file or another tool) keep neither the
#' order of the spectra nor those without peaks, and `factor()` would sort
#' them as text, `"10"` before `"2"`.
#'
#' @section Where it differs from split():
#' The grouping is `split(x, by)`'s but for three cases, each on purpose:
#' * `bit64::integer64` ids are put in the order of their numbers, where
#'   `factor()` orders them by their bits (negative numbers after the
#'   positive ones).
#' * Ids of classes whose elements [unique()] strips of their class
#'   (`as.hexmode()`, `as.roman()`) are taken as the numbers they hold:
#'   `split()` names the levels by those numbers and then finds none of the
#'   classed ids among them, dropping every row.
#' * Ids whose text is `NA` (times too far off to print) are refused, where
#'   `split()` drops their rows without a word.
#'
#' Double ids are named as [as.character()] names them, as `factor()` does:
#' `1e+05` where the integer `100000L` is named `"100000"`, and `0.1 + 0.2`
#' as `"0.3"`, so that numbers that print alike are one spectrum. A database
#' that gives a column back as REAL where it was written as INTEGER
#' therefore renames such spectra: convert the ids with [as.integer()]
#' first, or give `spectra`, which is matched by value.
#'
#' @section How spectra are matched:
#' With `spectra`, each id of `by` is looked up among them with [match()]'s
#' rules, and one that is not found is an error:
#' * numbers against numbers by their values, whatever their types: `2L`
#'   and `2` are one id;
#' * text against text as [match()] compares it, one text in two encodings
#'   alike, and numbers against text by the text that [as.character()]
#'   gives them (`1e+05`, not `"100000"`);
#' * a factor by its labels, against text or numbers;
#' * `bit64::integer64` against numbers of any type by the whole numbers
#'   they hold (doubles that are not whole, or beyond 2^63, match nothing),
#'   and against text or a factor by its text.
#'
#' Ids in several columns (see `columns`) are matched column by column
#' when `spectra` is a data frame with the same columns, one row a
#' spectrum, such as the spectra table of a database; a vector is matched
#' to the ids joined by `"."`, and is refused where two spectra's joined
#' ids read alike.

#' @section Order of the peaks:
#' Within a spectrum, peaks keep the order of their rows. Flat columns from
#' [flatten_peaks()] are in the order of the matrices, but the rows of a
#' table have no order of their own: a database query without `ORDER BY`,
#' one with `ORDER BY spectrum` alone, or one that sorts by intensity can
#' give a spectrum's peaks in any order. With `by`, `split_peaks()`
#' therefore looks at the m/z of each spectrum once it is cut, and warns,
#' saying in how many spectra the m/z that are not `NA` decrease, unless
#' `sort_mz` says what to do: `sort_mz = TRUE` puts the peaks of each spectrum in m/z order (peaks
#' of equal m/z, and `NA` m/z last, in row order), so that sorted spectra
#' come back from a table in any row order exactly as they were;
#' `sort_mz = FALSE` keeps the rows' order without a word, for peaks kept
#' in another order on purpose. A query with `ORDER BY spectrum, mz` gives
#' the peaks in m/z order too, but puts the `NA` m/z that [pack_peaks()]
#' pads with first.
#'
#' @section What is kept:
#' The result's matrices are double, with column names `"mz"` and
#' `"intensity"` and no row names, whatever the columns were: integers and
#' logicals become doubles, and classes and names of the columns are
#' dropped. The spectra are named by `names(lengths)`, the levels of `by`
#' (a factor) or of `factor(by)`, or `spectra`; a spectrum without peaks, such as a `NULL`
#' element of a list that went through [flatten_peaks()], is a 0 x 2
#' matrix.
#'
#' @section Tables from several runs:
#' Ids must be unique across all the tables that are put together: two
#' runs read with the same reader usually name their spectra alike (`s1`,
#' `s2`, ...), and `rbind()` of their tables would merge spectra. Keep the
#' run in a column of its own and name both columns, as in
#' `split_peaks(table, columns = list(spectrum = c("run", "spectrum")))`,
#' which gives only the spectra that occur, named `"A.s1"`, or with
#' `spectra` a data frame of the two columns (see "How spectra are
#' matched"). Or make the ids unique before binding, with
#' `table$spectrum <- paste(run, table$spectrum)`. `interaction()` keeps
#' every combination of its factors' levels, so that spectra found in
#' neither run come back without peaks, unless it is given `drop = TRUE`:
#' `interaction(run, table$spectrum, drop = TRUE, lex.order = TRUE)`.

#' @section Speed:
#' Every kind of ids takes one shape: the spectrum of each row and the
#' spectra's names, as [split()] turns a grouping into codes and levels.
#' The rows of equal ids are grouped once; which groups are one spectrum,
#' and in what order the spectra come, are then decided on one id of each
#' group, by [factor()]'s own rules (or by [match()] against `spectra`), so
#' that the result never depends on which package is installed. collapse
#' (1.9.0 or later) groups the ids, with its hash or, for long columns of
#' text and of numbers not sorted by m/z too, its radix sort, whose order
#' then cuts the columns, gathers shuffled rows into their spectra in one
#' pass and sorts rows by spectrum and m/z; base R's
#' `order(method = "radix")` (numbers, sorted once, by m/z too where they
#' are to be sorted so, and text that seldom repeats), [duplicated()] and
#' [match()] do it otherwise, or
#' with `options(Velkora.use_collapse = FALSE)`. Ids that come spectrum by
#' spectrum are cut as counts, without sorting. Spectra in order are cut
#' with `vctrs::vec_chop()` when vctrs 0.6.0 or later is installed, several
#' times faster than with [split()]; `options(Velkora.use_vctrs = FALSE)`
#' keeps to `split()`. The look at the m/z order asks [is.unsorted()] of
#' each spectrum where spectra are long, and sorts by spectrum and m/z,
#' which finds rows in order in one pass, where they are short. Whether
#' either package can be used is found once each time its namespace is
#' loaded; [velkora_accelerators()] tells which are used, and what to
#' install where one is missing or too old.
#'
#' @param mz,intensity Numeric vectors holding the peaks of all spectra end
#'   to end; either may be `NULL`, in which case its column is filled with
#'   `NA`. Values are converted with [as.double()], each column once, so
#'   that R warns once about strings that are not numbers. A factor is
#'   refused (its codes are no values: convert it with
#'   `as.numeric(as.character(x))`), and so is a list. Instead of the other
#'   arguments, `mz` may be the list that [flatten_peaks()] returns or a
#'   data frame with columns `spectrum`, `mz` and `intensity` (or the ones
#'   `columns` names), such as [peak_table()] returns; its `spectrum` column
#'   is then taken as `by`.
#' @param lengths Non-negative whole numbers, the number of peaks of each
#'   spectrum, as a plain numeric vector or a table from [table()]; they
#'   must add up to the length of `mz` and of `intensity`. A list, a factor
#'   or a number of another class is refused. Counts from `table(id)` fit
#'   only rows sorted by their ids: for others, give `by = id`. Since a
#'   table's rows may come in any order, the m/z are then looked at as with
#'   `by` (see "Order of the peaks"). Since the third argument is `lengths`,
#'   ids given there by position are read as counts: where they do not add
#'   up to the columns' length, the error says to give them as `by =`.
#' @param by Instead of `lengths`: the spectrum of each peak, a vector or a
#'   factor as long as `mz` and `intensity`, without `NA` (`NaN` is an id,
#'   `"NaN"`, as in `split()`). Classed ids are read through their class's
#'   methods, as [factor()] reads them (dates, times, `POSIXlt` included;
#'   `bit64::integer64` when bit64 is installed). Ids are one spectrum when
#'   `factor()` makes them one level: text as [match()] compares it, one
#'   text in two encodings alike, but text marked `"bytes"` apart from the
#'   same bytes otherwise marked, which `factor()` cannot put in order (give
#'   `spectra` for such ids); numbers by their text, so that `0` and `-0`
#'   are one spectrum. Ids whose text is `NA` (times too far off to print)
#'   cannot name a spectrum and are refused, where `split()` would drop
#'   their rows.
#' @param spectra With `by`: the ids of the spectra, in the order wanted,
#'   each once, for example the spectra table of a database. The result has
#'   exactly these spectra, in this order and named by them, those without
#'   peaks as 0 x 2 matrices; an id in `by` that is not among them is an
#'   error. See "How spectra are matched". For a table whose spectra are
#'   named by several columns, a data frame with those columns.
#' @param sort_mz With `by`: `TRUE` to put the peaks of each spectrum in
#'   m/z order, `FALSE` to keep the rows' order, `NA` (the default) to keep
#'   it and warn when the m/z of some spectrum decrease. See "Order of the
#'   peaks". With `lengths`, `TRUE` sorts too, and `NA` is `FALSE`.
#' @param columns With a table given alone as `mz`: the names of its
#'   columns, as a list (or character vector) with elements `spectrum`,
#'   `mz` and `intensity`, each defaulting to its own name, such as
#'   `list(spectrum = "id", mz = "mass", intensity = "int")`. `spectrum`
#'   may name several columns, such as `c("run", "scan")`: each spectrum is
#'   then a combination of their ids that occurs, in the order of the first
#'   column's ids, then the second's, and named as [split()] with a list of
#'   factors names it: `"a.1"` for run `a`, scan `1`. The combinations are
#'   told apart by their ids, not their names, so run `a1` with an empty
#'   scan (`"a1."`) is another spectrum, and so are two whose names read
#'   alike.
#' @returns A list of peak matrices as made by [pack_peaks()], one for each
#'   element of `lengths` and named by `names(lengths)`, or one for each
#'   level of `by` (a factor) or of `factor(by)` (or id of `spectra`) and
#'   named by it; a spectrum
#'   without peaks is a 0 x 2 matrix. `split_peaks(flatten_peaks(p))` is
#'   identical to `p`, and so is `split_peaks(peak_table(p))` when `p` is
#'   named (unnamed spectra come back named `"1"`, `"2"`, ...), for any list
#'   `p` made by [pack_peaks()], but for `NULL` elements, which come back as
#'   0 x 2 matrices.
#' @seealso [split()] with [Map()], the base R way; [flatten_peaks()],
#'   [peak_table()], [pack_peaks()]; [velkora-conditions] for the classes
#'   of its errors and warnings, and [Velkora] for an overview.
#' @export
#' @examples
#' split_peaks(c(100, 200, 300), c(1, 2, 3), c(a = 2, b = 0, c = 1))
#'
#' p <- pack_peaks(list(s1 = c(100, 200), s2 = 300), list(c(1, 2), 3))
#' identical(split_peaks(flatten_peaks(p)), p)
#'
#' # by the spectrum of each peak, in any order
#' split_peaks(c(300, 100, 200), c(3, 1, 2), by = c("s2", "s1", "s1"))
#'
#' # rows sorted by intensity: back in m/z order, with the spectra wanted
#' table <- peak_table(p)
#' top <- table[order(-table$intensity), ]
#' top$spectrum <- as.character(top$spectrum)
#' split_peaks(top, spectra = c("s1", "s2", "s3"), sort_mz = TRUE)
split_peaks <- function(mz = NULL, intensity = NULL, lengths, by, spectra = NULL,
                        sort_mz = NA, columns = NULL) {
    split_into(mz, intensity, lengths, by, spectra, sort_mz, columns, sys.call(),
               alone = missing(intensity))$peaks
}

# What split_peaks() does, for it and for as_mass_peaks(), which takes a
# table's `extra` column too, cut as the others are, and the columns cut
# but not packed. `lengths` and `by` missing in the caller are missing
# here too; `alone` says whether `mz` came alone.
split_into <- function(mz = NULL, intensity = NULL, lengths, by, spectra = NULL, sort_mz = NA,
                       columns = NULL, call, alone = TRUE, extra = NULL) {
    grouped <- !missing(by)
    from_table <- FALSE
    fast <- accelerators_used()
    # how messages name the ids: the argument, or the table's column
    ids <- "'by'"
    more <- NULL
    if (missing(lengths) && alone && !grouped) {
        if (is.data.frame(mz)) {
            columns <- table_columns(mz, columns, call, extra)
            from_table <- TRUE
            intensity <- .subset2(mz, columns$intensity)
            if (!is.null(extra) && !is.null(columns[[extra]]))
                more <- .subset2(mz, columns[[extra]])
            if (length(columns$spectrum) == 1L) {
                by <- .subset2(mz, columns$spectrum)
                ids <- sprintf("the column '%s'", columns$spectrum)
                if (is.data.frame(spectra)) {
                    refuse_absent_id_columns(spectra, columns$spectrum, call)
                    spectra <- .subset2(spectra, columns$spectrum)
                }
            } else {
                by <- combined_ids(mz[columns$spectrum], call, spectra, fast)
                spectra <- by$spectra
                by <- by$ids
            }
            grouped <- TRUE
            mz <- .subset2(mz, columns$mz)
        } else if (is_flat_peaks(mz) && is.null(extra)) {
            intensity <- mz$intensity
            lengths <- mz$lengths
            mz <- mz$mz
        } else if (!is.null(extra)) {
            fail("'peaks' must be a table of peaks or a list of peak matrices", call)
        }
    }
    if (!is.null(columns) && !from_table)
        fail("'columns' goes with a table given alone", call)
    refuse_column(mz, "mz", call)
    refuse_column(intensity, "intensity", call)
    if (!grouped && missing(lengths))
        fail("one of 'lengths' and 'by' must be supplied", call)
    if (!is.logical(sort_mz) || length(sort_mz) != 1L)
        fail("'sort_mz' must be TRUE, FALSE or NA", call)
    rows <- max(length(mz), length(intensity))
    if (grouped) {
        if (!missing(lengths))
            fail("give 'lengths' or 'by', not both", call)
        by <- as_ids(by, call, ids, counted = TRUE)
        if (!is.null(spectra))
            spectra <- refuse_spectra(spectra, call)
        total <- length(by)
    } else {
        if (!is.null(spectra))
            fail("'spectra' goes with 'by', not with 'lengths'", call)
        if (!is_counts(lengths))
            fail(sprintf("'lengths' must be a plain numeric vector, not %s%s", a_kind_of(lengths),
                         if (inherits(lengths, "integer64"))
                             ": convert it with as.integer() once bit64 is loaded (loadNamespace(\"bit64\"))"
                         else if (is.atomic(lengths) && length(lengths) == rows && rows > 1)
                             "; if it holds the spectrum of each peak, give it as 'by ='"
                         else ""), call, "velkora_error_lengths")
        if (anyNA(lengths) || any(lengths < 0) || any(lengths != trunc(lengths)))
            fail(paste0("'lengths' must be non-negative whole numbers without NA",
                        swapped_counts(mz, intensity, lengths)), call, "velkora_error_lengths")
        total <- sum(lengths)
    }
    if (!is.null(more) && (is.factor(more) || !is.numeric(more) && !is.logical(more)))
        fail(sprintf("the column '%s' must be numeric, not %s", columns[[extra]], a_kind_of(more)),
             call)
    if (!is.null(mz) && length(mz) != total || !is.null(intensity) && length(intensity) != total ||
        !is.null(more) && length(more) != total) {
        given <- c(mz = length(mz), intensity = length(intensity), extra = length(more))
        given <- given[c(!is.null(mz), !is.null(intensity), !is.null(more)) & given != total]
        fail(sprintf("%s differs from the length of '%s' (%.0f)%s",
                     if (grouped) sprintf("length of %s (%.0f)", ids, total)
                     else sprintf("sum of 'lengths' (%.0f)", total), names(given)[1L], given[[1L]],
                     if (grouped) ""
                     else if (nzchar(swapped <- swapped_counts(mz, intensity, lengths))) swapped
                     else if (length(lengths) == given[[1L]])
                         "; for the spectrum of each peak, give 'by =' instead of 'lengths'"
                     else ""), call, "velkora_error_lengths")
    }
    # counts from table() fit only rows in spectrum order, which a table's
    # rows need not be: their m/z are looked at, as with ids
    tabled <- !grouped && inherits(lengths, "table")
    mz <- as_column(mz, call)
    intensity <- as_column(intensity, call)
    more <- as_column(more, call)
    g <- if (grouped) grouping(by, spectra, call, ids, fast, if (isTRUE(sort_mz)) mz)
         else counted(lengths)
    order <- spectrum_order(g, if (isTRUE(sort_mz)) mz, fast)
    pieces <- cut_column(mz, g, order, fast)
    intensity <- cut_column(intensity, g, order, fast)
    if ((grouped || tabled) && is.na(sort_mz) && !is.null(mz))
        warn_decreasing(pieces, mz, g, call, fast)
    if (!is.null(extra))
        return(list(lengths = g$lengths, mz = pieces, intensity = intensity,
                    extra = cut_column(more, g, order, fast)))
    # doubles cut here, which pack_peaks() takes as they are: nothing for it
    # to refuse or convert, and no handlers (4 us of a 3-row call)
    peaks <- .Call(C_pack_peaks, pieces, intensity)
    names(peaks) <- names(g$lengths)
    list(peaks = peaks)
}

# Ids in several columns: the spectrum is their combination, as split()
# with a list of factors has it (only those that occur, and in the order of
# the first column, then the second, ...), named as split() names it, the
# ids joined by ".", each combination a spectrum of its own however its
# names read. Each column is numbered as factor() would number it, and the
# combinations by those numbers. `spectra`, a data frame with the same
# columns, gives the spectra instead, matched column by column; a vector
# of names is matched to the joined names, which must then name one
# spectrum each. Returns the spectrum of each row as a factor, and what is
# left of `spectra` to match it to.
combined_ids <- function(columns, call, spectra, fast) {
    if (is.data.frame(spectra))
        return(list(ids = spectra_of_columns(columns, spectra, call), spectra = NULL))
    if (!is.null(spectra))
        spectra <- refuse_spectra(spectra, call)
    code <- 0
    sizes <- integer()
    levels <- list()
    for (name in names(columns)) {
        column <- as_ids(columns[[name]], call, sprintf("the column '%s'", name), counted = TRUE)
        spectrum <- spectrum_codes(column, NULL, call, sprintf("the column '%s'", name), fast)
        sizes <- c(sizes, length(spectrum$names))
        levels <- c(levels, list(spectrum$names))
        code <- code * length(spectrum$names) + (row_spectra(spectrum) - 1)
    }
    refuse_combinations(sizes, call)
    distinct <- sort(unique(code))
    # each combination's place in each column, from the last column back
    places <- list()
    rest <- distinct
    for (i in rev(seq_along(sizes))) {
        places[[i]] <- levels[[i]][rest %% sizes[i] + 1]
        rest <- rest %/% sizes[i]
    }
    names <- do.call(paste, c(places, sep = "."))
    if (!is.null(spectra) && (repeated <- anyDuplicated(names)))
        fail(sprintf(paste("\"%s\" names more than one spectrum of the columns %s, whose ids are",
                           "joined by \".\": give 'spectra' as a data frame with these columns"),
                     names[repeated], quoted(names(columns))), call, "velkora_error_ids")
    codes <- match(code, distinct)
    # names of spectra not among 'spectra' are refused here, where the
    # columns they come from are at hand
    if (!is.null(spectra))
        joined_among(columns, names, codes, spectra, call)
    list(ids = coded_factor(codes, names), spectra = spectra)
}

# Ids in several columns joined by ".", as split() names the combinations.
joined_ids <- function(columns) do.call(paste, c(lapply(unname(as.list(columns)), as.character), sep = "."))

# The place among 'spectra' of the spectra named by `names`, ids joined by
# "."; `codes` are the spectrum of each row of `columns`. A name not among
# them is refused, with the rows' combinations of ids.
joined_among <- function(columns, names, codes, spectra, call) {
    at <- matched_ids(names, spectra)
    if (anyNA(at)) {
        unknown <- is.na(at)[codes]
        refuse_unknown_rows(columns, unknown, call,
                            sprintf(paste("the id columns %s, joined by \".\", have ids that are not among",
                                          "'spectra', such as \"%s\""),
                                    quoted(names(columns)), names[codes[which(unknown)[1L]]]))
    }
    at
}
refuse_combinations <- function(sizes, call) {
    if (prod(as.double(sizes)) > 2^53)
        fail("the id columns have too many combinations of ids to number", call, "velkora_error_ids")
}

# The id columns of a table that `columns` names, "spectrum" by default.
id_columns <- function(columns) if (is.null(columns[["spectrum"]])) "spectrum" else columns[["spectrum"]]

# `spectra`, a data frame, must hold the id columns `wanted`.
refuse_absent_id_columns <- function(spectra, wanted, call) {
    absent <- setdiff(wanted, names(spectra))
    if (length(absent))
        fail(sprintf("'spectra' is a data frame without the id column%s %s", if (length(absent) > 1L) "s" else "",
                     quoted(absent)), call, "velkora_error_ids")
}

# The spectrum of each row among the rows of `spectra`, a data frame with
# the id columns: each column's ids are matched as 'by' is matched to
# 'spectra', and the combinations by the places so found.
spectra_of_columns <- function(columns, spectra, call) {
    refuse_absent_id_columns(spectra, names(columns), call)
    wanted <- 0
    code <- 0
    sizes <- integer()
    for (name in names(columns)) {
        column <- as_ids(columns[[name]], call, sprintf("the column '%s'", name))
        known <- as_ids(.subset2(spectra, name), call, sprintf("the column '%s' of 'spectra'", name))
        ids <- unique(known)
        sizes <- c(sizes, length(ids))
        wanted <- wanted * length(ids) + (matched_ids(known, ids) - 1)
        at <- matched_ids(column, ids)
        if (anyNA(at))
            refuse_unknown_rows(columns, is.na(at), call,
                                sprintf("the column '%s' has ids that are not among 'spectra', such as \"%s\"",
                                        name, as.character(column[which(is.na(at))[1L]])))
        code <- code * length(ids) + (at - 1)
    }
    refuse_combinations(sizes, call)
    if (repeated <- anyDuplicated(wanted))
        fail(sprintf("'spectra' must name each spectrum once, and its row %d repeats one", repeated),
             call, "velkora_error_ids")
    at <- match(code, wanted)
    if (anyNA(at)) {
        row <- which(is.na(at))[1L]
        refuse_unknown_rows(columns, is.na(at), call,
                            sprintf("the id columns have combinations that are not among 'spectra', such as %s",
                                    paste(sprintf("%s \"%s\"", names(columns),
                                                  vapply(columns, function(x) as.character(x[row]), "")),
                                          collapse = " and ")))
    }
    names <- joined_ids(spectra[names(columns)])
    coded_factor(at, names)
}

# The error for rows whose spectrum is not among 'spectra', where the ids
# are in several columns: the ids are the distinct combinations of those
# rows, in the order the rows come, as a data frame of the id columns.
refuse_unknown_rows <- function(columns, unknown, call, message) {
    rows <- which(unknown)
    ids <- list2DF(lapply(columns, `[`, rows))
    fail(message, call, "velkora_error_not_among_spectra", ids = ids[!duplicated(ids), , drop = FALSE])
}

# A flat column as plain doubles, converted here once, as the routine would
# convert each spectrum's part of it (factors are refused before), so that
# R warns once about strings that are no numbers instead of once a
# spectrum, and the cut gets plain doubles, whose runs vctrs cuts (it cuts
# a matrix into rows). integer64 goes through bit64's own method; other
# classed doubles (dates, times) are copied as their numbers. What R warns
# about converting is warned in the name of the function called.
as_column <- function(x, call) {
    if (is.null(x) || is.double(x) && !is.object(x) && is.null(dim(x)))
        return(x)
    # plain integers and logicals cannot warn: no handler (2 us of a 3-row call)
    if ((is.integer(x) || is.logical(x)) && !is.object(x))
        return(as.double(x))
    in_name_of(if (inherits(x, "integer64")) as.double(x) else as.double(unclass(x)), call)
}

# A factor made by hand from codes known to lie within its levels, which
# spares factor() sorting out levels and matching every value to them.
coded_factor <- function(codes, levels) {
    attributes(codes) <- list(levels = as.character(levels), class = "factor")
    codes
}

# Ids as split() and factor() take them, checked: a vector or a factor,
# without NA (NaN is an id, "NaN"), a factor's codes within its levels,
# which callers that count the codes anyway (`counted`) leave to the
# count. POSIXlt, a list of fields, is read as the times it holds, and
# ids of classes that unique() drops (hexmode, roman) without their class,
# since factor() names its levels by the ids as unique() leaves them and
# then matches the classed ids to them, which can miss them all.
as_ids <- function(by, call, ids = "'by'", counted = FALSE) {
    if (is.object(by) && inherits(by, "POSIXlt"))
        by <- as.POSIXct(by)
    refuse_ids(by, call, ids)
    if (is.factor(by)) {
        if (!counted)
            refuse_bad_levels(by, call, ids)
    } else if (is.object(by) && length(by) && !is.object(unique(by[1L]))) {
        by <- as.vector(unclass(by))
    }
    by
}
