# Ids grouped into spectra, against split() by factor(): ids of every kind
# and mix, with and without collapse.

# What split() with Map(cbind) gives, the spectra named by `spectra` when
# they are given: ids among them as the numbers they hold (integer64 as
# bit64 reads it, doubles as their whole numbers), or as text where either
# side is text.
model_grouped <- function(mz, intensity, by, spectra = NULL) {
    if (!is.null(spectra)) {
        text <- is.character(by) || is.character(spectra)
        as_key <- function(x) {
            if (text || inherits(x, "integer64") || !is.numeric(x)) as.character(x)
            else sprintf("%.0f", x)
        }
        codes <- match(as_key(by), as_key(spectra))
        stopifnot(!anyNA(codes))
        by <- factor(codes, levels = seq_along(spectra), labels = as.character(spectra))
    } else if (inherits(by, c("hexmode", "octmode", "roman"))) {
        # factor() names these by their numbers and then misses every id
        # in its class
        by <- unclass(by)
    } else if (inherits(by, "integer64")) {
        by <- factor(as.character(by), levels = as.character(sort(unique(by))))
    }
    model_split_by(mz, intensity, by)
}

big_ids <- function() {
    skip_if_not_installed("bit64")
    bit64::as.integer64(c("-5", "-1", "1", "12", "9007199254740993", "-9007199254740993",
                          "5000000001", "5000000002", "-9223372036854775807", "9223372036854775807"))
}

test_that("integer64 ids are grouped and matched as the numbers they hold", {
    skip_if_not_installed("bit64")
    set.seed(30)
    ids <- big_ids()
    small <- bit64::as.integer64(c(-7, -5, 1, 3))
    # each case: by, spectra (NULL for the levels of factor())
    cases <- list(
        neg_ones = list(bit64::as.integer64(c(1, -1, 1)), bit64::as.integer64(c(1, -1))),
        past_2_53 = list(sample(ids, 200, TRUE), NULL),
        past_2_53_spectra = list(sample(ids, 200, TRUE), rev(ids)),
        sorted = list(sort(sample(ids, 200, TRUE)), NULL),
        text_spectra = list(sample(ids[c(1, 7, 8)], 50, TRUE), as.character(ids[c(8, 1, 7)])),
        double_spectra = list(sample(ids[7:8], 50, TRUE), c(5e9 + 2, 5e9 + 1)),
        integer_spectra = list(sample(small, 50, TRUE), c(3L, -7L, 1L, -5L)),
        plain_by_big_spectra = list(sample(c(5e9 + 1, 5e9 + 2, -5), 50, TRUE), ids[c(8, 3, 7, 1)]),
        integer_by_big_spectra = list(sample(c(-5L, 1L, 12L), 50, TRUE), ids[c(4, 3, 1)]),
        text_by_big_spectra = list(sample(c("-5", "12"), 50, TRUE), ids[c(4, 1)])
    )
    for (name in names(cases)) {
        by <- cases[[name]][[1]]
        spectra <- cases[[name]][[2]]
        mz <- as.double(seq_along(by))
        want <- model_grouped(mz, rev(mz), by, spectra)
        for (fast in c(TRUE, FALSE))
            expect_identical(with_split_path(fast, split_peaks(mz, rev(mz), by = by, spectra = spectra)),
                             want, label = paste(name, if (fast) "with collapse" else "without"))
    }
    # distinct as numbers, though their bits are NaN as doubles
    expect_identical(names(split_peaks(1:2, by = small[1:2], spectra = small[2:1])), c("-5", "-7"))
    for (fast in c(TRUE, FALSE))
        expect_identical(with_split_path(fast, split_peaks(1:3, by = c(1.5, 1, 1), spectra = small)),
                         "error: 'by' has ids that are not among 'spectra', such as \"1.5\"")
    expect_error(split_peaks(1:2, by = small[1:2], spectra = small[c(1, 1)]),
                 "'spectra' must be a vector of distinct ids without NA", fixed = TRUE)
    expect_error(split_peaks(1:2, by = bit64::as.integer64(c(1, NA))), "'by' must not contain NA", fixed = TRUE)
})

