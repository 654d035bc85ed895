# How split_peaks() finds the spectrum of each row and cuts the columns
# into spectra. Every kind of ids takes one shape, as split() turns any
# grouping into integer codes and levels:
#   codes    the spectrum of each row, from 1 to length(lengths), in the
#            rows' order; NULL where the rows are runs of lengths, as counts
#            have them and ids that came spectrum by spectrum
#   lengths  the number of rows of each spectrum, named by the spectra
#   sorted   whether the rows come spectrum by spectrum
#   order    where the grouping sorted the rows, what puts them in spectrum
#            order (an integer order, or collapse's GRP()), handed on to
#            the cut so that the rows are not sorted again; NULL otherwise
#   by_mz    whether `order` sorts each spectrum by m/z as well
#   keys     where the rows come spectrum by spectrum as numbers in order,
#            those numbers, which sort as the spectra do; NULL otherwise
# `fast` says which accelerators the call uses, looked for once a call, as
# accelerators_used() gives it; `mz`, given where the rows are to be sorted
# by m/z, lets a sort of the ids sort them by m/z in the same pass.
# Which ids are one spectrum, and in what order the spectra come, are
# decided by R's own rules (a factor's codes, match() against 'spectra',
# factor()'s levels otherwise) on one id of each group of equal ids, so
# that no result depends on which package found the groups.

grouping <- function(by, spectra, call, ids, fast, mz = NULL) {
    spectrum <- spectrum_codes(by, spectra, call, ids, fast, mz)
    lengths <- spectrum$lengths
    names(lengths) <- spectrum$names
    order <- spectrum$order
    sorted <- if (is.null(order)) is.null(spectrum$codes) || in_order(spectrum$codes)
              else inherits(order, "GRP") && isTRUE(order$ordered[["sorted"]])
    list(codes = spectrum$codes, lengths = lengths, sorted = sorted, order = order,
         by_mz = isTRUE(spectrum$by_mz), keys = spectrum$keys)
}

counted <- function(lengths) list(codes = NULL, lengths = lengths, sorted = TRUE, order = NULL,
                                  by_mz = FALSE, keys = NULL)

# The spectrum of each row, in the rows' order.
row_spectra <- function(g) {
    if (!is.null(g$codes))
        return(g$codes)
    runs <- rep.int(seq_along(g$lengths), g$lengths)
    if (is.null(g$order))
        return(runs)
    codes <- integer(length(runs))
    codes[g$order] <- runs
    codes
}

# What sorts the rows as their spectra do: the ids, where they are numbers
# in spectrum order, which spares making the spectrum of each row (12.6M
# rows: 30 ms of the look's 70), or else the spectrum of each row.
spectrum_keys <- function(g) if (!is.null(g$keys)) g$keys else row_spectra(g)

# The spectrum of each row, the spectra's names and the number of rows of
# each. A factor's codes are counted first, which finds codes outside its
# levels, refused as split() refuses them.
spectrum_codes <- function(by, spectra, call, ids, fast, mz = NULL) {
    if (is.factor(by)) {
        # without its class, which for a long vector R does without a copy
        codes <- unclass(by)
        lengths <- tabulate(codes, nlevels(by))
        if (sum(lengths) != length(codes))
            refuse_bad_levels(by, call, ids)
        if (is.null(spectra))
            return(list(codes = codes, names = levels(by), lengths = lengths))
        at <- spectra_among(levels(by), spectra, call, ids, lengths > 0L, codes)
        codes <- at[codes]
        names <- spectrum_names(spectra, call)
        return(list(codes = codes, names = names, lengths = tabulate(codes, length(names))))
    }
    groups <- id_groups(by, fast, mz)
    id <- by[groups$first]
    spectrum <- if (is.null(spectra)) factor_levels(id, groups$first, call, ids, fast)
                else list(codes = spectra_among(id, spectra, call, ids, rows = by),
                          names = spectrum_names(spectra, call))
    count <- length(spectrum$names)
    if (!is.null(groups$grp) && identical(spectrum$codes, seq_len(count))) {
        # collapse's groups are the spectra, in their order: its grouping
        # cuts the columns as it stands
        return(list(codes = groups$codes, names = spectrum$names, lengths = groups$grp$group.sizes,
                    order = groups$grp))
    }
    if (!is.null(groups$sizes)) {
        # runs in spectrum order are the spectra, and need no codes
        if (!is.unsorted(spectrum$codes, strictly = TRUE)) {
            lengths <- integer(count)
            lengths[spectrum$codes] <- groups$sizes
            return(list(codes = NULL, names = spectrum$names, lengths = lengths, order = groups$order,
                        by_mz = isTRUE(groups$by_mz), keys = groups$key))
        }
        codes <- rep.int(spectrum$codes, groups$sizes)
        if (!is.null(groups$order))
            codes[groups$order] <- codes
    } else {
        codes <- if (identical(spectrum$codes, seq_along(id))) groups$codes
                 else spectrum$codes[groups$codes]
    }
    list(codes = codes, names = spectrum$names, lengths = tabulate(codes, count))
}

