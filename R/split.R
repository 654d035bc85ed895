#' Split flat columns into peak matrices
#'
#' The inverse of [flatten_peaks()] and of [peak_table()]: flat columns, or
#' a table with one row per peak, become a list of peak matrices again.
#'
#' The spectra are given either by `lengths`, the number of peaks of each
#' spectrum with the rows in spectrum order, or by `by`, the spectrum of
#' each peak, with the rows in any order. With `by`, the rules are those of
#' `split(x, f = by)`: there is one spectrum for each level of
#' `factor(by)` (a factor's own levels, unused ones included, give spectra
#' without peaks), in the order of the levels and named by them. `spectra`
#' names the spectra instead, in the order wanted: ids stored as text or
#' numbers (by a database, a file or another tool) keep neither the order
#' of the spectra nor those without peaks, and `factor()` would sort them
#' as text, `"10"` before `"2"`.
#'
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
#' dropped. The spectra are named by `names(lengths)`, the levels of
#' `factor(by)` or `spectra`; a spectrum without peaks, such as a `NULL`
#' element of a list that went through [flatten_peaks()], is a 0 x 2
#' matrix.
#'
#' @section Tables from several runs:
#' Ids must be unique across all the tables that are put together: two
#' runs read with the same reader usually name their spectra alike (`s1`,
#' `s2`, ...), and `rbind()` of their tables would merge spectra. Make the
#' ids unique before binding, for example with
#' `table$spectrum <- paste(run, table$spectrum)` or
#' `interaction(run, table$spectrum, lex.order = TRUE)`.
#'
#' @section Speed:
#' When the collapse package (1.9.0 or later) is installed, ids are grouped
#' by its radix sort (a factor by its codes), in compiled code, and the
#' columns are cut into spectra with `collapse::gsplit()`; only the
#' distinct ids are then put in the order that [factor()] gives them, with
#' `factor()`'s own rules. Without collapse, or with
#' `options(Velkora.use_collapse = FALSE)`, `split_peaks()` calls
#' `factor()` on the distinct ids and [split()], several times slower on
#' many spectra. Both ways give identical results. With `sort_mz = TRUE`
#' the rows are sorted once, by spectrum and m/z together. Spectra that are
#' runs of the rows (given by `lengths`, or sorted) are cut with
#' `vctrs::vec_chop()` when vctrs 0.6.0 or later is installed, several
#' times faster than with `split()`; `options(Velkora.use_vctrs = FALSE)`
#' keeps to `split()`.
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
#'   ids given there by position are read as counts: `split_peaks()` warns
#'   when `lengths`, given by position, is as long as the columns and not
#'   all ones; given by name, from [table()] or in the list that
#'   [flatten_peaks()] returns, it is taken as counts without a word.
#' @param by Instead of `lengths`: the spectrum of each peak, a vector or a
#'   factor as long as `mz` and `intensity`, without `NA`. Classed ids are
#'   read through their class's methods, as [factor()] reads them (dates,
#'   times; `bit64::integer64` when bit64 is installed).
#' @param spectra With `by`: the ids of the spectra, in the order wanted,
#'   each once, for example the spectra table of a database. The result has
#'   exactly these spectra, in this order and named by them, those without
#'   peaks as 0 x 2 matrices; an id in `by` that is not among them is an
#'   error.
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
#'   level of `factor(by)` (or id of `spectra`) and named by it; a spectrum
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
    call <- sys.call()
    grouped <- !missing(by)
    from_table <- FALSE
    # counts given as the third argument by position, where ids may have
    # been meant; by name, from flatten_peaks() or from table(), they are
    # what the call says
    positional <- !missing(lengths) && all(is.na(pmatch(names(call), "lengths")))
    if (missing(lengths) && missing(intensity) && !grouped) {
        if (is_flat_peaks(mz)) {
            intensity <- mz$intensity
            lengths <- mz$lengths
            mz <- mz$mz
        } else if (is.data.frame(mz)) {
            columns <- table_columns(mz, columns, call)
            from_table <- TRUE
            intensity <- mz[[columns$intensity]]
            by <- if (length(columns$spectrum) == 1L) mz[[columns$spectrum]]
                  else combined_ids(mz[columns$spectrum], call)
            grouped <- TRUE
            mz <- mz[[columns$mz]]
        }
    }
    if (!is.null(columns) && !from_table)
        fail("'columns' goes with a table given alone", call)
    refuse_column(mz, "mz")
    refuse_column(intensity, "intensity")
    if (!grouped && missing(lengths))
        fail("one of 'lengths' and 'by' must be supplied", call)
    if (!is.logical(sort_mz) || length(sort_mz) != 1L)
        fail("'sort_mz' must be TRUE, FALSE or NA", call)
    rows <- max(length(mz), length(intensity))
    if (grouped) {
        if (!missing(lengths))
            fail("give 'lengths' or 'by', not both", call)
        refuse_ids(by)
        if (!is.null(spectra))
            refuse_spectra(spectra)
        total <- length(by)
        counted <- sprintf("length of 'by' (%.0f)", total)
    } else {
        if (!is.null(spectra))
            fail("'spectra' goes with 'by', not with 'lengths'", call)
        if (!is_counts(lengths))
            fail(sprintf("'lengths' must be a plain numeric vector, not %s", a_kind_of(lengths)), call,
                 "velkora_error_lengths")
        if (anyNA(lengths) || any(lengths < 0) || any(lengths != trunc(lengths)))
            fail(paste0("'lengths' must be non-negative whole numbers without NA",
                        swapped_counts(mz, lengths)), call, "velkora_error_lengths")
        total <- sum(lengths)
        counted <- sprintf("sum of 'lengths' (%.0f)", total)
    }
    given <- c(mz = length(mz), intensity = length(intensity))
    given <- given[c(!is.null(mz), !is.null(intensity)) & given != total]
    if (length(given))
        fail(sprintf("%s differs from the length of '%s' (%.0f)%s",
                     counted, names(given)[1L], given[[1L]],
                     if (grouped) ""
                     else if (nzchar(swapped <- swapped_counts(mz, lengths))) swapped
                     else if (length(lengths) == given[[1L]])
                         "; for the spectrum of each peak, give 'by =' instead of 'lengths'"
                     else ""), call, "velkora_error_lengths")
    # counts from table() fit only rows in spectrum order, which a table's
    # rows need not be: their m/z are looked at, as with ids
    tabled <- !grouped && inherits(lengths, "table")
    if (positional && !tabled)
        warn_lengths_as_ids(lengths, rows, call)
    mz <- as_column(mz)
    intensity <- as_column(intensity)
    sorting <- if (isTRUE(sort_mz)) mz
    cut <- if (grouped) cut_by_ids(by, spectra, sorting, call)
           else cut_by_counts(lengths, sorting)
    pieces <- cut$chop(mz)
    peaks <- routine(.Call(C_pack_peaks, pieces, cut$chop(intensity)), call)
    names(peaks) <- names(cut$lengths)
    if ((grouped || tabled) && is.na(sort_mz) && !is.null(mz))
        warn_decreasing(pieces, if (cut$in_order) mz, cut$lengths, call)
    peaks
}

