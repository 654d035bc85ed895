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
#' The rows are sorted by their ids (and m/z, with `sort_mz = TRUE`) once,
#' with a radix sort: collapse's (1.9.0 or later) when it is installed,
#' base R's `order(method = "radix")` otherwise, or with
#' `options(Velkora.use_collapse = FALSE)`. Everything else is the same
#' either way: the runs of equal ids are found, only the distinct ids are
#' named and put in the order that [factor()] gives them, by `factor()`'s
#' own rules (or matched to `spectra`), and the sorted columns are cut into
#' runs. Both ways therefore give identical results: which ids are one
#' spectrum, and in what order the spectra come, never depends on which
#' package is installed. collapse is loaded for ids of 10,000 rows or more,
#' and once loaded sorts ids of any length. A factor's codes already in
#' order are cut as counts, without sorting. The look at the m/z order is
#' one more such sort, by spectrum and m/z, which finds the rows in order
#' where they are. Runs are cut with `vctrs::vec_chop()` when vctrs 0.6.0
#' or later is installed, several times faster than with [split()];
#' `options(Velkora.use_vctrs = FALSE)` keeps to `split()`. Whether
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
#'   ids given there by position are read as counts: `split_peaks()` warns
#'   when `lengths`, given by position, is as long as the columns and not
#'   all ones; given by name, from [table()] or in the list that
#'   [flatten_peaks()] returns, it is taken as counts without a word.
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
    call <- sys.call()
    split_into(mz, intensity, lengths, by, spectra, sort_mz, columns, call, alone = missing(intensity),
               positional = !missing(lengths) && given_by_position("lengths", call, parent.frame()))$peaks
}

# Whether `arg` was given by position in `call`: counts given as the third
# argument by position, where ids may have been meant, are looked at; by
# name they are what the call says. A wrapper's `...` in the call stands
# for what the wrapper's caller wrote, names included, which the frame
# `env` of the function that wrote `...` holds.
given_by_position <- function(arg, call, env) {
    args <- as.list(call)[-1L]
    written <- if (is.null(names(args))) character(length(args)) else names(args)
    dots <- vapply(args, identical, NA, quote(...))
    if (any(dots)) {
        passed <- tryCatch(as.list(eval(quote(substitute(list(...))), env))[-1L],
                           error = function(e) list())
        passed <- if (is.null(names(passed))) character(length(passed)) else names(passed)
        written <- unlist(lapply(seq_along(args), function(i) if (dots[i]) passed else written[i]))
    }
    all(is.na(pmatch(written, arg)))
}