test_that("a factor's used levels that are not among spectra are refused, its unused ones not", {
    by <- factor(c("a", "b", "a"), levels = c("a", "b", "z"))
    for (fast in c(TRUE, FALSE)) {
        expect_identical(with_split_path(fast, split_peaks(1:3, by = by, spectra = "a")),
                         "error: 'by' has ids that are not among 'spectra', such as \"b\"")
        expect_identical(with_split_path(fast, names(split_peaks(1:3, by = by, spectra = c("b", "a")))),
                         c("b", "a"))
    }
})

test_that("the m/z are looked at in the spectra's order, whatever the order of their rows", {
    # rows in the bytes' order, spectra in the locale's, which may differ
    for (fast in c(TRUE, FALSE))
        expect_identical(with_split_path(fast, split_peaks(c(2, 1, 5, 6), NULL, by = c("B", "B", "a", "a"))),
                         paste("warning: m/z decrease within 1 spectrum, as the rows came: sort_mz = TRUE",
                               "sorts each spectrum by m/z, and sort_mz = FALSE keeps the rows' order without",
                               "this warning; tables put together whose ids repeat give it too, see",
                               "\"Tables from several runs\" in ?split_peaks"))
})

test_that("ids of classes that unique() drops, text in two encodings and bytes are grouped as split() groups them", {
    set.seed(31)
    latin1 <- iconv("\u00e9", "UTF-8", "latin1")
    bytes <- c("\xe9t\xe9", "abc")
    Encoding(bytes) <- "bytes"
    old <- Sys.getlocale("LC_COLLATE")
    on.exit(Sys.setlocale("LC_COLLATE", old), add = TRUE)
    cases <- list(
        hexmode = list(as.hexmode(sample(c(255L, 16L, 3L), 60, TRUE))),
        octmode = list(as.octmode(sample(c(8L, 64L, 1L), 60, TRUE))),
        roman = list(as.roman(sample(c(4L, 9L, 11L), 60, TRUE))),
        # the copy met first names the level and takes its place in the
        # sort
        two_encodings = list(sample(c("\u00e9", latin1, "e", "z", "\u00fc", "<"), 200, TRUE), NULL, "C"),
        bytes_with_spectra = list(sample(bytes, 40, TRUE), rev(bytes))
    )
    for (name in names(cases)) {
        by <- cases[[name]][[1]]
        spectra <- if (length(cases[[name]]) > 1L) cases[[name]][[2]]
        if (length(cases[[name]]) > 2L)
            Sys.setlocale("LC_COLLATE", cases[[name]][[3]])
        mz <- as.double(seq_along(by))
        want <- model_grouped(mz, rev(mz), by, spectra)
        for (fast in c(TRUE, FALSE)) {
            got <- with_split_path(fast, split_peaks(mz, rev(mz), by = by, spectra = spectra))
            label <- paste(name, if (fast) "with collapse" else "without")
            expect_identical(got, want, label = label)
            # identical() takes one text in two encodings as one
            expect_identical(lapply(names(got), charToRaw), lapply(names(want), charToRaw), label = label)
        }
        Sys.setlocale("LC_COLLATE", old)
    }
})

test_that("random ids of every kind group alike with collapse, without it and in split()", {
    skip_if(!is.null(Velkora:::accelerator_missing("collapse")), Velkora:::accelerator_missing("collapse"))
    set.seed(32)
    draws <- list(
        integer = function(n) sample(c(-3L, 0L, 7L, .Machine$integer.max), n, TRUE),
        double = function(n) sample(c(-0, 0, 0.1 + 0.2, 0.3, 1, 1 + 1e-15, -2.5), n, TRUE),
        text = function(n) sample(c("b", "B", "a", "A", "a_1", "a-1", "\u00e9", "e\u0301", "10", "9"), n, TRUE),
        logical = function(n) sample(c(TRUE, FALSE), n, TRUE),
        date = function(n) as.Date("2026-01-01") + sample(c(0, 31, 365), n, TRUE),
        factor = function(n) factor(sample(c("x", "y"), n, TRUE), levels = c("y", "z", "x"))
    )
    for (round in 1:20) {
        for (kind in names(draws)) {
            n <- sample(c(1L, 5L, 60L), 1L)
            by <- draws[[kind]](n)
            if (round %% 2L == 0L)
                by <- sort(by)
            mz <- sample(c(runif(n), NA), n)
            intensity <- runif(n)
            want <- model_split_by(mz, intensity, by)
            for (sort_mz in c(FALSE, TRUE)) {
                fast <- with_split_path(TRUE, split_peaks(mz, intensity, by = by, sort_mz = sort_mz))
                base <- with_split_path(FALSE, split_peaks(mz, intensity, by = by, sort_mz = sort_mz))
                expect_identical(fast, base, label = paste(kind, round, sort_mz))
                if (!sort_mz)
                    expect_identical(fast, want, label = paste(kind, round))
            }
        }
    }
})