# Ids in several columns: the spectrum is their combination, as split()
# with a list of factors has it (only those that occur, and in the order of
# the first column, then the second, ...), named as split() names it, the
# ids joined by ".", each combination a spectrum of its own however its
# names read. Each column is numbered as factor() would number it, and the
# combinations by those numbers.
combined_ids <- function(columns, call) {
    code <- 0
    sizes <- integer()
    levels <- list()
    for (column in columns) {
        refuse_ids(column, call)
        if (is.factor(column))
            refuse_bad_levels(column, tabulate(column, nlevels(column)), call)
        spectrum <- spectrum_codes(column, NULL, call)
        sizes <- c(sizes, length(spectrum$names))
        levels <- c(levels, list(spectrum$names))
        code <- code * length(spectrum$names) + (spectrum$codes - 1)
    }
    if (prod(as.double(sizes)) > 2^53)
        fail("the id columns have too many combinations of ids to number", call, "velkora_error_ids")
    distinct <- sort(unique(code))
    # each combination's place in each column, from the last column back
    places <- list()
    rest <- distinct
    for (i in rev(seq_along(sizes))) {
        places[[i]] <- levels[[i]][rest %% sizes[i] + 1]
        rest <- rest %/% sizes[i]
    }
    coded_factor(match(code, distinct), do.call(paste, c(places, sep = ".")))
}

