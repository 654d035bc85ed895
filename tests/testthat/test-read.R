# A peak table read in pieces gives what it gives read whole: each spectrum
# once and whole, from every kind of source, in pieces of any size.

# A table whose spectra have from 1 to 45 rows, grouped by spectrum as
# ORDER BY spectrum gives them, its m/z in no order within a spectrum and
# of few digits, which CSV files keep exactly.
grouped_table <- function(spectra = 40) {
    set.seed(40)
    k <- sample(1:30, spectra, TRUE)
    k[7] <- 45L
    data.frame(spectrum = rep(sprintf("s%03d", seq_len(spectra)), k), mz = round(runif(sum(k), 100, 900), 4),
               intensity = as.double(seq_len(sum(k))), snr = round(rexp(sum(k)), 4))
}

# The spectra of all the pieces, each once, in the order of `names`.
all_pieces <- function(values, names) {
    got <- do.call(c, unname(values))
    expect_false(anyDuplicated(names(got)) > 0)
    expect_setequal(names(got), names)
    got[names]
}

test_that("pieces of any size, from any source, give each spectrum once and whole", {
    table <- grouped_table()
    want <- split_peaks(table, sort_mz = TRUE)
    # pieces of one row, fewer rows than the longest spectrum, more than the table
    sizes <- c(1, 13, 44, nrow(table) + 1)
    sources <- list(
        "a function" = function(n) {
            at <- 0
            function(m) {
                if (at >= nrow(table)) return(NULL)
                rows <- table[seq.int(at + 1, min(nrow(table), at + m)), ]
                at <<- at + m
                rows
            }
        },
        "a list of data frames" = function(n) unname(split(table, ceiling(seq_len(nrow(table)) / n)))
    )
    for (name in names(sources))
        for (n in sizes) {
            got <- read_peaks(sources[[name]](n), n = n, sort_mz = TRUE)
            expect_identical(all_pieces(got, names(want)), want, label = paste(name, n))
        }
    # a function of no arguments, and FUN with further arguments
    pieces <- unname(split(table, ceiling(seq_len(nrow(table)) / 50)))
    next_rows <- function() {
        rows <- pieces[[1]]
        pieces[[1]] <<- table[0, ]
        pieces <<- c(pieces[-1], if (length(pieces) == 1) list(NULL))
        rows
    }
    counts <- read_peaks(next_rows, function(p, times) times * lengths(p) / 2, times = 10L, sort_mz = TRUE)
    expect_identical(unlist(counts)[names(want)], 10L * lengths(want) / 2)
})

test_that("a table is read in pieces from SQLite and from part files", {
    table <- grouped_table()
    want <- split_peaks(table, sort_mz = TRUE)
    if (requireNamespace("DBI", quietly = TRUE) && requireNamespace("RSQLite", quietly = TRUE)) {
        con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
        on.exit(DBI::dbDisconnect(con))
        DBI::dbWriteTable(con, "peaks", table[sample(nrow(table)), ])
        for (n in c(1, 13, 10000)) {
            res <- DBI::dbSendQuery(con, "SELECT spectrum, mz, intensity FROM peaks ORDER BY spectrum")
            got <- read_peaks(res, n = n, sort_mz = TRUE)
            DBI::dbClearResult(res)
            expect_identical(all_pieces(got, names(want)), want, label = paste("SQLite", n))
        }
    }
    # part files that cut through spectra
    parts <- split(table, cut(seq_len(nrow(table)), 5))
    csv <- vapply(seq_along(parts), function(i) tempfile(fileext = ".csv"), "")
    on.exit(unlink(csv), add = TRUE)
    for (i in seq_along(parts))
        utils::write.csv(parts[[i]], csv[i], row.names = FALSE)
    expect_identical(all_pieces(read_peaks(csv, sort_mz = TRUE), names(want)), want)
    if (requireNamespace("nanoparquet", quietly = TRUE)) {
        files <- sub("[.]csv$", ".parquet", csv)
        on.exit(unlink(files), add = TRUE)
        for (i in seq_along(parts))
            nanoparquet::write_parquet(parts[[i]], files[i])
        expect_identical(all_pieces(read_peaks(files, sort_mz = TRUE), names(want)), want)
    }
})

test_that("rows not grouped by spectrum are refused, naming the spectrum and the piece", {
    t <- data.frame(spectrum = c("a", "a", "b", "b", "c", "c", "d"), mz = c(1, 2, 1, 2, 1, 2, 1), intensity = 1:7)
    cases <- list(
        list(list(t[1:4, ], t[c(5:6, 1), ]), "\"a\" come in piece 2 after its rows ended in piece 1", 2L),
        list(list(t[c(1:3, 5, 4), ]), "\"b\" come twice in piece 1", 1L),
        list(list(t[1:5, ], t[6, ], t[3, ]), "\"b\" come in piece 3 after its rows ended in piece 1", 3L)
    )
    for (case in cases) {
        e <- tryCatch(read_peaks(case[[1]], sort_mz = FALSE), error = identity)
        expect_s3_class(e, "velkora_error_ids")
        expect_match(conditionMessage(e), case[[2]], fixed = TRUE)
        expect_identical(e$piece, case[[3]])
        expect_identical(e$spectrum, regmatches(case[[2]], regexpr("[a-z]", case[[2]])))
        expect_identical(conditionCall(e)[[1]], quote(read_peaks))
    }
    # pieces without rows are passed over, first ones too
    expect_identical(read_peaks(list(t[0, ], t[1:2, ], t[0, ], t[3:7, ]), sort_mz = FALSE),
                     read_peaks(list(t[1:2, ], t[3:7, ]), sort_mz = FALSE))
    # a spectrum carried over is one spectrum, not come back
    expect_identical(names(do.call(c, read_peaks(list(t[1, ], t[2:3, ], t[4:7, ]), sort_mz = FALSE))),
                     c("a", "b", "c", "d"))
})