test_that("one text in two encodings takes the place of the copy met first, in the C locale too", {
    # there the two copies translate to different text, which sorts apart
    skip_if(identical(Sys.getenv("R_COVR"), "true"), "covr's counters are not in the child")
    script <- tempfile(fileext = ".R")
    on.exit(unlink(script))
    writeLines(c(
        sprintf("library(Velkora, lib.loc = '%s')", dirname(find.package("Velkora"))),
        "latin1 <- iconv('\\u00e9', 'UTF-8', 'latin1')",
        "set.seed(33)",
        "for (fast in c(TRUE, FALSE)) {",
        "    options(Velkora.use_collapse = fast)",
        "    wrong <- 0",
        "    for (round in 1:60) {",
        "        by <- sample(c('z', 'a', '<', '\\u00ff', '\\u00e9', latin1, 'b'), 100, TRUE)",
        "        mz <- as.double(seq_along(by))",
        "        want <- lapply(split(seq_along(by), by), function(r) pack_peaks(list(mz[r]), list(mz[r]))[[1]])",
        "        got <- split_peaks(mz, mz, by = by)",
        "        same <- identical(got, want) &&",
        "            identical(lapply(names(got), charToRaw), lapply(names(want), charToRaw))",
        "        wrong <- wrong + !same",
        "    }",
        "    cat(Sys.getlocale('LC_COLLATE'), wrong, '\\n')",
        "}"), script)
    out <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", script), stdout = TRUE, stderr = TRUE,
                   env = c("LC_ALL=C", paste0("R_LIBS=", paste(.libPaths(), collapse = ":"))))
    expect_identical(trimws(out), c("C 0", "C 0"))
})

# Text as a file gives it: written as UTF-8 bytes, read back with
# readLines() and read.csv(), which mark it as the session's native
# encoding, not as UTF-8.
text_from_file <- function(words) {
    file <- tempfile(fileext = ".csv")
    on.exit(unlink(file))
    writeLines(enc2utf8(c("spectrum", words)), file, useBytes = TRUE)
    list(lines = readLines(file)[-1L], csv = read.csv(file)$spectrum)
}

# What split(x, factor(by)) with Map(cbind) gives, the rows of each spectrum
# sorted stably by m/z when asked, -0 and 0 taken as equal, as order() does.
model_factor_split <- function(mz, intensity, by, sort_mz = FALSE) {
    f <- factor(by)
    if (sort_mz) {
        o <- order(as.integer(f), mz, method = "radix")
        mz <- mz[o]
        intensity <- intensity[o]
        f <- f[o]
    }
    lapply(split(seq_along(f), f), function(rows)
        pack_peaks(list(mz[rows]), list(intensity[rows]))[[1]])
}