# The rows in groups of equal ids, and the first row of each group: the
# group of each row (`codes`), or where the rows come group by group the
# size of each (`sizes`). Groups may be finer than R's equality (collapse
# keeps one text in two encodings apart, and -0 from 0), never coarser:
# R's rules then make such groups one spectrum. collapse's hash numbers
# the groups as they first come in one pass, a fifth of what duplicated()
# and match() take together; it does not group complex numbers. Its radix
# sort (below) groups text faster, and its order then cuts the columns,
# which for shuffled numbers saves what the sort costs more than the hash
# (1M spectra of 10 rows: 0.64 s against 0.94), unless the rows are to be
# sorted by m/z as well (12.6M rows: 1.17 s against 1.01); it has a fixed
# cost that is most of a short table's call (14 us; 3,000 rows of text:
# 136 us against the hash's 122). Numbers in order are runs, kept as `key`
# too, which sorts as the groups do. Without collapse, other numbers are
# sorted, by `mz` too where it is given, and the order is kept for the cut
# (`order`, `by_mz`); text that comes id by id is its runs, and text with
# few repeats is sorted too.
id_groups <- function(by, fast, mz = NULL) {
    if (!length(by))
        return(list(codes = integer(), first = integer()))
    key <- if (is.object(by) && !inherits(by, "integer64")) as.vector(unclass(by)) else by
    numbers_in_order <- !is.character(key) && !is.complex(key) && !inherits(key, "integer64") &&
        in_order(key)
    if (numbers_in_order && (fast$vctrs || !fast$collapse))
        return(c(sorted_runs(key, fast), list(key = key)))
    if (fast$collapse && !is.complex(key)) {
        radix <- numbers_in_order || length(key) >= 1e4 &&
            (is.character(key) || is.null(mz) && !inherits(key, "integer64"))
        groups <- if (radix) sorted_groups(key)
        if (!is.null(groups))
            return(if (numbers_in_order) c(groups, list(key = key)) else groups)
        codes <- collapse::group(key, starts = TRUE)
        # unclass() keeps the long vector where attributes<- would copy it
        return(list(codes = unclass(codes), first = attr(codes, "starts")))
    }
    if (!inherits(key, "integer64") && (is.integer(key) || is.double(key) || is.logical(key)) &&
        !anyNA(key)) {
        # other numbers are put in order by a radix sort, then found as
        # runs, a third of what duplicated() and match() take; the order is
        # kept for the cut
        order <- if (is.null(mz)) order(key, method = "radix") else order(key, mz, method = "radix")
        groups <- sorted_runs(key[order], fast)
        return(list(sizes = groups$sizes, first = order[groups$first], order = order,
                    by_mz = !is.null(mz)))
    }
    if (is.character(key) && !is.null(groups <- came_grouped(key, fast)))
        return(groups)
    # text with few repeats is grouped faster by a radix sort, by itself
    # alone: sorted by m/z as well, the first row of a run would be that of
    # its least m/z, where the copy that names a spectrum (one text in two
    # encodings) is that of the row where it first comes
    order <- if (is.character(key) && length(key) > 1000L && few_repeats(key)) text_order(key)
    if (!is.null(order)) {
        groups <- text_runs(key[order])
        return(list(sizes = groups$sizes, first = order[groups$first], order = order))
    }
    first <- which(!duplicated(key))
    list(codes = if (inherits(key, "integer64")) bit64::match(key, key[first])
                 else match(key, key[first]),
         first = first)
}

