# Peak tables of real spectra through a real database and a real file.

test_that("a peak table goes through SQLite and back whole, with and without ORDER BY", {
    skip_if_not_installed("DBI")
    skip_if_not_installed("RSQLite")
    lists <- real_peak_lists()
    skip_if(length(lists) == 0, "neither MALDIquant nor readMzXmlData is installed")
    con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
    on.exit(DBI::dbDisconnect(con))
    set.seed(18)
    for (name in names(lists)) {
        p <- lists[[name]]
        table <- peak_table(p)
        # the spectra have a table of their own, which keeps those without
        # peaks and their order; the peaks go in with their spectra mixed
        DBI::dbWriteTable(con, "spectra", data.frame(name = levels(table$spectrum)),
                          overwrite = TRUE)
        DBI::dbWriteTable(con, "peaks", table[interleaved(table), ], overwrite = TRUE,
                          row.names = FALSE)
        spectra <- DBI::dbGetQuery(con, "SELECT name FROM spectra ORDER BY rowid")$name
        for (query in c("SELECT spectrum, mz, intensity FROM peaks",
                        "SELECT spectrum, mz, intensity FROM peaks ORDER BY spectrum, mz")) {
            back <- DBI::dbGetQuery(con, query)
            expect_type(back$spectrum, "character")
            got <- split_peaks(back$mz, back$intensity,
                               by = factor(back$spectrum, levels = spectra))
            expect_identical(unname(got), unname(packed_again(p)), label = paste(name, query))
            expect_identical(names(got), levels(table$spectrum))
        }
    }
})

test_that("a peak table goes through a Parquet file and back whole", {
    skip_if_not_installed("nanoparquet")
    lists <- real_peak_lists()
    skip_if(length(lists) == 0, "neither MALDIquant nor readMzXmlData is installed")
    file <- tempfile(fileext = ".parquet")
    on.exit(unlink(file))
    set.seed(19)
    for (name in names(lists)) {
        p <- lists[[name]]
        table <- peak_table(p)
        for (rows in list(table, table[interleaved(table), ])) {
            nanoparquet::write_parquet(rows, file)
            # the factor, unused levels included, is kept in the file
            back <- nanoparquet::read_parquet(file)
            got <- split_peaks(back)
            expect_identical(unname(got), unname(packed_again(p)), label = name)
            expect_identical(names(got), levels(table$spectrum))
        }
    }
})
