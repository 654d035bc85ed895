# Likely mistakes of a new user, each refused or warned about in words that
# name the argument and say what to do instead.

packed <- pack_peaks(list(a = c(100, 200), b = 300), list(a = c(1, 2), b = 3))

test_that("peak matrices given where vectors belong are refused, naming the argument", {
    matrices <- "must be a list of vectors, not of matrices; for peak matrices see flatten_peaks() and concat_peaks()"
    cases <- list(
        list(packed, NULL, "'mz'"),
        list(NULL, packed, "'intensity'"),
        list(list(c(100, 200), 300), packed, "'intensity'"),
        # NULLs in front do not hide them
        list(c(list(NULL, NULL), packed), NULL, "'mz'")
    )
    for (case in cases)
        expect_error(pack_peaks(case[[1]], case[[2]]), paste(case[[3]], matrices), fixed = TRUE)
    # vectors, including one-dimensional arrays, are still vectors
    expect_identical(pack_peaks(list(array(1:2)), list(3:4)), pack_peaks(list(1:2), list(3:4)))
})

test_that("lists named differently warn that spectra are paired by position", {
    expect_warning(p <- pack_peaks(list(a = c(1, 2), b = 3), list(b = c(9, 9), a = 7)),
                   "'mz' and 'intensity' have different names; spectra are paired by position",
                   fixed = TRUE)
    expect_identical(p$a[, "intensity"], c(9, 9))
    # the same names, or names on one side only, say nothing
    expect_silent(pack_peaks(list(a = 1, b = 2), list(a = 3, b = 4)))
    expect_silent(pack_peaks(list(a = 1, b = 2), list(3, 4)))
    expect_silent(pack_peaks(list(1, 2), list(x = 3, y = 4)))
})

test_that("the flat list is refused where peak matrices belong, and taken only alone", {
    f <- flatten_peaks(packed)
    for (call in list(quote(peak_lengths(f)), quote(flatten_peaks(f)), quote(peak_table(f)),
                      quote(concat_peaks(f))))
        expect_error(eval(call),
                     "'peaks' is the list that flatten_peaks() returns, not a list of peak matrices: split_peaks(peaks) packs it, and its counts are in $lengths",
                     fixed = TRUE)
    expect_error(pack_peaks(f),
                 "'mz' is the list that flatten_peaks() returns, not a list of m/z vectors: split_peaks(mz) packs it",
                 fixed = TRUE)
    # spectra that happen to be named so are still spectra
    named <- setNames(unname(c(packed, packed[1])), c("mz", "intensity", "lengths"))
    expect_identical(peak_lengths(named), c(mz = 2L, intensity = 1L, lengths = 2L))
    expect_error(split_peaks(f, lengths = f$lengths),
                 "'mz' is the list that flatten_peaks() returns: pass it alone, as in split_peaks(f), or its three columns as 'mz', 'intensity' and 'lengths'",
                 fixed = TRUE)
    expect_error(split_peaks(f$mz, f, f$lengths), "'intensity' is the list that flatten_peaks() returns",
                 fixed = TRUE)
})

test_that("split_peaks refuses counts that are not a plain numeric vector, naming 'lengths'", {
    cases <- list(
        list(list(1, 2), "a list"),
        list(factor(c(2, 1)), "a factor"),
        list(structure(c(2, 1), class = "integer64"), "an object of class \"integer64\""),
        list(structure(c(2, 1), class = "Date"), "an object of class \"Date\""),
        list(c("2", "1"), "a character vector"),
        list(matrix(c(2, 1)), "a matrix"),
        list(c(TRUE, TRUE, TRUE), "a logical vector")
    )
    for (case in cases)
        expect_error(split_peaks(1:3, NULL, case[[1]]),
                     paste("'lengths' must be a plain numeric vector, not", case[[2]]), fixed = TRUE)
    # what table() counts is taken as it is, names included
    expect_identical(split_peaks(1:3, NULL, table(c("u", "u", "v"))),
                     split_peaks(1:3, NULL, c(u = 2L, v = 1L)))
})

test_that("a flat column that does not convert warns once, not once a spectrum", {
    for (fast in c(TRUE, FALSE)) {
        old <- options(Velkora.use_collapse = fast, Velkora.use_vctrs = fast)
        warnings <- character()
        p <- withCallingHandlers(split_peaks(rep(c("x", "2"), 150), NULL, rep(2, 150)),
                                 warning = function(w) {
                                     warnings <<- c(warnings, conditionMessage(w))
                                     invokeRestart("muffleWarning")
                                 })
        options(old)
        expect_identical(warnings, "NAs introduced by coercion")
        expect_identical(p[[150]][, "mz"], c(NA, 2))
    }
    # a factor's codes are no values, and a table is where one turns up
    expect_error(split_peaks(data.frame(spectrum = "a", mz = factor(c("300.5", "100.2")), intensity = 1:2)),
                 "'mz' must be a numeric vector, not a factor, whose codes are no values: convert it with as.numeric(as.character(mz))",
                 fixed = TRUE)
    expect_error(split_peaks(1:2, factor(c("b", "a")), 2), "'intensity' must be a numeric vector, not a factor",
                 fixed = TRUE)
})

test_that("news() shows the changes of this version", {
    # R reads NEWS.md with these two
    skip_if_not_installed("commonmark")
    skip_if_not_installed("xml2")
    db <- utils::news(package = "Velkora")
    version <- as.character(packageVersion("Velkora"))
    expect_true(all(c(version, "0.1.0") %in% db$Version))
    # the entry is read as text, not lost to a heading that news() missed
    expect_match(paste(db$Text[db$Version == version], collapse = " "),
                 "split_peaks()", fixed = TRUE)
})