# A flat column as plain doubles, converted here once, as the routine would
# convert each spectrum's part of it (factors are refused before), so that
# R warns once about strings that are no numbers instead of once a
# spectrum, and the cut gets plain doubles, whose runs vctrs cuts (it cuts
# a matrix into rows). integer64 goes through bit64's own method; other
# classed doubles (dates, times) are copied as their numbers.
as_column <- function(x) {
    if (inherits(x, "integer64")) as.double(x)
    else if (is.null(x) || is.double(x) && !is.object(x) && is.null(dim(x))) x
    else as.double(unclass(x))
}

# How split_peaks() cuts flat columns into spectra: a list of `lengths`,
# the number of peaks of each spectrum, named; `chop`, a function that
# cuts a column into one vector a spectrum, NULL staying NULL; and
# `in_order`, whether the rows are in spectrum order as they came. When `mz`
# is given, the peaks of each spectrum are put in m/z order; R's radix sort
# and collapse's are stable, so peaks of equal m/z keep their rows' order.

# Counts: each spectrum is a run of the rows.
cut_by_counts <- function(lengths, mz = NULL) {
    order <- if (!is.null(mz)) order(rep.int(seq_along(lengths), lengths), mz, method = "radix")
    list(lengths = lengths, in_order = is.null(order), chop = run_chopper(lengths, order))
}

# Rows numbered by their spectrum, 1 to length(lengths), taken in `order`:
# runs, unless the rows are out of order and no order is given, where
# split() goes through the column once, writing to each spectrum in turn.
cut_by_codes <- function(codes, lengths, order = NULL) {
    if (is.null(order) && is.unsorted(codes)) {
        spectrum <- coded_factor(codes, seq_along(lengths))
        return(list(lengths = lengths, in_order = FALSE,
                    chop = function(x) if (!is.null(x)) split(x, spectrum)))
    }
    list(lengths = lengths, in_order = is.null(order), chop = run_chopper(lengths, order))
}

# A function that cuts a column, its rows taken in `order`, into runs of
# `lengths`. vctrs (0.6.0 or later) copies each run in one block, several
# times faster than split(), which numbers every row and is used otherwise.
run_chopper <- function(lengths, order) {
    if (use_vctrs() && max(0, lengths) <= .Machine$integer.max) {
        sizes <- as.integer(lengths)
        return(function(x) if (!is.null(x)) vctrs::vec_chop(if (is.null(order)) x else x[order],
                                                             sizes = sizes))
    }
    spectrum <- coded_factor(rep.int(seq_along(lengths), lengths), seq_along(lengths))
    function(x) if (!is.null(x)) split(if (is.null(order)) x else x[order], spectrum)
}

# A factor made by hand from codes known to lie within its levels, which
# spares factor() sorting out levels and matching every value to them.
coded_factor <- function(codes, levels) {
    attributes(codes) <- list(levels = as.character(levels), class = "factor")
    codes
}