test_that("spectra wanted come back once each, those without rows last, unknown ids refused", {
    table <- grouped_table()
    pieces <- unname(split(table, ceiling(seq_len(nrow(table)) / 17)))
    spectra <- c("none", rev(unique(table$spectrum)), "nothing")
    want <- split_peaks(table, spectra = spectra, sort_mz = TRUE)
    got <- read_peaks(pieces, spectra = spectra, sort_mz = TRUE)
    expect_identical(names(got[[length(got)]]), c("none", "nothing"))
    expect_identical(all_pieces(got, names(want)), want)
    # each piece in the order of 'spectra'
    expect_identical(names(got[[1]]), intersect(spectra, names(got[[1]])))
    e <- tryCatch(read_peaks(pieces, spectra = spectra[-5]), error = identity)
    expect_s3_class(e, "velkora_error_not_among_spectra")
    expect_identical(e$ids, spectra[5])
    expect_error(read_peaks(pieces, spectra = c("a", "a")), "'spectra' must be a vector of distinct ids")
    # ids in two columns, with a spectra table
    runs <- data.frame(run = c("A", "A", "A", "B", "B"), scan = c(1, 1, 2, 1, 1), mz = 1:5, intensity = 1)
    known <- data.frame(run = c("B", "A", "A", "C"), scan = c(1, 2, 1, 9))
    columns <- list(spectrum = c("run", "scan"))
    got <- read_peaks(list(runs[1, ], runs[2:5, ]), spectra = known, columns = columns, sort_mz = TRUE)
    want <- split_peaks(runs, spectra = known, columns = columns, sort_mz = TRUE)
    expect_identical(all_pieces(got, names(want)), want)
})

test_that("the m/z order is warned about once, at the end, with the count of the whole table", {
    table <- grouped_table()
    pieces <- unname(split(table, ceiling(seq_len(nrow(table)) / 17)))
    count <- NULL
    warnings <- 0L
    got <- withCallingHandlers(read_peaks(pieces),
        warning = function(w) {
            warnings <<- warnings + 1L
            count <<- w$count
            invokeRestart("muffleWarning")
        })
    whole <- tryCatch(split_peaks(table), warning = identity)
    expect_identical(warnings, 1L)
    expect_identical(count, whole$count)
    expect_silent(read_peaks(pieces, sort_mz = FALSE))
})

test_that("MassPeaks in pieces keep their snr, and the arguments are checked", {
    table <- grouped_table()
    pieces <- unname(split(table, ceiling(seq_len(nrow(table)) / 23)))
    if (requireNamespace("MALDIquant", quietly = TRUE)) {
        want <- as_mass_peaks(table, sort_mz = TRUE)
        got <- read_peaks(pieces, mass_peaks = TRUE, sort_mz = TRUE, spectra = c(unique(table$spectrum), "z"))
        want$z <- as_mass_peaks(list(z = NULL))$z
        expect_identical(all_pieces(got, names(want)), want)
        # the first piece has the snr, the second not
        expect_error(read_peaks(list(table, table[, -4]), mass_peaks = TRUE),
                     "piece 2 of 'source' has other columns than the first", fixed = TRUE, class = "velkora_error")
    }
    cases <- list(
        list(quote(read_peaks(3)), "'source' must be a DBI result set"),
        list(quote(read_peaks(pieces, n = 0)), "'n' must be a whole number of rows from 1"),
        list(quote(read_peaks(pieces, progress = NA)), "'progress' must be TRUE or FALSE"),
        list(quote(read_peaks(list(table, 1:3))), "piece 2 of 'source' is an integer vector, not a data frame"),
        list(quote(read_peaks(list(table[, -1]))), "piece 1 of 'source' is a table without the column 'spectrum'"),
        list(quote(read_peaks(list(table, table[, -4]), columns = list(mz = "snr"))), "piece 2 of 'source' is a table without the column 'snr'")
    )
    for (case in cases)
        expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, class = "velkora_error")
    # the progress line, where it is asked for
    line <- capture.output(read_peaks(pieces, sort_mz = TRUE, progress = TRUE), type = "message")
    expect_match(paste(line, collapse = ""), sprintf("%d rows, 40 spectra", nrow(table)), fixed = TRUE)
})