# Whether text repeats in fewer than one of 50 rows, told by 10,000 rows
# spread over the column. duplicated() and match() then hash a table of
# nearly as many ids as rows, and base R's radix sort groups them faster
# (1M spectra of 10 rows, shuffled: 1.58 s a call against 2.11); where ids
# repeat more, the hash is faster (100,000 spectra of 164 rows, by
# intensity: 1.52 s against 1.96).
few_repeats <- function(key) {
    n <- length(key)
    seen <- key[if (n > 1e4) seq.int(1, n, length.out = 1e4) else seq_len(n)]
    sum(duplicated(seen)) < length(seen) / 50
}

# The rows in order of their text, by base R's radix sort, which refuses
# text in the native encoding that is not ASCII, as read.csv() gives it,
# and which duplicated() and match() take: NULL then.
text_order <- function(key) tryCatch(order(key, method = "radix"), error = function(e) NULL)

# Runs of sorted text. The sort puts the copies of one text in latin1 and
# in UTF-8 apart, by their bytes, but maybe next to each other, where
# comparing neighbours takes them for one run, whose first row need not be
# where the text first comes, which names the spectrum. Such a run begins
# and ends in copies of different counts of bytes: it is cut where the
# count changes, and R's rules then make its parts one spectrum.
text_runs <- function(text) {
    differ <- neighbours_differ(text)
    runs <- runs_where(differ)
    last <- runs$first + runs$sizes - 1L
    if (any(nchar(text[runs$first], "bytes") != nchar(text[last], "bytes")))
        runs <- runs_where(differ | neighbours_differ(nchar(text, "bytes")))
    runs
}

# Text that comes id by id, as ORDER BY gives it, whose runs are its
# groups: found by comparing neighbours where the runs' ids are distinct,
# a third of what duplicated() and match() take (13.7M rows: 0.1 s against
# 0.3 s). NULL where the first thousand rows are not in runs, or the runs
# are not the groups, and for text of no more than a thousand rows, which
# duplicated() and match() group as fast.
came_grouped <- function(key, fast) {
    if (length(key) <= 1000L || length(runs_of(key[seq_len(1000L)], fast)$sizes) > 100L)
        return(NULL)
    groups <- runs_of(key, fast)
    if (!anyDuplicated(key[groups$first])) groups
}

# Whether numbers never decrease (FALSE for NA). Rows out of order mostly
# show it in their first thousand, which spares the pass over all of them
# that is.unsorted() makes for NA first (10M rows: 2 ms of a 39 ms call).
in_order <- function(x) {
    if (length(x) > 1000L && isTRUE(is.unsorted(x[seq_len(1000L)])))
        return(FALSE)
    isFALSE(is.unsorted(x))
}

# Runs of numbers in order. Integers from 1 to at most the number of rows,
# as ids numbered 1, 2, ... are, are counted by tabulate(), in a third of the
# time vctrs takes to find the runs (11.8M rows: 6 ms against 21).
sorted_runs <- function(key, fast) {
    n <- length(key)
    if (!is.integer(key) || key[1L] < 1L || key[n] > n)
        return(runs_of(key, fast))
    counts <- tabulate(key, key[n])
    sizes <- counts[counts > 0L]
    list(sizes = sizes, first = cumsum(c(1L, sizes[-length(sizes)])))
}

# Runs of equal ids in order, found by comparing neighbours, a tenth of
# what duplicated() and match() take, or for numbers by vctrs in a tenth
# of that (13.7M rows: 19 ms against 157); vctrs makes text in the native
# encoding UTF-8 first, string by string (16M rows: 6 s).
runs_of <- function(key, fast) {
    n <- length(key)
    if (n == 1L)
        return(list(sizes = 1L, first = 1L))
    if (fast$vctrs && !is.character(key)) {
        sizes <- vctrs::vec_run_sizes(key)
        return(list(sizes = sizes, first = cumsum(c(1L, sizes[-length(sizes)]))))
    }
    runs_where(neighbours_differ(key))
}
# The runs of rows that begin where each row `differs` from the one before.
runs_where <- function(differs) {
    first <- c(1L, which(differs) + 1L)
    list(sizes = diff(c(first, length(differs) + 2L)), first = first)
}

