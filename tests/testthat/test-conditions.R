# What code built on the package can rely on: conditions with classes, no
# warning on a correct call, warnings that count what they say.

test_that("every error and warning has the class of its kind, and the call of the function called", {
    p <- pack_peaks(list(a = c(100, 200)), list(c(1, 2)))
    table <- peak_table(p)
    cases <- list(
        list(quote(pack_peaks(table)), "velkora_error_argument"),
        list(quote(concat_peaks(p, 3)), "velkora_error_peaks"),
        list(quote(peak_lengths(1:3)), "velkora_error_peaks"),
        list(quote(pack_peaks(list(1, 2), list(1))), "velkora_error_peaks"),
        list(quote(pack_peaks(list(list(1:2)))), "velkora_error_peaks"),
        list(quote(concat_peaks(p, "m")), "velkora_error_argument"),
        list(quote(split_peaks(1:3, NULL, c(1, 1))), "velkora_error_lengths"),
        list(quote(split_peaks(1:3, NULL, c(1, -1, 3))), "velkora_error_lengths"),
        list(quote(split_peaks(1:3, by = c(1, NA, 2))), "velkora_error_ids"),
        list(quote(split_peaks(1:2, by = c("a", "b"), spectra = c("a", "a"))), "velkora_error_ids"),
        list(quote(split_peaks(1:2, by = c("a", "b"), spectra = "a")), "velkora_error_not_among_spectra"),
        list(quote(peak_table(setNames(list(p$a, p$a), c("x", "x")))), "velkora_error_ids"),
        list(quote(split_peaks(table, sort_mz = "yes")), "velkora_error_argument"),
        list(quote(split_peaks(table[2:1, ])), "velkora_warning_mz_order"),
        list(quote(flatten_peaks(list(cbind(intensity = 1, mz = 2)))), "velkora_warning_columns"),
        list(quote(pack_peaks(list(a = 1), list(b = 2))), "velkora_warning_names"),
        # R's own warnings, in the routines and in the wrappers
        list(quote(pack_peaks(list(c("x", "1")), NULL)), "velkora_warning_coercion"),
        list(quote(concat_peaks(list(matrix(c("x", "1"), 1)), 2)), "velkora_warning_coercion"),
        list(quote(split_peaks(c("x", "1"), NULL, by = 1:2)), "velkora_warning_coercion"),
        list(quote(split_peaks(data.frame(spectrum = 1, mz = "x", intensity = 1))), "velkora_warning_coercion"),
        list(quote(split_peaks(data.frame(spectrum = NA, mz = 1, intensity = 1))), "velkora_error_ids")
    )
    for (case in cases) {
        got <- tryCatch(eval(case[[1]]), condition = identity)
        kind <- if (startsWith(case[[2]], "velkora_error")) "error" else "warning"
        expect_identical(class(got), c(case[[2]], paste0("velkora_", kind), kind, "condition"),
                         label = deparse(case[[1]]))
        expect_identical(conditionCall(got)[[1]], case[[1]][[1]], label = deparse(case[[1]]))
    }
    # a table's ids are named as its column, not as an argument never given
    expect_error(split_peaks(data.frame(id = c("a", NA), mz = 1:2, intensity = 1:2),
                             columns = list(spectrum = "id")),
                 "the column 'id' must not contain NA", fixed = TRUE)
})

test_that("a package that wraps split_peaks() catches and muffles conditions by their class", {
    # as a caller's package would: read a table, sorting what comes out of
    # order, and report unknown spectra in its own words
    read_spectra <- function(rows, ids) {
        withCallingHandlers(
            tryCatch(split_peaks(rows, spectra = ids),
                     velkora_error_not_among_spectra = function(e) stop("the table has unknown spectra",
                                                                        call. = FALSE)),
            velkora_warning_mz_order = function(w) invokeRestart("muffleWarning"))
    }
    rows <- data.frame(spectrum = c("b", "a", "a"), mz = c(5, 200, 100), intensity = 1:3)
    expect_silent(got <- read_spectra(rows, c("a", "b")))
    expect_identical(got$a[, "mz"], c(200, 100))
    expect_error(read_spectra(rows, "a"), "the table has unknown spectra", fixed = TRUE)
    # R's own warnings come in the package's name, with R's message
    expect_warning(split_peaks(c("x", "1"), NULL, 2), "NAs introduced by coercion",
                   class = "velkora_warning_coercion")
})

