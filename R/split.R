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
#' saying in how many spectra they decrease, unless `sort_mz` says what to
#' do: `sort_mz = TRUE` puts the peaks of each spectrum in m/z order (peaks
#' of equal m/z, and `NA` m/z last, in row order), so that sorted spectra
#' come back from a table in any row order exactly as they were;
#' `sort_mz = FALSE` keeps the rows' order without a word, for peaks kept
#' in another order on purpose. A query with `ORDER BY spectrum, mz` gives
#' the peaks in m/z order too, but puts the `NA` m/z that [pack_peaks()]
#' pads with first.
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
#' Ids are grouped as [factor()] would group them, without making one.
#' Sorted ids are cut where each distinct id first comes. Other ids that
#' are not a factor are numbered by matching each to their distinct
#' values, found first among every 16th id, where `factor()` would hash
#' every id into a table as long as all of them; integer ids over a range
#' no longer than the columns are their own numbers. They are then put in
#' order with R's radix sort, and only the distinct text ids are sorted in
#' the locale's order. Text ids (in ASCII) of a few rows each, which every
#' 16th id mostly misses, are put in order by the radix sort directly,
#' and each is a run of the sorted ids. When the vctrs
#' package (0.6.0 or later) is installed, the columns are cut into spectra
#' with `vctrs::vec_chop()`, several times faster than base R's [split()],
#' which is used otherwise: both give identical results, and
#' `options(Velkora.use_vctrs = FALSE)` keeps to `split()`.
#'
#' @param mz,intensity Numeric vectors holding the peaks of all spectra end
#'   to end; either may be `NULL`, in which case its column is filled with
#'   `NA`. Values are converted with [as.double()], each column once, so
#'   that R warns once about strings that are not numbers. A factor is
#'   refused (its codes are no values: convert it with
#'   `as.numeric(as.character(x))`), and so is a list. Instead of the other
#'   arguments, `mz` may be the list that [flatten_peaks()] returns or a
#'   data frame with columns `spectrum`, `mz` and `intensity`, such as
#'   [peak_table()] returns; its `spectrum` column is then taken as `by`.
#' @param lengths Non-negative whole numbers, the number of peaks of each
#'   spectrum, as a plain numeric vector or a table from [table()]; they
#'   must add up to the length of `mz` and of `intensity`. A list, a factor
#'   or a number of another class is refused. Counts from `table(id)` fit
#'   only ids that are sorted: for others, give `by = id`. Since the third
#'   argument is `lengths`, ids given there by position are read as counts:
#'   `split_peaks()` warns when `lengths` is as long as the columns and not
#'   all ones.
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
#' @returns A list of peak matrices as made by [pack_peaks()], one for each
#'   element of `lengths` and named by `names(lengths)`, or one for each
#'   level of `factor(by)` (or id of `spectra`) and named by it; a spectrum
#'   without peaks is a 0 x 2 matrix. `split_peaks(flatten_peaks(p))` is
#'   identical to `p`, and so is `split_peaks(peak_table(p))` when `p` is
#'   named (unnamed spectra come back named `"1"`, `"2"`, ...), for any list
#'   `p` made by [pack_peaks()], but for `NULL` elements, which come back as
#'   0 x 2 matrices.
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
#'
#' # rows sorted by intensity: back in m/z order, with the spectra wanted
#' table <- peak_table(p)
#' top <- table[order(-table$intensity), ]
#' top$spectrum <- as.character(top$spectrum)
#' split_peaks(top, spectra = c("s1", "s2", "s3"), sort_mz = TRUE)
split_peaks <- function(mz = NULL, intensity = NULL, lengths, by, spectra = NULL,
                        sort_mz = NA) {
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
        } else {
            refuse_other_table(mz)
        }
    }
    refuse_column(mz, "mz")
    refuse_column(intensity, "intensity")
    if (!grouped && missing(lengths))
        stop("one of 'lengths' and 'by' must be supplied")
    if (!is.logical(sort_mz) || length(sort_mz) != 1L)
        stop("'sort_mz' must be TRUE, FALSE or NA")
    columns <- max(length(mz), length(intensity))
    if (grouped) {
        if (!missing(lengths))
            stop("give 'lengths' or 'by', not both")
        grouping <- group_ids(by, spectra)
        lengths <- grouping$lengths
        total <- length(by)
        counted <- sprintf("length of 'by' (%.0f)", total)
    } else {
        if (!is.null(spectra))
            stop("'spectra' goes with 'by', not with 'lengths'")
        if (!is_counts(lengths))
            stop(sprintf("'lengths' must be a plain numeric vector, not %s", a_kind_of(lengths)))
        if (anyNA(lengths) || any(lengths < 0) || any(lengths != trunc(lengths)))
            stop("'lengths' must be non-negative whole numbers without NA")
        grouping <- list()
        total <- sum(lengths)
        counted <- sprintf("sum of 'lengths' (%.0f)", total)
    }
    given <- c(mz = length(mz), intensity = length(intensity))
    given <- given[c(!is.null(mz), !is.null(intensity)) & given != total]
    if (length(given))
        stop(sprintf("%s differs from the length of '%s' (%.0f)%s",
                     counted, names(given)[1L], given[[1L]],
                     if (!grouped && length(lengths) == given[[1L]])
                         "; for the spectrum of each peak, give 'by =' instead of 'lengths'"
                     else ""))
    if (!grouped)
        warn_lengths_as_ids(lengths, columns)
    mz <- as_column(mz)
    intensity <- as_column(intensity)
    order <- grouping$order
    if (isTRUE(sort_mz) && !is.null(mz)) {
        spectrum <- rep.int(seq_along(lengths), lengths)
        # radix is stable: peaks of equal m/z keep their rows' order
        order <- if (is.null(order)) order(spectrum, mz, method = "radix")
                 else order[order(spectrum, mz[order], method = "radix")]
        if (!is.unsorted(order))
            order <- NULL
    }
    chop <- if (is.null(order)) column_chopper(lengths, mz, intensity)
            else ids_chopper(lengths, order, grouping$codes, mz, intensity,
                             by_rows = !isTRUE(sort_mz))
    pieces <- chop(mz)
    peaks <- .Call(C_pack_peaks, pieces, chop(intensity))
    names(peaks) <- names(lengths)
    if (grouped && is.na(sort_mz) && !is.null(mz))
        warn_decreasing(pieces, mz, order, lengths)
    peaks
}