test_that("an accelerator is looked for once for each time its namespace is loaded", {
    skip_if_not_installed("vctrs")
    loadNamespace("vctrs")
    seen <- Velkora:::accelerators
    old <- seen$vctrs
    on.exit(assign("vctrs", old, envir = seen))
    # what was found for the namespace loaded now is taken as it was found
    assign("vctrs", list(namespace = asNamespace("vctrs"), paths = .libPaths(), usable = FALSE),
           envir = seen)
    expect_false(Velkora:::usable("vctrs", "0.0.1"))
    # a namespace loaded anew, at another version perhaps, is looked at again
    assign("vctrs", list(namespace = new.env(), paths = .libPaths(), usable = FALSE), envir = seen)
    expect_true(Velkora:::usable("vctrs", "0.0.1"))
    expect_identical(seen$vctrs$namespace, asNamespace("vctrs"))
})

test_that("what split_peaks() uses follows the options from one call to the next", {
    used <- Velkora:::accelerators_used()
    old <- options(Velkora.use_collapse = FALSE, Velkora.use_vctrs = FALSE)
    on.exit(options(old))
    expect_identical(unlist(Velkora:::accelerators_used()[c("collapse", "vctrs")]),
                     c(collapse = FALSE, vctrs = FALSE))
    options(old)
    expect_identical(Velkora:::accelerators_used(), used)
})

test_that("the mistakes that users make most are told how to put them right", {
    tab <- data.frame(spectrum = c("b", "a", "b"), mz = c(1, 2, 3), intensity = c(0.5, 0.25, 0.125))
    f <- flatten_peaks(split_peaks(tab))
    cases <- list(
        list(quote(split_peaks(tab$mz, tab$intensity, tab$spectrum)),
             "'lengths' must be a plain numeric vector, not a character vector; if it holds the spectrum of each peak, give it as 'by ='"),
        list(quote(split_peaks(tab$mz, tab$intensity, factor(tab$spectrum))),
             "'lengths' must be a plain numeric vector, not a factor; if it holds the spectrum of each peak, give it as 'by ='"),
        list(quote(split_peaks(f$mz, f$lengths, f$intensity)),
             "'lengths' must be non-negative whole numbers without NA; 'intensity' holds such counts, adding up to the length of 'mz': the arguments go as split_peaks(mz, intensity, lengths)"),
        list(quote(split_peaks(tab$mz, tab$intensity, by = list(tab$spectrum, tab$spectrum))),
             "'by' must be a vector or a factor, not a list: for spectra named by several columns, give the table alone, as in split_peaks(table, columns = list(spectrum = c(\"run\", \"scan\")))")
    )
    if (requireNamespace("bit64", quietly = TRUE))
        cases <- c(cases, list(
            list(quote(split_peaks(tab$mz, tab$intensity, lengths = bit64::as.integer64(c(1, 2)))),
                 "'lengths' must be a plain numeric vector, not an object of class \"integer64\": convert it with as.integer() once bit64 is loaded (loadNamespace(\"bit64\"))")))
    # the routine's message for an integer64 element, which holds whether or
    # not bit64 is loaded
    n64 <- structure(c(1, 2), class = "integer64")
    cases <- c(cases, list(list(quote(pack_peaks(list(n64))),
        "element 1 of 'mz' is of class \"integer64\": convert it with as.double() once bit64 is loaded (loadNamespace(\"bit64\"))")))
    for (case in cases)
        expect_identical(tryCatch(eval(case[[1]]), error = conditionMessage), case[[2]],
                         label = deparse(case[[1]])[1])
})

test_that("velkora_accelerators() tells which accelerators split_peaks() uses, and what to install", {
    got <- velkora_accelerators()
    expect_named(got, c("package", "job", "needs", "installed", "used", "advice"))
    expect_identical(got$package, c("collapse", "vctrs"))
    expect_identical(got$used, c(Velkora:::use_collapse(), Velkora:::use_vctrs()))
    expect_identical(got$advice == "", got$used)
    rows <- function(version, loads = TRUE)
        Velkora:::accelerator_rows(function(package) version,
                                   function(package, needed) loads && package_version(version) >= needed)
    expect_identical(rows(NA_character_)$advice,
                     c("install.packages(\"collapse\"); without it, base R's duplicated(), match() and order(method = \"radix\") are used",
                       "install.packages(\"vctrs\"); without it, split() is used"))
    expect_identical(rows("0.5.2")$advice[2],
                     "install.packages(\"vctrs\"), since 0.5.2 is older than 0.6.0; until then, split() is used")
    # installed at a version that would do, but its namespace does not load
    # (its own imports too old): not used, and said so
    expect_identical(rows("0.7.3", loads = FALSE)$used, c(FALSE, FALSE))
    expect_identical(rows("0.7.3", loads = FALSE)$advice[2],
                     "its namespace does not load (loadNamespace(\"vctrs\") says why): split() is used")
    expect_identical(rows("2.1.8")$used, c(TRUE, TRUE))
    old <- options(Velkora.use_vctrs = FALSE)
    on.exit(options(old))
    expect_identical(velkora_accelerators()$advice[2],
                     "options(Velkora.use_vctrs = FALSE) keeps it unused: split() is used instead")
    expect_false(velkora_accelerators()$used[2])
})

test_that("Suggests sets no version floor that the package checks itself when it runs", {
    suggests <- utils::packageDescription("Velkora")$Suggests
    skip_if(is.null(suggests), "the package's DESCRIPTION is not at hand")
    expect_false(grepl("(collapse|vctrs)[[:space:]]*\\(", suggests))
})