test_that("ids as files, databases and other tools give them group alike on every path and as split() does", {
    skip_unless_made(l10n_info()[["UTF-8"]], "a UTF-8 locale, in which text read from a file is native UTF-8",
                     "LANG=C.UTF-8 sets one")
    skip_if_not_installed("bit64")
    set.seed(34)
    words <- c("M\u00fcller_01", "\u00c4rger", "abc", "zeta", "M\u00fcller_02", "\u00e9t\u00e9")
    read <- text_from_file(words)
    latin1 <- iconv(words, "UTF-8", "latin1")
    draws <- list(
        lines = function(n) sample(read$lines, n, TRUE),
        csv = function(n) sample(read$csv, n, TRUE),
        raw = function(n) sample(vapply(words, function(w) rawToChar(charToRaw(w)), ""), n, TRUE),
        latin1_and_utf8 = function(n) sample(c(latin1, words), n, TRUE),
        native_and_utf8 = function(n) sample(c(enc2native(words), enc2utf8(words)), n, TRUE),
        signed_zeros = function(n) sample(c(-0, 0, 2, -2), n, TRUE),
        nan = function(n) sample(c(NaN, 1, -Inf, Inf), n, TRUE),
        posixlt = function(n) as.POSIXlt(as.POSIXct("2026-01-01", tz = "UTC") + sample(c(0, 60, 3600), n, TRUE)),
        integer64 = function(n) bit64::as.integer64(sample(c(-3, 5e9, 12), n, TRUE))
    )
    for (name in names(draws)) {
        for (n in c(1L, 40L, 3000L)) {
            by <- draws[[name]](n)
            # the integer64 here are doubles too, exactly
            sorted <- by[order(if (inherits(by, "integer64")) as.double(by) else by)]
            for (ids in list(by, sorted)) {
                mz <- sample(c(-0, 0, 1, 1), n, TRUE)
                intensity <- as.double(seq_len(n))
                if (inherits(ids, "integer64")) {
                    distinct <- unique(ids)
                    levels <- as.character(distinct[order(as.double(distinct))])
                    want <- model_factor_split(mz, intensity, factor(as.character(ids), levels))
                    want_sorted <- model_factor_split(mz, intensity, factor(as.character(ids), levels), TRUE)
                } else {
                    want <- model_factor_split(mz, intensity, ids)
                    want_sorted <- model_factor_split(mz, intensity, ids, TRUE)
                }
                for (fast in c(TRUE, FALSE)) {
                    label <- paste(name, n, if (fast) "with collapse" else "without")
                    got <- with_split_path(fast, split_peaks(mz, intensity, by = ids, sort_mz = FALSE))
                    expect_identical(got, want, label = label)
                    # one text in two encodings is one name, that of the copy met first
                    expect_identical(lapply(names(got), charToRaw), lapply(names(want), charToRaw),
                                     label = label)
                    expect_identical(with_split_path(fast, split_peaks(mz, intensity, by = ids, sort_mz = TRUE)),
                                     want_sorted, label = paste(label, "sorted by m/z"))
                }
            }
        }
    }
})

test_that("text marked as bytes is kept apart from the same bytes in UTF-8, and needs spectra to be ordered", {
    set.seed(35)
    utf8 <- c("\u00e9t\u00e9", "M\u00fcller")
    bytes <- utf8
    Encoding(bytes) <- "bytes"
    spectra <- c(bytes[2], utf8, "a", bytes[1])
    for (n in c(40L, 3000L)) {
        by <- sample(c(bytes, utf8, "a"), n, TRUE)
        mz <- as.double(seq_len(n))
        want <- lapply(seq_along(spectra), function(i) {
            rows <- which(vapply(by, identical, NA, spectra[i], USE.NAMES = FALSE))
            pack_peaks(list(mz[rows]), list(rev(mz)[rows]))[[1]]
        })
        names(want) <- spectra
        for (fast in c(TRUE, FALSE)) {
            label <- paste(n, if (fast) "with collapse" else "without")
            got <- with_split_path(fast, split_peaks(mz, rev(mz), by = by, spectra = spectra))
            expect_identical(unname(got), unname(want), label = label)
            expect_identical(Encoding(names(got)), Encoding(spectra), label = label)
            expect_match(with_split_path(fast, split_peaks(mz, by = by)),
                         "error: 'by' has text marked as \"bytes\", which factor() cannot put in order", fixed = TRUE)
        }
    }
    expect_error(split_peaks(1:2, by = bytes), "'by' has text marked as \"bytes\"", class = "velkora_error_ids")
})