# A flat column as plain doubles, converted here once, as the routine would
# convert each spectrum's part of it (factors are refused before), so that
# R warns once about strings that are no numbers instead of once a
# spectrum, and the cut gets plain doubles. integer64 goes through bit64's
# own method; other classed doubles (dates, times) are copied as their
# numbers.
as_column <- function(x) {
    if (inherits(x, "integer64")) as.double(x)
    else if (is.null(x) || is.double(x)) x
    else as.double(unclass(x))
}

# Per-peak ids as spectra: the number of peaks of each, named as split()
# names its groups, and for ids out of order the order that puts the peaks
# in spectrum order (radix, so stable: the peaks of a spectrum keep their
# order), with the codes of the peaks where a factor gives them.
group_ids <- function(by, spectra, call = sys.call(-1L)) {
    refuse_ids(by, call)
    if (!is.null(spectra))
        return(ids_among(by, spectra, call))
    # bit64's methods order integer64 ids as numbers, which factor() with
    # only bit64's namespace loaded does not
    if (inherits(by, "integer64"))
        by <- factor(by, levels = as.character(sort(unique(by))))
    if (!is.factor(by)) {
        grouping <- numbered_ids(by)
        if (!is.null(grouping))
            return(grouping[c("lengths", "order")])
        by <- as.factor(by)
    }
    lengths <- tabulate(by, nlevels(by))
    refuse_bad_levels(by, lengths, call)
    names(lengths) <- levels(by)
    coded(lengths, as.integer(by))
}

