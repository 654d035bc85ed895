# The differential test of the grouping: split_peaks() against split() by
# factor() on ids of every kind as files, databases and other tools give
# them, at sizes from none to a million rows. Kept apart from the tests so
# that a session without collapse and vctrs on its library path can run it
# too (differential.R sources this file).

# Under a memory checker, which slows every step of R's, a million rows
# are left to the plain runs: they reach no code of the routines that
# 50,000 rows do not.
differential_sizes <- c(0, 1, 2, 40, 3000, 9999, 10000, 10001, 50000,
                        if (!nzchar(Sys.getenv("VELKORA_MEMCHECK"))) 1e6)

# Functions that draw n ids of one kind each. Text goes through a file and,
# where RSQLite is installed, a database, which mark it as the session's
# native encoding and as UTF-8.
differential_draws <- function() {
    words <- c("M\u00fcller_01", "\u00c4rger", "abc", "B", "b", "zeta", "\u00e9t\u00e9", "caf\u00e9")
    file <- tempfile(fileext = ".csv")
    on.exit(unlink(file))
    writeLines(enc2utf8(c("spectrum", words)), file, useBytes = TRUE)
    lines <- readLines(file)[-1L]
    csv <- read.csv(file)$spectrum
    stored <- if (requireNamespace("RSQLite", quietly = TRUE)) {
        con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
        DBI::dbWriteTable(con, "spectra", data.frame(spectrum = words))
        on.exit(DBI::dbDisconnect(con), add = TRUE)
        DBI::dbGetQuery(con, "SELECT spectrum FROM spectra")$spectrum
    } else enc2utf8(words)
    latin1 <- iconv(words, "UTF-8", "latin1")
    draws <- list(
        lines = function(n) sample(lines, n, TRUE),
        csv = function(n) sample(csv, n, TRUE),
        # rbind(read.csv(f), dbGetQuery(con, q)): one text in two marks
        file_and_database = function(n) sample(c(csv, stored), n, TRUE),
        latin1_and_utf8 = function(n) sample(c(latin1, stored), n, TRUE),
        # text that seldom repeats, its copies in latin1 and in UTF-8, which
        # end alike and so sort next to each other
        rare_words = function(n) {
            ids <- paste0(sample.int(max(1L, 6L * n), n, TRUE), "_", sample(stored, n, TRUE),
                          recycle0 = TRUE)
            latin <- runif(n) < 0.5
            ids[latin] <- iconv(ids[latin], "UTF-8", "latin1")
            ids
        },
        accents = function(n) sample(c("e\u0301", "\u00e9", "e", "f", "E"), n, TRUE),
        doubles = function(n) sample(c(-0, 0, NaN, 0.1 + 0.2, 0.3, -Inf, 1e5), n, TRUE),
        # without NaN, numbers in order are runs of the rows
        numbers = function(n) sample(c(-0, 0, 2.5, 1e5, -3), n, TRUE),
        integers = function(n) sample(c(-3L, 0L, 7L, .Machine$integer.max), n, TRUE),
        # short spectra, many of them, whose m/z are looked at all at once
        many = function(n) sample.int(max(1L, n %/% 3L), n, TRUE),
        complex = function(n) sample(c(complex(real = 1, imaginary = NaN), complex(real = NaN, imaginary = 1),
                                       complex(real = NaN, imaginary = NaN), 1 + 0i, -1i), n, TRUE),
        factor = function(n) factor(sample(c("x", "y", "w"), n, TRUE), levels = c("y", "z", "x", "w")))
    if (requireNamespace("bit64", quietly = TRUE))
        draws$integer64 <- function(n) bit64::as.integer64(sample(c("-1", "-2", "5000000000", "12", "0"), n, TRUE))
    draws
}