test_that("correct calls stay quiet, even as warnings become errors", {
    old <- options(warn = 2)
    on.exit(options(old))
    p <- pack_peaks(list(a = c(100, 200), b = 300, c = NULL), list(c(1, 2), 3, NULL))
    one_each <- pack_peaks(list(a = 100, b = 200, c = 300), list(1, 2, 3))
    calls <- list(
        quote(split_peaks(c(100, 200, 300), c(1, 2, 3), lengths = c(a = 2, b = 1, c = 0))),
        quote(split_peaks(c(100, 200, 300), c(1, 2, 3), len = c(2, 1, 0))),
        # the package's own round trips, whatever the counts
        quote(split_peaks(flatten_peaks(p))),
        quote(split_peaks(flatten_peaks(one_each[c(1, 1, 2)]))),
        quote(split_peaks(peak_table(p))),
        # counts from table() of sorted ids
        quote(split_peaks(c(100, 200, 300), NULL, table(c("a", "a", "b")))),
        # padding at the end of a spectrum is no decrease
        quote(split_peaks(peak_table(pack_peaks(list(a = c(100, 200)), list(c(1, 2, 3)))))),
        quote(split_peaks(c(100, 200, NA), NULL, by = c(1, 1, 1))),
        quote(split_peaks(c(100, 200), NULL, by = c(1, 1), spectra = c(1, 2)))
    )
    for (call in calls)
        expect_silent(eval(call))
})

test_that("the m/z order is looked at in the m/z that are there, and for counts from table()", {
    p <- pack_peaks(list(a = c(100, 200), b = c(100, 200)), list(c(1, 2, 3), c(1, 2)))
    cases <- list(
        list(quote(split_peaks(peak_table(p)[5:1, ])), "2 spectra"),
        list(quote(split_peaks(c(200, 100, NA), NULL, by = c(1, 1, 1))), "1 spectrum"),
        list(quote(split_peaks(c(200, NA, 100), NULL, by = c(1, 1, 1))), "1 spectrum"),
        # rows in intensity order, counted by table()
        list(quote(split_peaks(c(200, 100, 300), NULL, table(c("a", "a", "b")))), "1 spectrum")
    )
    for (case in cases) {
        got <- tryCatch(eval(case[[1]]), warning = identity)
        expect_s3_class(got, "velkora_warning_mz_order")
        expect_true(startsWith(conditionMessage(got), paste("m/z decrease within", paste0(case[[2]], ","))),
                    label = deparse(case[[1]]))
    }
    expect_silent(split_peaks(c(200, 100, 300), NULL, table(c("a", "a", "b")), sort_mz = FALSE))
})