# Whether each id differs from the one before it, as `!=` compares them
# (one text in two encodings alike); NA and NaN differ from numbers, and
# not from each other.
neighbours_differ <- function(x) {
    n <- length(x)
    if (n < 2L)
        return(logical())
    a <- x[2:n]
    b <- x[seq_len(n - 1L)]
    differ <- a != b
    if (anyNA(differ)) {
        unknown <- which(is.na(differ))
        differ[unknown] <- is.na(a[unknown]) != is.na(b[unknown])
    }
    differ
}

# Groups in sorted order by collapse's radix sort, which finds numbers in
# order in one pass (12.7M rows: 0.03 s against the hash's 0.04 s) and
# groups text faster than the hash (16M rows: 0.22 s against 0.26 s
# shuffled, 0.05 s against 0.15 s in order), numbering each row in C. It
# refuses text in the native encoding that is not ASCII, as read.csv()
# gives it, which the hash takes: NULL then.
sorted_groups <- function(key) {
    groups <- tryCatch(collapse::GRP(key, return.groups = FALSE, call = FALSE), error = function(e) NULL)
    if (is.null(groups))
        return(NULL)
    # the first row of each group, which the stable sort puts first
    first <- groups$order[attr(groups$order, "starts")]
    if (isTRUE(groups$ordered[["sorted"]]))
        return(list(sizes = groups$group.sizes, first = first))
    # a few groups are gathered faster by the group of each row than along
    # the sort's order (12M rows in 10 groups: 0.045 s a column against
    # 0.066; from 10,000 groups the order is faster)
    if (groups$N.groups < 1000L)
        groups$order <- NULL
    list(codes = groups$group.id, first = first, grp = groups)
}

# factor()'s levels of ids, one of each group, whose first rows are
# `first`, and the level of each: factor() sorts them (numbers
# as numbers, text in the locale's order, ties in that order) and names
# each level by as.character(), so that ids that print alike are one.
# Sorted by a radix sort, they need not go through factor() where the
# sort is the locale's too, as it is for numbers; for text, where the
# bytes' order is strictly the locale's.
factor_levels <- function(id, first, call, ids, fast) {
    if (is.character(id) && any(Encoding(id) == "bytes"))
        fail(sprintf(paste("%s has text marked as \"bytes\", which factor() cannot put in order:",
                           "give the ids of the spectra, in their order, as 'spectra'"), ids),
             call, "velkora_error_ids")
    order <- if (!is.complex(id)) id_order(id, fast)
    sorted <- id[order]
    if (is.complex(id) || is.character(id) && is.unsorted(sorted, strictly = TRUE)) {
        # factor() keeps ties in the order in which they first come
        came <- order(first)
        spectrum <- factor(id[came])
        codes <- integer(length(id))
        codes[came] <- as.integer(spectrum)
        spectrum <- list(codes = codes, names = levels(spectrum))
    } else {
        names <- as.character(sorted)
        # distinct integers, and text in order, print apart
        levels <- if ((is.double(id) || is.object(id)) && anyDuplicated(names)) unique(names) else names
        codes <- integer(length(id))
        codes[order] <- if (length(levels) < length(names)) match(names, levels) else seq_along(names)
        spectrum <- list(codes = codes, names = levels)
    }
    # only a class's as.character() gives NA for an id; for plain numbers,
    # asking would write out every name, which R otherwise leaves until it
    # is read (952,000 integer ids: 95 ms)
    unnamed <- if (is.object(id) && anyNA(spectrum$names)) which(is.na(spectrum$names[spectrum$codes]))
    if (length(unnamed))
        fail(sprintf(paste("%s has ids whose text is NA, which cannot name a spectrum, such as",
                           "the one of row %.0f: convert them to ids that have a text"),
                     ids, first[unnamed[1L]]), call, "velkora_error_ids")
    spectrum
}

# The order of distinct ids by a radix sort: numbers as numbers (integer64
# by how many times 2^32 it holds and what is left, where its bits would
# order negative numbers last), text by its bytes in UTF-8, which the sort
# takes where text in the native encoding it refuses.
id_order <- function(id, fast) {
    if (inherits(id, "integer64") && length(id)) {
        unit <- bit64::as.integer64(4294967296)
        return(radix_order(as.double(id %/% unit), as.double(id %% unit), fast = fast))
    }
    radix_order(if (is.character(id)) enc2utf8(id) else as.vector(unclass(id)), fast = fast)
}