# Ids matched to the spectra the caller names, in the caller's order.
ids_among <- function(by, spectra, call) {
    refuse_spectra(spectra, call)
    grouping <- if (!is.factor(by)) numbered_ids(by)
    if (!is.null(grouping)) {
        # each distinct id matched once, not each peak
        at <- match(grouping$values, spectra)
        missed <- grouping$values[is.na(at)]
    } else {
        if (is.factor(by)) {
            refuse_bad_levels(by, tabulate(by, nlevels(by)), call)
            codes <- match(levels(by), spectra)[by]
        } else {
            codes <- match(by, spectra)
        }
        missed <- by[is.na(codes)]
    }
    if (length(missed))
        fail(sprintf("'by' has ids that are not among 'spectra', such as \"%s\"",
                     as.character(missed[1L])), call)
    if (is.null(grouping)) {
        lengths <- tabulate(codes, length(spectra))
        names(lengths) <- as.character(spectra)
        return(coded(lengths, codes))
    }
    grouping <- reordered(grouping, order(at))
    lengths <- integer(length(spectra))
    lengths[sort(at)] <- grouping$lengths
    names(lengths) <- as.character(spectra)
    list(lengths = lengths, order = grouping$order)
}
coded <- function(lengths, codes) {
    list(lengths = lengths, codes = codes,
         order = if (is.unsorted(codes)) order(codes, method = "radix"))
}

# Ids that are not a factor, grouped as factor() groups them, but cheaper:
# factor() hashes every id into a table as long as the ids, each probe a
# miss in memory, where here the distinct ids are found among every 16th
# (and among those that these miss), and every id is matched in that
# small table. Integers over a range no longer than the ids are their own
# codes, and sorted ids need none: each distinct id is a run. Gives the
# counts named as factor() names its levels,
# the order that puts the peaks in that order (NULL when they are in it),
# the distinct ids, and where each one's run starts in that order; NULL
# for ids of other types, and for distinct values that factor() would
# print alike (doubles equal to 15 digits), which are left to it.
numbered_ids <- function(by) {
    if (!typeof(by) %in% c("logical", "integer", "double", "character"))
        return(NULL)
    n <- length(by)
    if (n == 0L)
        return(list(lengths = structure(integer(), names = character()), order = NULL,
                    values = by, starts = integer()))
    keys <- if (is.object(by)) unclass(by) else by
    # sorted ids have their codes in order too, and their ends are their
    # least and greatest
    sorted <- !is.unsorted(by)
    compact <- FALSE
    if (is.integer(keys)) {
        first <- if (sorted) keys[1L] else min(keys)
        span <- as.double(if (sorted) keys[n] else max(keys)) - first + 1
        compact <- first > -.Machine$integer.max && span <= n
    }
    if (sorted && !compact) {
        # each run starts where its id first comes; text is in the locale's
        # order, which is that of the levels unless two distinct ids
        # collate alike, and then factor() puts them as they first come
        starts <- which(!duplicated(keys))
        values <- by[starts]
        if (is.character(values) && is.unsorted(values, strictly = TRUE))
            return(NULL)
        lengths <- diff(c(starts, n + 1L))
        return(named_runs(lengths, NULL, values, starts))
    }
    if (compact) {
        codes <- if (first == 1L) keys else keys - (first - 1L)
    } else {
        seen <- unique(keys[seq.int(1L, n, by = 16L)])
        # text of a few rows an id, where the sample misses most ids and
        # matching them twice costs more than sorting every id
        if (is.character(keys) && 32 * length(seen) > n && all_ascii(seen)) {
            grouping <- sorted_text_runs(by, keys)
            if (!is.null(grouping))
                return(grouping)
        }
        codes <- match(keys, seen)
        missed <- which(is.na(codes))
        if (length(missed)) {
            more <- unique(keys[missed])
            codes[missed] <- length(seen) + match(keys[missed], more)
            seen <- c(seen, more)
        }
        # codes renumbered in the order of the levels
        levels <- order(seen, method = "radix")
        if (is.character(seen)) {
            collation <- collated(seen[levels])
            if (is.null(collation))
                return(NULL)
            levels <- levels[collation]
        }
        span <- length(seen)
        codes <- match(seq_len(span), levels)[codes]
    }
    counts <- tabulate(codes, span)
    lengths <- counts[counts > 0L]
    # radix is stable: the peaks of a spectrum keep their rows' order
    order <- if (!sorted) order(codes, method = "radix")
    starts <- run_starts(lengths)
    named_runs(lengths, order, by[if (is.null(order)) starts else order[starts]], starts)
}

