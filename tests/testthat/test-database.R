# Peak tables of real spectra through a real database and a real file, whose
# rows come back in their own order and whose ids come back as text.

test_that("a peak table goes through SQLite and back whole, in whatever order its rows come", {
    skip_if_not_installed("DBI")
    skip_if_not_installed("RSQLite")
    lists <- real_peak_lists()
    skip_if(length(lists) == 0, "neither MALDIquant nor readMzXmlData is installed")
    con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
    on.exit(DBI::dbDisconnect(con))
    set.seed(18)
    # an index on intensity makes SQLite return rows in intensity order
    queries <- c("SELECT spectrum, mz, intensity FROM peaks WHERE intensity > -1",
                 "SELECT * FROM peaks",
                 "SELECT * FROM peaks ORDER BY spectrum",
                 "SELECT * FROM peaks ORDER BY intensity DESC",
                 "SELECT * FROM peaks ORDER BY spectrum, mz")
    for (name in names(lists)) {
        p <- lists[[name]]
        table <- peak_table(p)
        want <- named_again(p)
        # the spectra have a table of their own, which keeps those without
        # peaks and their order; the peaks go in as text (named spectra) or
        # numbers (unnamed ones), rows shuffled
        ids <- if (is.null(names(p))) seq_along(p) else names(p)
        DBI::dbWriteTable(con, "spectra", data.frame(name = ids), overwrite = TRUE)
        DBI::dbWriteTable(con, "peaks", table[sample(nrow(table)), ], overwrite = TRUE,
                          row.names = FALSE)
        DBI::dbExecute(con, "CREATE INDEX by_intensity ON peaks(intensity)")
        spectra <- DBI::dbGetQuery(con, "SELECT name FROM spectra ORDER BY rowid")$name
        for (query in queries) {
            back <- DBI::dbGetQuery(con, query)
            expect_type(back$spectrum, if (is.null(names(p))) "integer" else "character")
            expect_same_peaks(split_peaks(back, spectra = spectra, sort_mz = TRUE), want,
                              label = paste(name, query))
        }
        # unsorted rows are not let through without a word
        back <- DBI::dbGetQuery(con, queries[[1]])
        expect_warning(split_peaks(back, spectra = spectra), "m/z decrease within")
        # unnamed spectra come back in their order without being named
        if (is.null(names(p)))
            expect_identical(names(split_peaks(back, sort_mz = TRUE)),
                             as.character(which(peak_lengths(p) > 0)))
    }
})

test_that("a peak table goes through a Parquet file and back whole, its ids a factor or text", {
    skip_if_not_installed("nanoparquet")
    lists <- real_peak_lists()
    skip_if(length(lists) == 0, "neither MALDIquant nor readMzXmlData is installed")
    file <- tempfile(fileext = ".parquet")
    on.exit(unlink(file))
    # values as they are, not through a dictionary (see below)
    plain <- c(mz = "PLAIN", intensity = "PLAIN")
    set.seed(19)
    for (name in names(lists)) {
        p <- lists[[name]]
        table <- peak_table(p)
        spectra <- if (is.null(names(p))) seq_along(p) else names(p)
        want <- named_again(p)
        for (rows in list(table, table[sample(nrow(table)), ])) {
            # the factor, unused levels included, is kept in the file, and
            # unnamed spectra as numbers
            nanoparquet::write_parquet(rows, file, encoding = plain)
            expect_same_peaks(split_peaks(nanoparquet::read_parquet(file), sort_mz = TRUE,
                                          spectra = if (is.null(names(p))) spectra),
                              want, label = name)
            # as another tool writes it: the ids as plain text
            rows$spectrum <- as.character(rows$spectrum)
            nanoparquet::write_parquet(rows, file, encoding = plain)
            back <- nanoparquet::read_parquet(file)
            expect_type(back$spectrum, "character")
            expect_same_peaks(split_peaks(back, spectra = spectra, sort_mz = TRUE), want,
                              label = name)
        }
    }
})

test_that("what a database or a file changes in the values is known", {
    values <- c(NaN, NA, -0, 0, 1e-310, -Inf)
    table <- data.frame(spectrum = "a", mz = seq_along(values), intensity = values)
    if (requireNamespace("DBI", quietly = TRUE) && requireNamespace("RSQLite", quietly = TRUE)) {
        con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
        DBI::dbWriteTable(con, "peaks", table)
        back <- DBI::dbGetQuery(con, "SELECT * FROM peaks ORDER BY mz")$intensity
        DBI::dbDisconnect(con)
        # NaN comes back NA, and -0 as 0
        expect_identical(writeBin(back, raw()), writeBin(c(NA, NA, 0, 0, 1e-310, -Inf), raw()))
    }
    skip_if_not_installed("nanoparquet")
    file <- tempfile(fileext = ".parquet")
    on.exit(unlink(file))
    signs <- data.frame(x = c(-0, rep(0, 50)))
    nanoparquet::write_parquet(signs, file)
    # a dictionary keeps one zero for both signs, which identical() cannot see
    expect_identical(nanoparquet::read_parquet(file)$x, signs$x)
    expect_false(identical(writeBin(nanoparquet::read_parquet(file)$x, raw()), writeBin(signs$x, raw())))
    # plain encoding keeps every value, NaN and -0 included
    nanoparquet::write_parquet(table, file, encoding = "PLAIN")
    expect_identical(writeBin(nanoparquet::read_parquet(file)$intensity, raw()), writeBin(values, raw()))
})