# The names of `spectra`, which each must have. As for ids, only a class's
# as.character() gives NA, where `spectra` has none; asking of plain
# numbers would write out every name.
spectrum_names <- function(spectra, call) {
    names <- as.character(spectra)
    if (is.object(spectra) && anyNA(names))
        fail("'spectra' has ids whose text is NA, which cannot name a spectrum", call, "velkora_error_ids")
    names
}

# The place of each id among `spectra`; an id that is not there is an
# error, but for the levels of a factor that no row has (`used`). The ids
# not there are given in the order of their rows: the rows' `codes` find a
# factor's, and the ids of the `rows` the others'.
spectra_among <- function(id, spectra, call, ids, used = TRUE, codes = NULL, rows = NULL) {
    at <- matched_ids(id, spectra)
    absent <- is.na(at) & used
    if (!any(absent))
        return(at)
    missed <- if (!is.null(codes)) id[unique(codes[absent[codes]])]
              else if (!is.null(rows)) id[absent][order(matched_ids(id[absent], rows))]
              else id[absent]
    fail(sprintf("%s has ids that are not among 'spectra', such as \"%s\"", ids,
                 as.character(missed[1L])), call, "velkora_error_not_among_spectra", ids = unique(missed))
}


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

# How the columns are put in spectrum order: NULL where the rows come in
# it; with `mz`, the rows sorted by spectrum and m/z; otherwise collapse's
# grouping of the rows by spectrum, which gathers a column into its spectra
# in one pass (0.11 s for 12.7M rows, where sorting the rows and gathering
# each column in their order takes 0.1 s and 0.23 s a column), or without
# collapse the rows sorted by spectrum, or for a few rows their spectra as
# a factor, which split() cuts by. The grouping is made as GRP() makes
# it (its elements as ?GRP lists them), from the codes and counts at hand,
# with the rows' order by spectrum where collapse gathers along it.
spectrum_order <- function(g, mz, fast) {
    if (!is.null(mz) && g$by_mz)
        return(g$order)
    if (!is.null(mz))
        return(sorted_rows(spectrum_keys(g), mz, fast))
    if (g$sorted)
        return(NULL)
    if (!is.null(g$order))
        return(g$order)
    # without collapse, a few rows are cut by split() on their spectra as they
    # are, which spares sorting them (30 rows: 7 us against 11 with vctrs)
    if (!fast$collapse && length(g$codes) < 1000L)
        return(coded_factor(g$codes, seq_along(g$lengths)))
    # collapse before 2.0 gathers along that order only where no spectrum
    # is empty, and twice as slowly otherwise (10M rows, 1M spectra some of
    # them empty: 0.23 s a column, where sorting and chopping take 0.16 s)
    if (!fast$collapse || fast$gather_in_order && !all(g$lengths > 0L))
        return(sorted_rows(g$codes, fast = fast))
    order <- if (fast$gather_in_order) collapse::radixorder(g$codes, starts = TRUE, group.sizes = TRUE)
    groups <- list(N.groups = length(g$lengths), group.id = g$codes, group.sizes = unname(g$lengths),
                   groups = NULL, group.vars = NULL, ordered = c(ordered = TRUE, sorted = FALSE),
                   order = order, group.starts = NULL, call = NULL)
    class(groups) <- "GRP"
    groups
}

# A column cut into one vector a spectrum, its rows put in spectrum order
# by `order`, which spectrum_order() gives, or by split() where it gives
# the spectra of the rows.
cut_column <- function(x, g, order, fast) {
    if (is.null(x))
        return(NULL)
    if (inherits(order, "GRP"))
        return(collapse::gsplit(x, order))
    if (is.factor(order))
        return(split(x, order))
    chop(if (is.null(order)) x else x[order], g$lengths, fast)
}

# Rows in spectrum order cut into runs of `sizes`. vctrs (0.6.0 or later)
# copies each run in one block, several times faster than split(), which
# numbers every row and is used otherwise.
chop <- function(x, sizes, fast) {
    if (fast$vctrs && max(0, sizes) <= .Machine$integer.max)
        # without names, which as.integer() would copy, writing out the
        # names of numbered spectra that R leaves until they are read
        # (1M spectra: 64 ms a column)
        return(vctrs::vec_chop(x, sizes = as.integer(unname(sizes))))
    split(x, coded_factor(rep.int(seq_along(sizes), sizes), seq_along(sizes)))
}