# Text ids grouped by sorting them all: R's radix sort puts them in the
# order of their bytes, stable, so that each distinct id is a run of its
# rows in their order, and the runs are then put in the locale's order.
# The sort tells strings apart as distinct objects in R's cache of
# strings, where factor() takes two encodings of one text as one id; ASCII
# text has only the one, so other text is left to the caller (NULL), as
# are ids that collate alike.
sorted_text_runs <- function(by, keys) {
    order <- order(keys, method = "radix")
    sorted <- keys[order]
    starts <- which(!duplicated(sorted))
    ids <- sorted[starts]
    rm(sorted)
    if (!all_ascii(ids))
        return(NULL)
    grouping <- named_runs(diff(c(starts, length(keys) + 1L)), order, by[order[starts]], starts)
    collation <- collated(ids)
    if (!is.null(grouping) && !is.null(collation))
        reordered(grouping, collation)
}
all_ascii <- function(x) !any(grepl("[^\\x01-\\x7f]", x, perl = TRUE, useBytes = TRUE))

# The order that puts distinct text, sorted by its bytes, in the locale's
# order, as factor() sorts its levels: often the bytes' order, which then
# costs only a look. NULL when two of them collate alike, which factor()
# puts in the order they first come.
collated <- function(x) {
    if (!is.unsorted(x, strictly = TRUE))
        return(seq_along(x))
    collation <- order(x)
    if (!is.unsorted(x[collation], strictly = TRUE))
        collation
}

# A grouping, its counts named by its distinct values; NULL when two of
# them print alike.
named_runs <- function(lengths, order, values, starts) {
    names(lengths) <- as.character(values)
    if (!anyDuplicated(names(lengths)))
        list(lengths = lengths, order = order, values = values, starts = starts)
}

# The runs of a grouping put in another order: `runs` gives the run to
# come first, second, ...
reordered <- function(grouping, runs) {
    if (!is.unsorted(runs))
        return(grouping)
    lengths <- grouping$lengths[runs]
    order <- sequence(lengths, from = grouping$starts[runs])
    if (!is.null(grouping$order))
        order <- grouping$order[order]
    list(lengths = lengths, order = order, values = grouping$values[runs],
         starts = run_starts(lengths))
}

# Where each run of the given lengths starts, the runs end to end.
run_starts <- function(lengths) cumsum(c(1L, lengths))[seq_along(lengths)]

# A function that cuts a flat column into one vector per spectrum, NULL
# staying NULL. vctrs cuts without building a grouping factor.
column_chopper <- function(lengths, mz, intensity) {
    if (chops_with_vctrs(lengths, mz, intensity)) {
        sizes <- as.integer(lengths)
        return(function(x) if (!is.null(x)) vctrs::vec_chop(x, sizes = sizes))
    }
    spectrum <- coded_factor(rep.int(seq_along(lengths), lengths), seq_along(lengths))
    function(x) if (!is.null(x)) split(x, spectrum)
}

# A factor made by hand from codes known to lie within its levels, which
# spares factor() sorting out levels and matching every value to them.
coded_factor <- function(codes, levels) {
    attributes(codes) <- list(levels = as.character(levels), class = "factor")
    codes
}