# What split_peaks() does, for it and for as_mass_peaks(), which takes a
# table's `extra` column too, cut as the others are, and the columns cut
# but not packed. `lengths` and `by` missing in the caller are missing
# here too; `alone` says whether `mz` came alone.
split_into <- function(mz = NULL, intensity = NULL, lengths, by, spectra = NULL, sort_mz = NA,
                       columns = NULL, call, alone = TRUE, positional = FALSE, extra = NULL) {
    grouped <- !missing(by)
    from_table <- FALSE
    # how messages name the ids: the argument, or the table's column
    ids <- "'by'"
    more <- NULL
    if (missing(lengths) && alone && !grouped) {
        if (is_flat_peaks(mz) && is.null(extra)) {
            intensity <- mz$intensity
            lengths <- mz$lengths
            mz <- mz$mz
        } else if (is.data.frame(mz)) {
            columns <- table_columns(mz, columns, call, extra)
            from_table <- TRUE
            intensity <- .subset2(mz, columns$intensity)
            if (!is.null(extra) && !is.null(columns[[extra]]))
                more <- .subset2(mz, columns[[extra]])
            if (length(columns$spectrum) == 1L) {
                by <- .subset2(mz, columns$spectrum)
                ids <- sprintf("the column '%s'", columns$spectrum)
                if (is.data.frame(spectra))
                    spectra <- .subset2(spectra, spectra_of_columns_named(spectra, columns$spectrum, call))
            } else {
                by <- combined_ids(mz[columns$spectrum], call, spectra)
                spectra <- by$spectra
                by <- by$ids
            }
            grouped <- TRUE
            mz <- .subset2(mz, columns$mz)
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
        by <- as_ids(by, call, ids)
        if (!is.null(spectra))
            spectra <- refuse_spectra(spectra, call)
        total <- length(by)
        counted <- sprintf("length of %s (%.0f)", ids, total)
    } else {
        if (!is.null(spectra))
            fail("'spectra' goes with 'by', not with 'lengths'", call)
        if (!is_counts(lengths))
            fail(sprintf("'lengths' must be a plain numeric vector, not %s%s", a_kind_of(lengths),
                         if (inherits(lengths, "integer64"))
                             ": convert it with as.integer() once bit64 is loaded (loadNamespace(\"bit64\"))"
                         else if (is.atomic(lengths) && length(lengths) == rows && rows > 1)
                             "; if it holds the spectrum of each peak, give it as 'by ='"
                         else ""), call, "velkora_error_lengths", argument = "lengths")
        if (anyNA(lengths) || any(lengths < 0) || any(lengths != trunc(lengths)))
            fail(paste0("'lengths' must be non-negative whole numbers without NA",
                        swapped_counts(mz, intensity, lengths)), call, "velkora_error_lengths",
                 argument = "lengths")
        total <- sum(lengths)
        counted <- sprintf("sum of 'lengths' (%.0f)", total)
    }
    if (!is.null(more) && (is.factor(more) || !is.numeric(more) && !is.logical(more)))
        fail(sprintf("the column '%s' must be numeric, not %s", columns[[extra]], a_kind_of(more)),
             call, argument = "columns")
    given <- c(mz = length(mz), intensity = length(intensity), extra = length(more))
    given <- given[c(!is.null(mz), !is.null(intensity), !is.null(more)) & given != total]
    if (length(given))
        fail(sprintf("%s differs from the length of '%s' (%.0f)%s",
                     counted, names(given)[1L], given[[1L]],
                     if (grouped) ""
                     else if (nzchar(swapped <- swapped_counts(mz, intensity, lengths))) swapped
                     else if (length(lengths) == given[[1L]])
                         "; for the spectrum of each peak, give 'by =' instead of 'lengths'"
                     else ""), call, "velkora_error_lengths")
    # counts from table() fit only rows in spectrum order, which a table's
    # rows need not be: their m/z are looked at, as with ids
    tabled <- !grouped && inherits(lengths, "table")
    if (positional && !tabled)
        warn_lengths_as_ids(lengths, rows, call)
    mz <- in_name_of(as_column(mz), call)
    intensity <- in_name_of(as_column(intensity), call)
    sorting <- if (isTRUE(sort_mz)) mz
    cut <- if (grouped) cut_by_ids(by, spectra, sorting, call, ids)
           else cut_by_counts(lengths, sorting)
    # the m/z in the order they are cut in, kept for the look at their order
    mz <- ordered_rows(mz, cut)
    pieces <- chop(mz, cut)
    intensity <- chop(ordered_rows(intensity, cut), cut)
    if ((grouped || tabled) && is.na(sort_mz) && !is.null(mz))
        warn_decreasing(mz, cut, call)
    if (!is.null(extra))
        return(list(lengths = cut$lengths, mz = pieces, intensity = intensity,
                    extra = chop(ordered_rows(in_name_of(as_column(more), call), cut), cut)))
    peaks <- routine(.Call(C_pack_peaks, pieces, intensity), call)
    names(peaks) <- names(cut$lengths)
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
combined_ids <- function(columns, call, spectra = NULL) {
    if (is.data.frame(spectra))
        return(list(ids = spectra_of_columns(columns, spectra, call), spectra = NULL))
    code <- 0
    sizes <- integer()
    levels <- list()
    for (name in names(columns)) {
        column <- as_ids(columns[[name]], call, sprintf("the column '%s'", name))
        spectrum <- id_codes(column, call, sprintf("the column '%s'", name))
        sizes <- c(sizes, length(spectrum$names))
        levels <- c(levels, list(spectrum$names))
        code <- code * length(spectrum$names) + (spectrum$codes - 1)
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
                     names[repeated], quoted(names(columns))), call, "velkora_error_ids",
             argument = "spectra")
    list(ids = coded_factor(match(code, distinct), names), spectra = spectra)
}
refuse_combinations <- function(sizes, call) {
    if (prod(as.double(sizes)) > 2^53)
        fail("the id columns have too many combinations of ids to number", call, "velkora_error_ids")
}

# The column of `spectra` that holds the spectra's ids.
spectra_of_columns_named <- function(spectra, name, call) {
    if (!name %in% names(spectra))
        fail(sprintf("'spectra' is a data frame without the id column '%s'", name), call,
             "velkora_error_ids", argument = "spectra")
    name
}

# The spectrum of each row among the rows of `spectra`, a data frame with
# the id columns: each column's ids are matched as 'by' is matched to
# 'spectra', and the combinations by the places so found.
spectra_of_columns <- function(columns, spectra, call) {
    absent <- setdiff(names(columns), names(spectra))
    if (length(absent))
        fail(sprintf("'spectra' is a data frame without the id column%s %s", if (length(absent) > 1L) "s" else "",
                     quoted(absent)), call, "velkora_error_ids", argument = "spectra")
    wanted <- 0
    code <- 0
    sizes <- integer()
    for (name in names(columns)) {
        column <- as_ids(columns[[name]], call, sprintf("the column '%s'", name))
        known <- as_ids(.subset2(spectra, name), call, sprintf("the column '%s' of 'spectra'", name))
        ids <- unique(known)
        sizes <- c(sizes, length(ids))
        wanted <- wanted * length(ids) + (matched_ids(known, ids) - 1)
        code <- code * length(ids) + (spectra_among(column, ids, call, sprintf("the column '%s'", name)) - 1)
    }
    refuse_combinations(sizes, call)
    if (repeated <- anyDuplicated(wanted))
        fail(sprintf("'spectra' must name each spectrum once, and its row %d repeats one", repeated),
             call, "velkora_error_ids", argument = "spectra")
    at <- match(code, wanted)
    if (anyNA(at)) {
        row <- which(is.na(at))[1L]
        fail(sprintf("the id columns have combinations that are not among 'spectra', such as %s",
                     paste(sprintf("%s \"%s\"", names(columns),
                                   vapply(columns, function(x) as.character(x[row]), "")),
                           collapse = " and ")),
             call, "velkora_error_not_among_spectra", argument = "spectra",
             ids = list2DF(lapply(columns, `[`, which(is.na(at) & !duplicated(code)))))
    }
    names <- do.call(paste, c(lapply(unname(as.list(spectra[names(columns)])), as.character), sep = "."))
    coded_factor(at, names)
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

# A factor made by hand from codes known to lie within its levels, which
# spares factor() sorting out levels and matching every value to them.
coded_factor <- function(codes, levels) {
    attributes(codes) <- list(levels = as.character(levels), class = "factor")
    codes
}

# How split_peaks() cuts flat columns into spectra: `lengths`, the number
# of peaks of each spectrum, named; `order`, the rows in the order they are
# cut in (NULL where that is the order they came in); `sizes`, the runs
# that the rows so ordered are cut into; `at`, the spectrum of each run
# (NULL where the runs are the spectra, in their order); `runs`, the
# function that cuts a column so ordered; and `codes`, where it is at hand,
# the run of each row, in the order of the runs.
cut_by_counts <- function(lengths, mz = NULL) {
    order <- if (!is.null(mz)) sorted_rows(list(rep.int(seq_along(lengths), lengths)), mz)$order
    list(lengths = lengths, order = order, sizes = lengths, at = NULL,
         runs = run_chopper(lengths))
}

ordered_rows <- function(x, cut) if (is.null(x) || is.null(cut$order)) x else x[cut$order]

# A column, its rows in the cut's order, in one vector a spectrum; spectra
# without peaks stay NULL, packed as 0 x 2 matrices.
chop <- function(x, cut) {
    if (is.null(x))
        return(NULL)
    pieces <- cut$runs(x)
    if (is.null(cut$at))
        return(pieces)
    spectra <- vector("list", length(cut$lengths))
    spectra[cut$at] <- pieces
    spectra
}

# A function that cuts a column into runs of `sizes`. vctrs (0.6.0 or
# later) copies each run in one block, several times faster than split(),
# which numbers every row and is used otherwise.
run_chopper <- function(sizes) {
    if (use_vctrs() && max(0, sizes) <= .Machine$integer.max) {
        sizes <- as.integer(sizes)
        return(function(x) vctrs::vec_chop(x, sizes = sizes))
    }
    spectrum <- coded_factor(rep.int(seq_along(sizes), sizes), seq_along(sizes))
    function(x) split(x, spectrum)
}

# The spectrum of each peak: the spectra are those of split(x, by), or
# `spectra`. The rows are sorted by their ids (and m/z), the runs of equal
# ids found, and only the distinct ids then named and put in order, by
# factor()'s rules or by their places among `spectra`.
cut_by_ids <- function(by, spectra, mz, call, ids = "'by'") {
    # a factor's codes in order are runs of the rows already, cut as counts
    if (is.factor(by) && is.null(spectra) && !is.unsorted(unclass(by))) {
        counts <- tabulate(by, nlevels(by))
        names(counts) <- levels(by)
        cut <- cut_by_counts(counts, mz)
        # the codes are the spectrum of each row, which the look sorts by
        if (is.null(mz))
            cut$codes <- by
        return(cut)
    }
    groups <- id_runs(by, spectra, mz, call, ids)
    count <- length(groups$names)
    at <- groups$codes
    lengths <- integer(count)
    names(lengths) <- groups$names
    if (anyDuplicated(at)) {
        # several runs are one spectrum (numbers that print alike, one text
        # in two encodings): the rows are sorted again by their spectrum
        codes <- row_codes(groups)
        lengths[] <- tabulate(codes, count)
        return(list(lengths = lengths, order = sorted_rows(list(codes), mz)$order, sizes = lengths,
                    at = NULL, runs = run_chopper(lengths)))
    }
    lengths[at] <- groups$sizes
    # runs in spectrum order are the spectra, those without peaks included
    cut <- if (!is.unsorted(at))
        list(lengths = lengths, order = groups$order, sizes = lengths, at = NULL,
             runs = run_chopper(lengths))
    else list(lengths = lengths, order = groups$order, sizes = groups$sizes, at = at,
              runs = run_chopper(groups$sizes))
    # numbers that came in order tell the runs apart for the look
    key <- groups$keys[[1L]]
    if (is.null(groups$order) && is.null(mz) && length(groups$keys) == 1L && !is.character(key))
        cut$codes <- key
    cut
}

# The ids sorted (with m/z, when given), and the runs of equal ids among
# them, as sorted_rows() gives them: with the `keys` sorted, the
# spectrum of each run (`codes`) and the spectra's `names`.
id_runs <- function(by, spectra, mz, call, ids) {
    keys <- id_keys(by)
    runs <- sorted_rows(keys, mz, runs = TRUE)
    first <- if (is.null(runs$order)) runs$starts else runs$order[runs$starts]
    c(runs, spectra_of_groups(by, first, spectra, call, ids), list(keys = keys))
}
# The spectrum of each row, in the rows' order.
row_codes <- function(runs) {
    codes <- rep.int(runs$codes, runs$sizes)
    if (!is.null(runs$order))
        codes[runs$order] <- codes
    codes
}

# The numbers that factor() gives ids, and its levels: for one column of
# ids in several.
id_codes <- function(by, call, ids) {
    runs <- id_runs(by, NULL, NULL, call, ids)
    list(codes = row_codes(runs), names = runs$names)
}

# Ids as split() and factor() take them, checked: a vector or a factor,
# without NA (NaN is an id, "NaN"). A factor's codes must lie within its
# levels. POSIXlt, a list of fields, is read as the times it holds, and
# ids of classes that unique() drops (hexmode, roman) without their class,
# since factor() names its levels by the ids as unique() leaves them and
# then matches the classed ids to them, which can miss them all.
as_ids <- function(by, call, ids = "'by'") {
    if (inherits(by, "POSIXlt"))
        by <- as.POSIXct(by)
    refuse_ids(by, call, ids)
    if (is.factor(by))
        refuse_bad_levels(by, call, ids)
    else if (is.object(by) && length(by) && !is.object(unique(by[1L])))
        by <- as.vector(unclass(by))
    by
}

# What is sorted: plain vectors that order and compare as the ids do. A
# factor's codes; integer64 as two doubles, how many times 2^32 it holds
# and what is left, which order as its numbers do where its bits do not;
# complex numbers as their real and imaginary parts, as order() takes them,
# NaN in either apart from the numbers and after them, as order() puts it.
# Both sorts put a double NaN last, as one id, since NA is refused before.
id_keys <- function(by) {
    if (is.factor(by))
        return(list(as.integer(by)))
    if (inherits(by, "integer64")) {
        if (!length(by))
            return(list(double()))
        unit <- bit64::as.integer64(4294967296)
        return(list(as.double(by %/% unit), as.double(by %% unit)))
    }
    by <- as.vector(unclass(by))
    if (is.complex(by))
        return(nan_apart(list(Re(by), Im(by))))
    list(by)
}
nan_apart <- function(keys) {
    nan <- Reduce(`|`, lapply(keys, is.nan))
    if (!any(nan))
        return(keys)
    c(list(nan), lapply(keys, function(k) replace(k, nan, 0)))
}

# The rows sorted by their keys, and with m/z by the m/z too, stably: the
# `order` of the rows, NULL where they came so. With `runs`, the runs of
# equal keys among the rows so ordered: where each `starts` and their
# `sizes`. Sorting is the one step that collapse does where it is
# installed, base R's radix sort otherwise; every other step is the same.
sorted_rows <- function(keys, mz = NULL, runs = FALSE) {
    rows <- length(keys[[1L]])
    sort <- if (rows > 1L && use_collapse(rows)) collapse_sorted else base_sorted
    if (!is.character(keys[[1L]]))
        return(sort(keys, mz, runs))
    # Neither radix sort takes text in the native encoding that is not
    # ASCII, as a file gives it. Such text is sorted by the numbers that
    # match() gives it among its distinct ids, which tell ids apart as R
    # does, where making every id UTF-8 costs twenty times the sort. Short
    # text is so sorted at once, which costs less than a sort refused.
    text <- keys[[1L]]
    if (rows < 1e4)
        return(sort(list(match(text, unique(text))), mz, runs))
    sorted <- tryCatch(sort(keys, mz, runs), error = function(e) NULL)
    if (is.null(sorted))
        sorted <- sort(list(match(text, unique(text))), mz, runs)
    sorted
}

base_sorted <- function(keys, mz, runs) {
    # numbers in order need no order of their own (text is sorted by its
    # bytes, which is.unsorted() does not look at)
    order <- if (is.null(mz) && length(keys) == 1L && !is.character(keys[[1L]]) &&
                 isFALSE(is.unsorted(keys[[1L]]))) NULL
             else do.call(base::order, c(keys, if (!is.null(mz)) list(mz), method = "radix"))
    if (!is.null(order) && !is.unsorted(order))
        order <- NULL
    if (!runs)
        return(list(order = order))
    n <- length(keys[[1L]])
    if (n == 0L)
        return(runs_at(order, integer(), 0L))
    if (is.character(keys[[1L]])) {
        # sorted text is a run of one id from where each comes first, as
        # duplicated() compares text, which costs a fifth of comparing
        # neighbours, unless one id in two encodings was not sorted together
        text <- if (is.null(order)) keys[[1L]] else keys[[1L]][order]
        sorted <- runs_at(order, which(!duplicated(text)), n)
        if (one_id_a_run(keys[[1L]], sorted))
            return(sorted)
    }
    change <- FALSE
    for (key in keys) {
        if (!is.null(order))
            key <- key[order]
        differs <- key[-1L] != key[-n]
        # NaN, sorted last, compares as NA: its run starts after a number
        if (anyNA(differs)) {
            nan <- which(is.na(differs))
            differs[nan] <- !is.nan(key[nan])
        }
        change <- change | differs
    }
    runs_at(order, c(1L, which(change) + 1L), n)
}
runs_at <- function(order, starts, n) {
    list(order = order, starts = starts, sizes = diff(c(starts, n + 1L)))
}

# collapse sorts -0 before 0, and compares text by its bytes, where R
# keeps text marked "bytes" apart from the same bytes in UTF-8: where runs
# of text do not hold one id each, base R sorts the ids.
collapse_sorted <- function(keys, mz, runs) {
    keys <- lapply(unname(keys), signless_zero)
    sorted <- collapse_order(keys, signless_zero(mz), runs)
    if (!runs || !is.character(keys[[1L]]) || one_id_a_run(keys[[1L]], sorted))
        return(sorted)
    base_sorted(keys, mz, runs)
}

# Whether each run of `text`, its rows in the runs' order, holds one id as
# R compares text. Runs of ASCII do; runs of other text are compared with
# the first of each, which is the only time the text is put in order.
one_id_a_run <- function(text, runs) {
    ids <- text[if (is.null(runs$order)) runs$starts else runs$order[runs$starts]]
    all(Encoding(ids) == "unknown") ||
        identical(rep.int(ids, runs$sizes), if (is.null(runs$order)) text else text[runs$order])
}
signless_zero <- function(x) if (is.double(x) && collapse::anyv(x, 0)) x + 0 else x

collapse_order <- function(keys, mz, runs) {
    radix <- function(keys, ...) {
        if (length(keys) == 1L) collapse::radixorder(keys[[1L]], ...)
        else if (length(keys) == 2L) collapse::radixorder(keys[[1L]], keys[[2L]], ...)
        else do.call(collapse::radixorder, c(keys, list(...)))
    }
    order <- radix(c(keys, if (!is.null(mz)) list(mz)), starts = runs && is.null(mz),
                   group.sizes = runs && is.null(mz))
    in_order <- isTRUE(attr(order, "sorted"))
    if (!runs)
        return(list(order = if (!in_order) as.vector(order)))
    if (!is.null(mz)) {
        # the runs of the keys alone, among rows sorted by them already
        groups <- radix(if (in_order) keys else lapply(keys, `[`, order),
                        starts = TRUE, group.sizes = TRUE)
        return(list(order = if (!in_order) as.vector(order), starts = attr(groups, "starts"),
                    sizes = attr(groups, "group.sizes")))
    }
    list(order = if (!in_order) as.vector(order), starts = attr(order, "starts"),
         sizes = attr(order, "group.sizes"))
}

# The spectrum of each run, given the first row of each, and the names of
# the spectra: a factor's levels, the ids of `spectra` that the runs' ids
# match, or the levels that factor() makes of them.
spectra_of_groups <- function(by, first, spectra, call, ids) {
    id <- by[first]
    if (is.factor(by)) {
        if (is.null(spectra))
            return(list(codes = as.integer(id), names = levels(by)))
        id <- as.character(id)
    }
    if (!is.null(spectra))
        return(list(codes = spectra_among(id, spectra, call, ids), names = spectrum_names(spectra, call)))
    if (is.character(id) && any(Encoding(id) == "bytes"))
        fail(sprintf(paste("%s has text marked as \"bytes\", which factor() cannot put in order:",
                           "give the ids of the spectra, in their order, as 'spectra'"), ids),
             call, "velkora_error_ids")
    spectrum <- factor_levels(id, order(first))
    unnamed <- which(is.na(spectrum$names[spectrum$codes]))
    if (length(unnamed))
        fail(sprintf(paste("%s has ids whose text is NA, which cannot name a spectrum, such as",
                           "the one of row %.0f: convert them to ids that have a text"),
                     ids, first[unnamed[1L]]), call, "velkora_error_ids")
    spectrum
}

# The names of `spectra`, which each must have.
spectrum_names <- function(spectra, call) {
    names <- as.character(spectra)
    if (anyNA(names))
        fail("'spectra' has ids whose text is NA, which cannot name a spectrum", call, "velkora_error_ids")
    names
}

# factor() sorts the distinct ids, as unique() leaves them, and names each
# level by as.character(), so that ids that print alike are one level.
# `ids` are one for each run, in the runs' order, and `came` the order in
# which they first come among the rows. Numbers come sorted as numbers,
# text by its bytes, which need not be the locale's order. Where they are
# in factor()'s order and unique() takes none for another, the levels are
# their names; elsewhere (text whose bytes' order is not the locale's, text
# that collates alike, one text in two encodings, signed zeros) factor()
# itself decides, given the ids as it would meet them.
factor_levels <- function(ids, came) {
    n <- length(ids)
    alike <- if (is.character(ids)) anyDuplicated(ids) || is.unsorted(ids, strictly = TRUE)
             else n > 1L && any(ids[-1L] == ids[-n], na.rm = TRUE)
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

# The place of each id among `spectra`; an id that is not there is an
# error.
spectra_among <- function(id, spectra, call, ids) {
    at <- matched_ids(id, spectra)
    if (anyNA(at))
        fail(sprintf("%s has ids that are not among 'spectra', such as \"%s\"", ids,
                     as.character(id[which(is.na(at))[1L]])), call, "velkora_error_not_among_spectra",
             argument = argument_of(ids), ids = unique(id[is.na(at)]))
    at
}

# "by" of "'by'", "spectrum" of "the column 'spectrum'".
argument_of <- function(ids) sub("^[^']*'([^']*)'.*$", "\\1", ids)

# match() of ids to the ids of spectra, with bit64's integer64 matched as
# the numbers it holds, against numbers of any type; against text, or a
# factor's labels, as text.
matched_ids <- function(x, table) {
    if (!inherits(x, "integer64") && !inherits(table, "integer64"))
        return(match(x, table))
    if (is.character(x) || is.character(table) || is.factor(table))
        return(match(as.character(x), as.character(table)))
    if (!length(x))
        return(integer())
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
# NA left out (pack_peaks() pads with it). `mz` is the column in the order
# it is cut in, into runs that are spectra. Sorted stably by spectrum and
# m/z, the rows stay where they are unless some m/z decrease, NA going
# last; only then are the spectra counted, without NA.
warn_decreasing <- function(mz, cut, call) {
    spectrum <- if (!is.null(cut$codes)) cut$codes else rep.int(seq_along(cut$sizes), cut$sizes)
    order <- sorted_rows(list(spectrum), mz)$order
    if (is.null(order))
        return(invisible())
    if (anyNA(mz)) {
        known <- !is.na(mz)
        spectrum <- spectrum[known]
        order <- sorted_rows(list(spectrum), mz[known])$order
    }
    spectra <- length(unique(spectrum[order != seq_along(order)]))
    if (spectra > 0L)
        warn(sprintf(paste("m/z decrease within %d %s, as the rows came: sort_mz = TRUE sorts",
                           "each spectrum by m/z, and sort_mz = FALSE keeps the rows' order",
                           "without this warning; tables put together whose ids repeat give",
                           "it too, see \"Tables from several runs\" in ?split_peaks"),
                     spectra, if (spectra == 1L) "spectrum" else "spectra"), call,
             "velkora_warning_mz_order", count = spectra)
}

# Whether split_peaks() sorts ids with collapse, and cuts runs with vctrs.
# Each is looked for once for each time its namespace is loaded, and again
# when it is unloaded or loaded anew, at another version perhaps. collapse
# is loaded for ids of 10,000 rows or more, where loading it (a good part
# of a second) pays; once loaded, it sorts ids of any length.
use_collapse <- function(rows = Inf) {
    isTRUE(getOption("Velkora.use_collapse", TRUE)) &&
        (rows >= 1e4 || !is.null(.getNamespace("collapse"))) && usable("collapse", "1.9.0")
}
use_vctrs <- function() {
    isTRUE(getOption("Velkora.use_vctrs", TRUE)) && usable("vctrs", "0.6.0")
}
usable <- function(package, needed) {
    loaded <- .getNamespace(package)
    seen <- accelerators[[package]]
    if (!is.null(seen) && identical(seen$namespace, loaded) &&
        (!is.null(loaded) || identical(seen$paths, .libPaths())))
        return(seen$usable)
    if (is.null(loaded) && requireNamespace(package, quietly = TRUE))
        loaded <- asNamespace(package)
    ok <- !is.null(loaded) && package_version(getNamespaceVersion(loaded)) >= needed
    accelerators[[package]] <- list(namespace = loaded, paths = .libPaths(), usable = ok)
    ok
}
accelerators <- new.env(parent = emptyenv())

# NULL when a version that split_peaks() can use is installed, else why not.
collapse_missing <- function() accelerator_problem("collapse", "1.9.0", "sorts ids with it",
                                                   "base R's radix sort")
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