# The rows stably sorted by `x`, then `y`, plain vectors, by a radix sort:
# collapse's where it can be used, base R's otherwise. collapse puts -0
# before 0, which R takes as equal, so a double key with a zero is given
# as +0. sorted_rows() gives NULL where the rows are in order already.
radix_order <- function(x, y = NULL, fast) {
    if (!fast$collapse)
        return(if (is.null(y)) order(x, method = "radix") else order(x, y, method = "radix"))
    if (is.null(y)) collapse::radixorder(signless(x))
    else collapse::radixorder(signless(x), signless(y))
}
signless <- function(x) if (is.double(x) && collapse::anyv(x, 0)) x + 0 else x
sorted_rows <- function(x, y = NULL, fast) {
    order <- radix_order(x, y, fast)
    sorted <- if (is.null(attr(order, "sorted"))) in_order(order) else isTRUE(attr(order, "sorted"))
    if (!sorted) order
}

# Warns when the m/z of some spectrum decrease from one peak to the next,
# NA left out (pack_peaks() pads with it). `pieces` are the m/z cut into
# spectra and `mz` the column as it came, which is in spectrum order where
# `g` says the rows are sorted.
warn_decreasing <- function(pieces, mz, g, call, fast) {
    warn_mz_order(decreasing_spectra(pieces, if (g$sorted) mz, g, fast), call)
}
warn_mz_order <- function(spectra, call) {
    if (spectra > 0L)
        warn(sprintf(paste("m/z decrease within %.0f %s, as the rows came: sort_mz = TRUE sorts",
                           "each spectrum by m/z, and sort_mz = FALSE keeps the rows' order",
                           "without this warning; tables put together whose ids repeat give",
                           "it too, see \"Tables from several runs\" in ?split_peaks"),
                     spectra, if (spectra == 1L) "spectrum" else "spectra"), call,
             "velkora_warning_mz_order", count = spectra)
}

# In how many spectra some m/z that is not NA is less than the one before
# it. Where there are few spectra, or many peaks a spectrum, each is
# looked at by one is.unsorted(), which stops at the first fall (1,000
# profile spectra of 55M points in all: 31 ms, where the sort below takes
# 250 ms). Otherwise the rows are sorted by spectrum and m/z, NA dropped
# first, which finds rows already in order in one pass; the rows that the
# sort moves are those of the spectra whose m/z decrease. A call of
# is.unsorted() costs what collapse's sort takes for about 200 rows in a
# session that holds large tables (100,000 spectra of 164 peaks: the sort
# 180 ms, is.unsorted() 240; 50,000 of 275: 179 against 147), and what
# base R's sort takes for 150.
decreasing_spectra <- function(pieces, mz, g, fast) {
    if (length(g$lengths) <= 12 + sum(g$lengths) / if (fast$collapse) 200 else 150) {
        # NA left out only where there is NA, since leaving it out copies
        falls <- vapply(pieces, is.unsorted, NA)
        if (anyNA(falls))
            falls[is.na(falls)] <- vapply(pieces[is.na(falls)], is.unsorted, NA, na.rm = TRUE)
        return(sum(falls))
    }
    # the m/z in the order they were cut in, and the spectrum of each, in
    # spectrum order
    spectrum <- if (is.null(mz)) rep.int(seq_along(g$lengths), g$lengths) else spectrum_keys(g)
    if (is.null(mz))
        mz <- unlist(pieces, use.names = FALSE)
    if (anyNA(mz)) {
        known <- !is.na(mz)
        mz <- mz[known]
        spectrum <- spectrum[known]
    }
    order <- sorted_rows(spectrum, mz, fast)
    if (is.null(order))
        return(0L)
    # the rows come spectrum by spectrum, and so do those that the sort
    # moved: their spectra are counted as runs, which spares hashing them
    # (1M spectra, 9M rows moved: 150 ms against unique()'s 290)
    1L + sum(neighbours_differ(spectrum[order != seq_along(order)]))
}