test_that("empty ids of every kind give what split() gives, and ids that cannot name a spectrum are refused", {
    skip_if_not_installed("bit64")
    empty <- list(character(), integer(), double(), logical(), factor(character()), as.Date(character()),
                  as.POSIXlt(character(), tz = "UTC"), bit64::integer64(), complex())
    for (by in empty)
        for (fast in c(TRUE, FALSE)) {
            expect_identical(with_split_path(fast, split_peaks(double(), double(), by = by)),
                             setNames(list(), character()), label = class(by)[1L])
            expect_identical(with_split_path(fast, split_peaks(double(), by = by, spectra = "a")),
                             list(a = pack_peaks(list(double()), NULL)[[1]]), label = class(by)[1L])
        }
    # times too far off to print are NA as text under R before 4.3, which
    # names no spectrum; later R names them by their numbers, as factor() does
    far <- as.POSIXct(c(1e18, 0, 1e18), origin = "1970-01-01", tz = "UTC")
    table <- data.frame(when = far, mz = 1:3, intensity = 3:1)
    if (!anyNA(as.character(far))) {
        for (fast in c(TRUE, FALSE))
            expect_named(with_split_path(fast, split_peaks(1:3, by = far)), levels(factor(far)))
        return()
    }
    for (fast in c(TRUE, FALSE)) {
        expect_match(with_split_path(fast, split_peaks(1:3, by = far)),
                     "error: 'by' has ids whose text is NA", fixed = TRUE)
        expect_match(with_split_path(fast, split_peaks(table, columns = list(spectrum = "when"))),
                     "error: the column 'when' has ids whose text is NA", fixed = TRUE)
    }
    expect_error(split_peaks(1:3, by = far), class = "velkora_error_ids")
    expect_error(split_peaks(1:2, by = far[1:2], spectra = far[1:2]), "'spectra' has ids whose text is NA",
                 class = "velkora_error_ids")
})

test_that("integer64 ids are matched to a factor's labels, not to its codes", {
    skip_if_not_installed("bit64")
    spectra <- factor(c("10", "20", "1", "2"))
    for (fast in c(TRUE, FALSE)) {
        got <- with_split_path(fast, split_peaks(c(100, 200), c(1, 2), by = bit64::as.integer64(c(1, 2)),
                                                 spectra = spectra))
        expect_identical(lengths(got) / 2L, c(`10` = 0, `20` = 0, `1` = 1, `2` = 1))
        expect_identical(unname(got[["2"]][, "mz"]), 200)
        expect_identical(with_split_path(fast, split_peaks(1, by = bit64::as.integer64(5), spectra = spectra)),
                         "error: 'by' has ids that are not among 'spectra', such as \"5\"")
    }
})

test_that("ids of every kind, at every size, are grouped as split() by factor() groups them, on every path", {
    skip_unless_made(l10n_info()[["UTF-8"]], "a UTF-8 locale, in which text read from a file is native UTF-8",
                     "LANG=C.UTF-8 sets one")
    collate <- suppressWarnings(Sys.setlocale("LC_COLLATE", "en_US.UTF-8"))
    skip_unless_made(nzchar(collate), "the en_US.UTF-8 locale, to collate text in",
                     "localedef -i en_US -f UTF-8 en_US.UTF-8 makes it")
    on.exit(Sys.setlocale("LC_COLLATE", "C.UTF-8"), add = TRUE)
    set.seed(40)
    # path 1 as the library path has it, path 2 without collapse and vctrs
    expect_identical(differential_wrong(list(list(), list(Velkora.use_collapse = FALSE, Velkora.use_vctrs = FALSE))),
                     character())
    # and in a session whose library path has neither collapse nor vctrs:
    # copies that cannot be loaded, first on the path, hide them, of
    # versions that would do, so that velkora_accelerators() tells why
    skip_if(identical(Sys.getenv("R_COVR"), "true"), "covr's counters are not in the child")
    hidden <- tempfile("lib")
    on.exit(unlink(hidden, recursive = TRUE), add = TRUE)
    for (package in c("collapse", "vctrs")) {
        dir.create(file.path(hidden, package), recursive = TRUE)
        writeLines(c(paste("Package:", package), "Version: 99.0"), file.path(hidden, package, "DESCRIPTION"))
    }
    out <- system2(file.path(R.home("bin"), "Rscript"),
                   c("--vanilla", "differential.R", dirname(find.package("Velkora"))),
                   stdout = TRUE, stderr = TRUE,
                   env = paste0("R_LIBS=", paste(c(hidden, .libPaths()), collapse = ":")))
    expect_match(out[1L], "^collapse FALSE, vctrs FALSE, collating in en_US")
    expect_match(out[2:3], "^its namespace does not load \\(loadNamespace\\(\"(collapse|vctrs)\"\\) says why\\)")
    expect_identical(out[-(1:3)], "done")
})