# The picked serum peaks with a spectrum without peaks, and with metadata
# of its own, after the `after`-th.
serum_with_blank <- function(after) {
    picked <- picked_serum_peaks()
    blank <- MALDIquant::createMassPeaks(numeric(), numeric(), metaData = list(name = "blank"))
    c(picked[seq_len(after)], list(blank = blank), picked[-seq_len(after)])
}

test_that("picked MassPeaks go through SQLite as a peak table and a spectra table, and come back identical", {
    skip_if_not_installed("MALDIquant")
    skip_if_not_installed("DBI")
    skip_if_not_installed("RSQLite")
    picked <- serum_with_blank(8)
    meta <- lapply(picked, MALDIquant::metaData)
    con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
    on.exit(DBI::dbDisconnect(con))
    set.seed(35)
    table <- peak_table(picked)
    DBI::dbWriteTable(con, "peaks", table[sample(nrow(table)), ], row.names = FALSE)
    DBI::dbExecute(con, "CREATE INDEX by_intensity ON peaks(intensity)")
    # each spectrum's metadata whole, serialized, as the help says
    DBI::dbWriteTable(con, "spectra", data.frame(spectrum = names(picked),
                                                 metaData = I(lapply(meta, serialize, NULL))))
    spectra <- DBI::dbGetQuery(con, "SELECT spectrum FROM spectra ORDER BY rowid")$spectrum
    # read in another order, and paired by name
    rows <- DBI::dbGetQuery(con, "SELECT * FROM spectra ORDER BY spectrum DESC")
    back_meta <- setNames(lapply(rows$metaData, unserialize), rows$spectrum)
    for (query in c("SELECT * FROM peaks", "SELECT * FROM peaks WHERE intensity > -1",
                    "SELECT * FROM peaks ORDER BY spectrum, mz")) {
        back <- DBI::dbGetQuery(con, query)
        expect_identical(as_mass_peaks(back, metaData = back_meta, spectra = spectra, sort_mz = TRUE),
                         picked, label = query)
    }
})

test_that("spectra_table() keeps the spectra and their metadata beside the peaks, through SQLite", {
    skip_if_not_installed("MALDIquant")
    skip_if_not_installed("DBI")
    skip_if_not_installed("RSQLite")
    picked <- serum_with_blank(3)
    con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
    on.exit(DBI::dbDisconnect(con))
    set.seed(40)
    table <- peak_table(picked)
    DBI::dbWriteTable(con, "peaks", table[sample(nrow(table)), ], row.names = FALSE)
    DBI::dbWriteTable(con, "spectra", spectra_table(picked))
    spectra <- DBI::dbGetQuery(con, "SELECT * FROM spectra ORDER BY rowid")
    for (query in c("SELECT * FROM peaks", "SELECT * FROM peaks ORDER BY spectrum")) {
        back <- DBI::dbGetQuery(con, query)
        expect_identical(as_mass_peaks(back, spectra = spectra, sort_mz = TRUE), picked, label = query)
    }
    # in pieces too, the spectra wanted in their order with their metadata
    res <- DBI::dbSendQuery(con, "SELECT * FROM peaks ORDER BY spectrum")
    pieces <- read_peaks(res, n = 500, spectra = spectra, sort_mz = TRUE, mass_peaks = TRUE)
    DBI::dbClearResult(res)
    expect_identical(do.call(c, pieces)[names(picked)], picked)
    # unnamed spectra are their positions; what is not a list of objects is refused
    expect_identical(spectra_table(unname(picked[1:2]))$spectrum, 1:2)
    expect_identical(lapply(spectra_table(picked)$metaData, unserialize),
                     unname(lapply(picked, MALDIquant::metaData)))
    expect_error(spectra_table(list(matrix(1:2, 1))), "'x' must be a list of MALDIquant's", fixed = TRUE,
                 class = "velkora_error_argument")
    expect_error(spectra_table(picked[c(1, 1)]), "the names of 'x' must be unique", class = "velkora_error_ids")
})