# A function that cuts a flat column into spectra, taking its rows in
# `order`. Without vctrs, when that is only the order of the spectra
# (`by_rows`), split() goes through the column once for a few spectra,
# writing to each in turn; for many, its writes jump about memory, and
# gathering the column in spectrum order first, then cutting it, is
# faster.
ids_chopper <- function(lengths, order, codes, mz, intensity, by_rows) {
    # vctrs gathers each spectrum's rows straight into its vector, sparing
    # a gathered copy of the column, and faster than split() however few
    # the spectra
    if (chops_with_vctrs(lengths, mz, intensity)) {
        rows <- vctrs::vec_chop(order, sizes = as.integer(lengths))
        return(function(x) if (!is.null(x)) vctrs::vec_chop(x, indices = rows))
    }
    if (by_rows && !is.null(codes) && length(lengths) <= 1024L) {
        spectrum <- coded_factor(codes, seq_along(lengths))
        return(function(x) if (!is.null(x)) split(x, spectrum))
    }
    cut <- column_chopper(lengths, mz, intensity)
    function(x) if (!is.null(x)) cut(x[order])
}

# vctrs cuts only plain vectors: split() treats a matrix or a classed
# vector by its own rules, which vec_chop() does not share.
chops_with_vctrs <- function(lengths, mz, intensity) {
    plain <- function(x) is.null(x) || (is.atomic(x) && !is.object(x) && is.null(dim(x)))
    use_vctrs() && plain(mz) && plain(intensity) && max(0, lengths) <= .Machine$integer.max
}

# Warns when the m/z of some spectrum decrease from one peak to the next.
# `pieces` are the m/z cut into spectra, `mz` the column they were cut
# from, taken in `order` when it is given. Base R has no grouped test of
# order, so one of two ways is taken, whichever costs less: a call of
# is.unsorted() a spectrum, which costs about as much as comparing 150 m/z,
# or one vectorised comparison of every m/z with the next, in blocks small
# enough to stay in cache, leaving out the ends of the spectra. A spectrum
# with NA m/z is not looked at, either way.
warn_decreasing <- function(pieces, mz, order, lengths, call = sys.call(-1L)) {
    n <- length(mz)
    if (n < 2L)
        return(invisible())
    spectra <- if (n < 150 * length(lengths) && !anyNA(mz))
        decreasing_in_blocks(mz, order, lengths)
    else
        sum(vapply(pieces, is.unsorted, NA), na.rm = TRUE)
    if (spectra > 0L)
        warn(sprintf(paste("m/z decrease within %d %s, as the rows came: sort_mz = TRUE sorts",
                           "each spectrum by m/z, and sort_mz = FALSE keeps the rows' order",
                           "without this warning"),
                     spectra, if (spectra == 1L) "spectrum" else "spectra"), call)
}
decreasing_in_blocks <- function(mz, order, lengths) {
    n <- length(mz)
    ends <- cumsum(as.double(lengths))
    ends <- ends[ends > 0 & ends < n]
    starts <- seq(1, n - 1, by = 65536)
    stops <- pmin(starts + 65536, n)
    # the ends that fall in each block, found once for all blocks
    first <- findInterval(starts - 1, ends) + 1L
    last <- findInterval(stops - 1, ends)
    falls <- list()
    for (b in seq_along(starts)) {
        lo <- starts[b]
        hi <- stops[b]
        # comparison i of the block is of rows lo + i - 1 and lo + i
        down <- if (is.null(order)) mz[(lo + 1):hi] < mz[lo:(hi - 1)]
                else mz[order[(lo + 1):hi]] < mz[order[lo:(hi - 1)]]
        if (last[b] >= first[b])
            down[ends[first[b]:last[b]] - lo + 1] <- FALSE
        if (any(down))
            falls[[length(falls) + 1L]] <- which(down) + lo - 1
    }
    length(unique(findInterval(unlist(falls), ends, left.open = TRUE)))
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
        "vctrs is not installed, so split_peaks() cuts with split(), which is slower"
    else if (package_version(version) < vctrs_needed)
        sprintf(paste("vctrs %s is installed, and split_peaks() cuts with it from %s on:",
                      "it cuts with split() instead, which is slower"),
                version, vctrs_needed)
}
vctrs_needed <- "0.6.0"
cache <- new.env(parent = emptyenv())