# The spectrum of each peak: the spectra are those of split(x, by), or
# `spectra`. With collapse, the ids are grouped by its sort, and then only
# the distinct ids are put in order and named; without it, factor() or
# match() numbers every row.
cut_by_ids <- function(by, spectra, mz, call) {
    if (is.factor(by)) {
        counts <- tabulate(by, nlevels(by))
        refuse_bad_levels(by, counts, call)
        # codes in order are runs of the rows already, cut as counts are
        if (is.null(spectra) && !is.unsorted(as.integer(by))) {
            names(counts) <- levels(by)
            return(cut_by_counts(counts, mz))
        }
    }
    # factor() names its levels by the ids as unique() leaves them, which
    # for most classes (hexmode, roman) is without their class, and then
    # matches the ids with their class to them, which can miss them all:
    # such ids are taken without their class from the start
    if (is.object(by) && length(by) && !is.object(unique(by[1L])))
        by <- as.vector(unclass(by))
    keys <- if (length(by) && use_collapse()) id_keys(by)
    if (is.null(keys)) {
        spectrum <- spectrum_codes(by, spectra, call)
        lengths <- tabulate(spectrum$codes, length(spectrum$names))
        names(lengths) <- spectrum$names
        order <- if (!is.null(mz)) order(spectrum$codes, mz, method = "radix")
        return(cut_by_codes(spectrum$codes, lengths, order))
    }
    groups <- sorted_groups(keys, mz)
    spectrum <- spectra_of_groups(by, groups$first, spectra, call)
    if (anyDuplicated(spectrum$codes)) {
        # several groups are one spectrum (ids that print alike, or text in
        # two encodings): their rows are grouped again, by that spectrum
        codes <- integer(length(by))
        codes[groups$order] <- rep.int(spectrum$codes, groups$sizes)
        return(cut_by_ids(coded_factor(codes, spectrum$names), NULL, mz, call))
    }
    count <- length(spectrum$names)
    lengths <- integer(count)
    lengths[spectrum$codes] <- groups$sizes
    names(lengths) <- spectrum$names
    at <- spectrum$codes
    # spectra without peaks stay NULL, packed as 0 x 2 matrices
    in_place <- identical(at, seq_len(count))
    list(lengths = lengths, in_order = groups$in_order && in_place, chop = function(x) {
        if (is.null(x))
            return(NULL)
        pieces <- groups$gather(x)
        if (in_place)
            return(pieces)
        spectra <- vector("list", count)
        spectra[at] <- pieces
        spectra
    })
}

# What collapse groups: plain vectors that compare as the ids do. A
# factor's codes; integer64 as two doubles, how many times 2^32 it holds
# and what is left, which order as its numbers do where its bits do not;
# NULL for ids that collapse does not sort (complex).
id_keys <- function(by) {
    if (is.factor(by))
        return(list(as.integer(by)))
    if (inherits(by, "integer64")) {
        unit <- bit64::as.integer64(4294967296)
        return(list(as.double(by %/% unit), as.double(by %% unit)))
    }
    if (typeof(by) %in% c("logical", "integer", "double", "character"))
        list(if (is.null(attributes(by))) by else as.vector(unclass(by)))
}

# The rows grouped by their keys, the groups in sorted order (text in the
# order of its bytes): their sizes, the first row of each, the order that
# puts the rows group by group, whether they came so, and a function that
# gathers a column into one vector a group. With m/z, the rows are sorted
# once, by the keys and m/z together, and the sorted keys then grouped as
# they stand.
sorted_groups <- function(keys, mz) {
    keys <- unname(keys)
    sorted <- NULL
    if (!is.null(mz)) {
        sorted <- do.call(collapse::radixorder, c(keys, list(mz)))
        keys <- lapply(keys, `[`, sorted)
    }
    groups <- collapse::GRP(if (length(keys) == 1L) keys[[1L]] else keys,
                            sort = TRUE, return.groups = FALSE, call = FALSE)
    if (is.null(sorted)) {
        order <- groups$order
        # rows that came group by group are runs, cut in one copy each
        in_order <- isTRUE(attr(order, "sorted"))
        return(list(sizes = groups$group.sizes, first = order[attr(order, "starts")],
                    order = order, in_order = in_order,
                    gather = if (in_order) run_chopper(groups$group.sizes, NULL)
                             else function(x) collapse::gsplit(x, groups)))
    }
    list(sizes = groups$group.sizes, first = collapse::fmin(sorted, groups, use.g.names = FALSE),
         order = sorted, in_order = FALSE, gather = function(x) collapse::gsplit(x[sorted], groups))
}