# What split() by factor() gives, packed: the rows of each spectrum in
# their order, or stably in m/z order, -0 and 0 alike, as order() has them.
# `f` is the factor of the ids, as differential_levels() makes it.
differential_model <- function(mz, intensity, f, sort_mz) {
    if (sort_mz) {
        o <- order(as.integer(f), mz)
        mz <- mz[o]
        intensity <- intensity[o]
        f <- f[o]
    }
    peaks <- pack_peaks(split(mz, f), split(intensity, f))
    names(peaks) <- levels(f)
    peaks
}

# factor() of the ids, but integer64 ids in the order of their numbers,
# where factor() orders them by their bits.
differential_levels <- function(by) {
    if (is.factor(by))
        return(by)
    if (!inherits(by, "integer64"))
        return(factor(by))
    distinct <- unique(by)
    factor(as.character(by), as.character(distinct[order(as.double(distinct))]))
}

# The cases where split_peaks() differs from the model, as labels: none
# where it is right. Each kind of ids at each size, the rows as they came
# and sorted by id, with the m/z kept, sorted, and looked at (the warning
# counts the spectra whose m/z that are not NA decrease), on each of the
# `paths`, options for split_peaks(). Names are compared by their bytes,
# since identical() takes one text in two encodings for one.
differential_wrong <- function(paths = list(list()), sizes = differential_sizes) {
    draws <- differential_draws()
    empty <- pack_peaks(list(numeric()), list(numeric()))[[1L]]
    wrong <- character()
    for (kind in names(draws)) {
        for (n in sizes) {
            by <- draws[[kind]](n)
            f <- differential_levels(by)
            o <- order(as.integer(f))
            rows <- list(came = list(by, f), sorted = list(by[o], f[o]))
            # a million rows as they came only, which costs what all the
            # smaller sizes cost together
            if (n >= 1e6)
                rows$sorted <- NULL
            for (order in names(rows)) {
                ids <- rows[[order]][[1L]]
                f <- rows[[order]][[2L]]
                mz <- sample(c(-0, 0, 1, 1, 2.5, NA, 7), n, TRUE)
                intensity <- as.double(seq_len(n))
                want <- list(differential_model(mz, intensity, f, FALSE),
                             differential_model(mz, intensity, f, TRUE))
                falls <- sum(vapply(want[[1L]], function(m) is.unsorted(m[, "mz"], na.rm = TRUE), NA))
                for (path in seq_along(paths)) {
                    old <- options(paths[[path]])
                    label <- sprintf("%s, %.0f rows %s, path %d", kind, n, order, path)
                    for (sort_mz in c(FALSE, TRUE)) {
                        got <- tryCatch(split_peaks(mz, intensity, by = ids, sort_mz = sort_mz),
                                        error = conditionMessage)
                        expected <- want[[sort_mz + 1L]]
                        if (!identical(got, expected) ||
                            !identical(lapply(names(got), charToRaw), lapply(names(expected), charToRaw)))
                            wrong <- c(wrong, paste(label, "sort_mz =", sort_mz))
                        # the spectra named, in another order and with one
                        # that has no rows, are the same spectra rearranged
                        if (n < 1e6 && !kind %in% c("complex", "integer64")) {
                            named <- if (sort_mz) levels(f) else rev(levels(f))
                            spectra <- c(named, "none")
                            got <- tryCatch(split_peaks(mz, intensity, by = ids, spectra = spectra,
                                                        sort_mz = sort_mz), error = conditionMessage)
                            expected <- c(expected[named], none = list(empty))
                            if (!identical(got, expected))
                                wrong <- c(wrong, paste(label, "with spectra, sort_mz =", sort_mz))
                        }
                    }
                    count <- 0L
                    got <- withCallingHandlers(split_peaks(mz, intensity, by = ids),
                        velkora_warning_mz_order = function(w) {
                            count <<- w$count
                            invokeRestart("muffleWarning")
                        })
                    if (count != falls || !identical(got, want[[1L]]))
                        wrong <- c(wrong, paste(label, "looked at"))
                    options(old)
                }
            }
        }
    }
    wrong
}