test_that("mistakes that users make are told what was given and what to do", {
    p <- pack_peaks(list(s1 = c(100, 200), s2 = 300), list(c(1, 2), 3))
    tab <- peak_table(p)
    f <- flatten_peaks(p)
    cases <- list(
        list(quote(pack_peaks(split(tab[c("mz", "intensity")], tab$spectrum))),
             "'mz' is a list of data frames, one per spectrum: for a table of peaks, split_peaks(table) makes peak matrices of it, and lapply(mz, as.matrix) makes each a matrix"),
        list(quote(split_peaks(tab, by = tab$spectrum)),
             "'mz' is a data frame: give a table of peaks alone, as in split_peaks(table) or split_peaks(table, spectra = ids), or its columns as 'mz' and 'intensity' with 'by'"),
        list(quote(split_peaks(f$lengths, f$mz, f$intensity)),
             "sum of 'lengths' (6) differs from the length of 'mz' (2); 'mz' holds such counts, adding up to the length of 'lengths': the arguments go as split_peaks(mz, intensity, lengths)"),
        list(quote(split_peaks(f$lengths, f$mz, f$intensity / 2)),
             "'lengths' must be non-negative whole numbers without NA; 'mz' holds such counts, adding up to the length of 'lengths': the arguments go as split_peaks(mz, intensity, lengths)"),
        list(quote(pack_peaks(tab$mz, tab$intensity)),
             "'mz' is a double vector, not a list of them, one per spectrum: pack_peaks(list(mz), list(intensity)) packs one spectrum, and split_peaks(mz, intensity, by = spectrum) cuts columns of many into spectra"),
        list(quote(peak_table(c(p, p))),
             "the names of 'peaks' must be unique, to be the levels of 'spectrum', and \"s1\" repeats: for spectra of several runs, name them with the run, as in paste(run, names(peaks))"),
        list(quote(peak_lengths(lapply(p, as.data.frame))),
             "'peaks' is a list of data frames, one per spectrum: for a table of peaks, split_peaks(table) makes peak matrices of it, and lapply(peaks, as.matrix) makes each a matrix")
    )
    for (case in cases) {
        err <- tryCatch(eval(case[[1]]), error = identity)
        expect_identical(conditionMessage(err), case[[2]], label = deparse(case[[1]]))
    }
})

test_that("a wrapper's caller gets what a direct call gets: no warning on correct counts, a short call", {
    f <- function(...) split_peaks(...)
    g <- function(...) f(...)
    h <- function(x, ...) split_peaks(x, ...)
    mz <- c(10, 20, 30)
    counts <- c(0, 1, 2)
    x <- list(mz = mz, counts = counts)
    # counts as long as the columns, adding up to them, are counts however
    # they are passed
    calls <- alist(
        split_peaks(mz, NULL, counts),
        split_peaks(mz, NULL, lengths = counts),
        f(mz, NULL, counts),
        f(mz, NULL, len = counts),
        g(mz, NULL, lengths = counts),
        h(mz, lengths = counts),
        local(split_peaks(mz, NULL, lengths = counts)),
        sapply(1, function(i) list(split_peaks(mz, NULL, lengths = counts)))[[1]],
        with(x, split_peaks(mz, NULL, lengths = counts)),
        lapply(list(mz), function(m) split_peaks(m, NULL, lengths = counts))[[1]],
        local(f(mz, NULL, lengths = counts)),
        do.call(split_peaks, list(mz, NULL, lengths = counts)),
        do.call(split_peaks, list(mz, NULL, counts)),
        Map(function(m, k) split_peaks(m, NULL, lengths = k), list(mz), list(counts))[[1]]
    )
    want <- split_peaks(mz, NULL, lengths = counts)
    for (call in calls)
        expect_identical(expect_silent(eval(call)), want, label = deparse(call))
    # do.call() puts the values in the call: the call stays one line
    big <- data.frame(spectrum = rep(1:3, 100), mz = seq_len(300), intensity = 1)
    for (e in list(tryCatch(do.call(split_peaks, list(big, spectra = 1:2)), error = identity),
                   tryCatch(do.call("split_peaks", list(big$mz, big$intensity, by = big$spectrum, spectra = 1:2)),
                            error = identity))) {
        expect_s3_class(e, "velkora_error_not_among_spectra")
        expect_length(deparse(conditionCall(e)), 1L)
        expect_identical(conditionCall(e)[[1]], quote(split_peaks))
    }
    expect_identical(deparse(conditionCall(tryCatch(do.call(split_peaks, list(big, spectra = 1:2)), error = identity))),
                     "split_peaks(`<data.frame>`, spectra = 1:2)")
})