# The spectrum of each group, given the first row of each, and the names
# of the spectra: a factor's levels, the ids of `spectra` that the groups'
# ids match, or the levels that factor() makes of them.
spectra_of_groups <- function(by, first, spectra, call) {
    ids <- by[first]
    if (is.factor(by)) {
        if (is.null(spectra))
            return(list(codes = as.integer(ids), names = levels(by)))
        ids <- as.character(ids)
    }
    if (!is.null(spectra))
        return(list(codes = spectra_among(ids, spectra, call), names = as.character(spectra)))
    factor_levels(ids, order(first))
}

# factor() sorts the distinct ids, as unique() leaves them, and names each
# level by as.character(), so that ids that print alike are one level.
# `ids` are one for each group, in the groups' order, and `came` the order
# in which they first come among the rows. Numbers come sorted as numbers,
# text by its bytes, which need not be the locale's order. Where they are
# in factor()'s order and unique() takes none for another, the levels are
# their names; elsewhere (text whose bytes' order is not the locale's, text
# that collates alike, one text in two encodings, signed zeros) factor()
# itself decides, given the ids as it would meet them.
factor_levels <- function(ids, came) {
    n <- length(ids)
    alike <- if (is.character(ids)) anyDuplicated(ids) || is.unsorted(ids, strictly = TRUE)
             else n > 1L && any(ids[-1L] == ids[-n])
    if (!alike) {
        names <- as.character(ids)
        if (!is.double(ids) || !anyDuplicated(names))
            return(list(codes = seq_len(n), names = names))
        levels <- unique(names)
        return(list(codes = match(names, levels), names = levels))
    }
    spectrum <- factor(ids[came])
    codes <- integer(n)
    codes[came] <- as.integer(spectrum)
    list(codes = codes, names = levels(spectrum))
}

# Without collapse: the spectrum of each row as factor() numbers it, or its
# place among `spectra`. factor() of the distinct ids has the levels of
# factor() of them all, and each id is matched to its own among them,
# where factor() would turn every id into text to match it.
spectrum_codes <- function(by, spectra, call) {
    if (!is.null(spectra)) {
        codes <- if (is.factor(by)) spectra_among(levels(by), spectra, call, by)[by]
                 else spectra_among(by, spectra, call)
        return(list(codes = codes, names = as.character(spectra)))
    }
    if (is.factor(by))
        return(list(codes = as.integer(by), names = levels(by)))
    distinct <- unique(by)
    # factor() would sort integer64 by its bits; bit64's sort() sorts the
    # numbers
    spectrum <- if (inherits(by, "integer64")) factor(distinct, as.character(sort(distinct)))
                else factor(distinct)
    list(codes = as.integer(spectrum)[matched_ids(by, distinct)], names = levels(spectrum))
}

# The place of each id among `spectra`; an id that is not there is an
# error. For the levels of a factor, `rows` is the factor, which says
# which of them are used.
spectra_among <- function(ids, spectra, call, rows = NULL) {
    at <- matched_ids(ids, spectra)
    missed <- which(is.na(at))
    if (!is.null(rows) && length(missed))
        missed <- missed[tabulate(rows, length(ids))[missed] > 0L]
    if (length(missed))
        fail(sprintf("'by' has ids that are not among 'spectra', such as \"%s\"",
                     as.character(ids[missed[1L]])), call, "velkora_error_not_among_spectra")
    at
}

# match() of ids to the ids of spectra, with bit64's integer64 matched as
# the numbers it holds, against numbers of any type; against text, as
# text.
matched_ids <- function(x, table) {
    if (!inherits(x, "integer64") && !inherits(table, "integer64"))
        return(match(x, table))
    if (is.character(x) || is.character(table))
        return(match(as.character(x), as.character(table)))
    x <- exact_integer64(x)
    at <- bit64::match(x, exact_integer64(table))
    at[is.na(x)] <- NA_integer_
    at
}
# Numbers as integer64, NA where they hold no whole number that fits.
exact_integer64 <- function(x) {
    if (inherits(x, "integer64"))
        return(x)
    x <- as.vector(unclass(x))
    if (is.double(x))
        x[!(is.finite(x) & x == trunc(x) & abs(x) < 2^63)] <- NA
    bit64::as.integer64(x)
}

# Warns when the m/z of some spectrum decrease from one peak to the next,
# NA left out (pack_peaks() pads with it). `pieces` are the m/z cut into
# spectra, and `mz` the column in spectrum order, if the rows came so.
# Long spectra are looked at one is.unsorted() call each, which costs
# about as much as comparing 150 m/z and allocates nothing; short ones
# all at once, in blocks.
warn_decreasing <- function(pieces, mz, lengths, call) {
    spectra <- if (150 * length(lengths) < sum(lengths) && !anyNA(pieces, recursive = TRUE)) {
        sum(vapply(pieces, is.unsorted, NA))
    } else {
        if (is.null(mz))
            mz <- unlist(pieces, use.names = FALSE)
        if (anyNA(mz)) {
            known <- !is.na(mz)
            lengths <- tabulate(rep.int(seq_along(lengths), lengths)[known], length(lengths))
            mz <- mz[known]
        }
        decreasing_spectra(mz, lengths)
    }
    if (spectra > 0L)
        warn(sprintf(paste("m/z decrease within %d %s, as the rows came: sort_mz = TRUE sorts",
                           "each spectrum by m/z, and sort_mz = FALSE keeps the rows' order",
                           "without this warning; tables put together whose ids repeat give",
                           "it too, see \"Tables from several runs\" in ?split_peaks"),
                     spectra, if (spectra == 1L) "spectrum" else "spectra"), call,
             "velkora_warning_mz_order")
}
# In how many spectra some m/z is less than the one before it: every m/z
# compared with the next, leaving out the comparisons across the end of a
# spectrum, in blocks small enough to stay in cache, which a comparison of
# the whole column at once, three copies of it, does not.
decreasing_spectra <- function(mz, lengths, block = 65536) {
    n <- length(mz)
    if (n < 2L)
        return(0L)
    falls <- vector("list", ceiling((n - 1) / block))
    for (b in seq_along(falls)) {
        lo <- (b - 1) * block + 1
        hi <- min(lo + block, n)
        # comparison i of the block is of rows lo + i - 1 and lo + i
        down <- which(mz[(lo + 1):hi] < mz[lo:(hi - 1)])
        if (length(down))
            falls[[b]] <- down + (lo - 1)
    }
    down <- unlist(falls)
    # comparison p is of rows p and p + 1, in the spectrum whose rows end
    # at or after p; it is across an end where that end is p
    ends <- cumsum(as.double(lengths))
    spectrum <- findInterval(down, ends, left.open = TRUE) + 1L
    length(unique(spectrum[down != ends[spectrum]]))
}

# Whether split_peaks() groups ids with collapse, and cuts runs with vctrs:
# looked up at each call, so that a package loaded anew, at another
# version, is seen.
use_collapse <- function() {
    isTRUE(getOption("Velkora.use_collapse", TRUE)) && is.null(collapse_missing())
}
use_vctrs <- function() {
    isTRUE(getOption("Velkora.use_vctrs", TRUE)) && is.null(vctrs_missing())
}

# NULL when a version that split_peaks() can use is installed, else why not.
collapse_missing <- function() accelerator_problem("collapse", "1.9.0", "groups ids with it",
                                                   "factor() and split()")
vctrs_missing <- function() accelerator_problem("vctrs", "0.6.0", "cuts counted spectra with it",
                                                "split()")
accelerator_problem <- function(package, needed, job, instead,
                                version = if (requireNamespace(package, quietly = TRUE))
                                              getNamespaceVersion(package)) {
    if (is.null(version))
        sprintf("%s is not installed, so split_peaks() uses %s, which is slower", package, instead)
    else if (package_version(version) < needed)
        sprintf("%s %s is installed, and split_peaks() %s from %s on: it uses %s instead, which is slower",
                package, version, job, needed, instead)
}