test_that("conditions carry the fields a handler needs: the argument, the ids, the count", {
    table <- data.frame(spectrum = c("a", "b", "c", "c", "d", "d"), mz = c(2, 1, 5, 4, 9, 8), intensity = 1)
    not_among <- tryCatch(split_peaks(table, spectra = c("a", "c"), sort_mz = TRUE), error = identity)
    expect_identical(not_among$ids, c("b", "d"))
    expect_identical(not_among$argument, "spectrum")
    expect_identical(tryCatch(split_peaks(1:4, by = c(5, 5, 6, 7), spectra = 5), error = identity)$ids, c(6, 7))
    order <- tryCatch(split_peaks(table), warning = identity)
    expect_identical(order$count, 2L)
    fields <- list(
        list(quote(split_peaks(1:3, 1:3, c(1, 1))), "lengths"),
        list(quote(split_peaks(1:3, 1:3, by = list(1, 2, 3))), "by"),
        list(quote(split_peaks(table, spectra = c("a", "a"))), "spectra"),
        list(quote(concat_peaks(list(), "m")), "column"),
        list(quote(pack_peaks(list(1, 2), list(1))), "mz"),
        list(quote(split_peaks(table, columns = list(spectrum = "id"))), "mz"),
        list(quote(split_peaks(table, columns = "x")), "columns"),
        list(quote(split_peaks(table, columns = list(spectrum = c("spectrum", "mz")), spectra = "a")), "spectrum")
    )
    for (case in fields)
        expect_identical(tryCatch(eval(case[[1]]), error = identity)$argument, case[[2]],
                         label = deparse(case[[1]]))
})

test_that("the ids not among 'spectra' come in the order of their rows, a data frame for several columns", {
    set.seed(3)
    for (n in c(6, 20000)) {
        by <- sample(c("z", "k", "a", "m"), n, TRUE)
        wanted <- unique(by[by != "k"])
        for (sort_mz in c(FALSE, TRUE)) {
            e <- tryCatch(split_peaks(runif(n), seq_len(n), by = by, spectra = "k", sort_mz = sort_mz),
                          error = identity)
            expect_identical(e$ids, wanted, label = paste(n, sort_mz))
            e <- tryCatch(split_peaks(runif(n), seq_len(n), by = match(by, c("z", "k", "a", "m")),
                                      spectra = 2, sort_mz = sort_mz), error = identity)
            expect_identical(e$ids, match(wanted, c("z", "k", "a", "m")), label = paste(n, sort_mz))
        }
    }
    table <- data.frame(run = c("B", "A", "A", "B"), scan = c(2, 1, 2, 2), mz = 1:4, intensity = 1)
    known <- data.frame(run = c("A", "A"), scan = c(1, 2))
    cases <- list(
        # one column's id unknown, and a combination of known ids
        list(known, data.frame(run = "B", scan = 2)),
        list(data.frame(run = c("A", "B"), scan = c(1, 2)), data.frame(run = "A", scan = 2))
    )
    for (case in cases) {
        e <- tryCatch(split_peaks(table, columns = list(spectrum = c("run", "scan")), spectra = case[[1]]),
                      error = identity)
        expect_s3_class(e, "velkora_error_not_among_spectra")
        expect_identical(e$ids, case[[2]])
    }
})

test_that("a wrapper that signals in its own name keeps the classes and fields", {
    read_run <- function(table) {
        call <- sys.call()
        withCallingHandlers(split_peaks(table, spectra = "a", sort_mz = TRUE),
            velkora_error = function(e) {
                e$call <- call
                stop(e)
            })
    }
    table <- data.frame(spectrum = c("a", "b"), mz = 1:2, intensity = 1)
    e <- tryCatch(read_run(table), error = identity)
    expect_s3_class(e, c("velkora_error_not_among_spectra", "velkora_error"))
    expect_identical(e$ids, "b")
    expect_identical(conditionCall(e), quote(read_run(table)))
})
