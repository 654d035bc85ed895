# Data from outside the package: tables in their own row order, ids and
# values of other classes, MALDIquant's objects, and calls by position.

sorted_peaks <- pack_peaks(list(a = c(100, 200, 300), b = c(150, 250), c = numeric()),
                           list(c(3, 1, 2), c(5, 4), numeric()))

test_that("rows in another order warn once, or come back in m/z order as asked", {
    table <- peak_table(sorted_peaks)
    # how the rows came, and in how many spectra the m/z then decrease
    orders <- list(by_intensity = list(order(-table$intensity), "1 spectrum"),
                   reversed = list(rev(seq_len(nrow(table))), "2 spectra"),
                   by_spectrum_only = list(order(table$spectrum, -table$mz), "2 spectra"))
    for (name in names(orders)) {
        rows <- table[orders[[name]][[1]], ]
        expect_warning(got <- split_peaks(rows),
                       paste("m/z decrease within", paste0(orders[[name]][[2]], ","), "as the rows came: sort_mz = TRUE sorts each spectrum by m/z, and sort_mz = FALSE keeps the rows' order without this warning; tables put together whose ids repeat give it too, see \"Tables from several runs\" in ?split_peaks"),
                       fixed = TRUE, label = name)
        expect_identical(got$a[, "intensity"], rows$intensity[rows$spectrum == "a"])
        expect_identical(split_peaks(rows, sort_mz = TRUE), sorted_peaks, label = name)
        expect_silent(kept <- split_peaks(rows, sort_mz = FALSE))
        expect_identical(kept, got)
    }
    # one spectrum, and ids that are not a factor, say so too
    expect_warning(split_peaks(c(2, 1, 3), NULL, by = c(1, 1, 2)), "within 1 spectrum,", fixed = TRUE)
    # rows in spectrum order but for the ids, and spectra in m/z order, are no reason
    expect_silent(split_peaks(table[c(4, 1, 5, 2, 3), ]))
    # equal m/z keep the rows' order, and NA m/z (the padding) go last
    got <- split_peaks(c(NA, 5, 1, 5, NaN, 2), c(1, 2, 3, 4, 5, 6), by = c("x", "x", "y", "x", "y", "y"),
                       sort_mz = TRUE)
    expect_identical(got$x, cbind(mz = c(5, 5, NA), intensity = c(2, 4, 1)))
    expect_identical(got$y, cbind(mz = c(1, 2, NaN), intensity = c(3, 6, 5)))
    # with counts, the rows are in the order given: sorted only when asked
    expect_silent(kept <- split_peaks(c(3, 1, 2), c(1, 2, 3), 3))
    expect_identical(kept[[1]][, "mz"], c(3, 1, 2))
    expect_identical(split_peaks(c(3, 1, 2), c(1, 2, 3), 3, sort_mz = TRUE)[[1]][, "intensity"], c(2, 3, 1))
    for (bad in list("yes", c(TRUE, FALSE), NULL, 1))
        expect_error(split_peaks(table, sort_mz = bad), "'sort_mz' must be TRUE, FALSE or NA", fixed = TRUE)
})

test_that("spectra named by the caller come back exactly, in the caller's order", {
    set.seed(22)
    p <- packed_again(random_peaks(12, null_rate = 0.25))
    table <- peak_table(p)
    text <- table[sample(nrow(table)), ]
    text$spectrum <- as.character(text$spectrum)
    # text ids sort as text and lose the spectra without peaks...
    expect_false(identical(names(split_peaks(text, sort_mz = TRUE)), as.character(1:12)))
    # ...which the ids of the spectra give back
    spectra <- as.character(1:12)
    want <- setNames(p, spectra)
    for (by in list(text$spectrum, factor(text$spectrum), as.integer(text$spectrum)))
        expect_identical(split_peaks(text$mz, text$intensity, by = by, spectra = spectra, sort_mz = TRUE),
                         want)
    expect_identical(split_peaks(text, spectra = rev(spectra), sort_mz = TRUE), rev(want))
    expect_identical(split_peaks(peak_table(p), spectra = 1:12), want)
    cases <- list(
        list(c("1", "2"), "'by' has ids that are not among 'spectra', such as \"13\""),
        list(c("1", "1", "2"), "'spectra' must be a vector of distinct ids without NA"),
        list(c("1", NA), "'spectra' must be a vector of distinct ids without NA"),
        list(list("1"), "'spectra' must be a vector of distinct ids without NA")
    )
    for (case in cases)
        expect_error(split_peaks(1:3, by = c("1", "2", "13"), spectra = case[[1]]), case[[2]], fixed = TRUE)
    expect_error(split_peaks(1:3, NULL, 3, spectra = "a"), "'spectra' goes with 'by', not with 'lengths'",
                 fixed = TRUE)
})

test_that("ids given by position where counts belong are pointed to 'by'", {
    expect_error(split_peaks(c(10, 20, 30, 40, 50), NULL, c(1, 2, 2, 1, 1)),
                 "sum of 'lengths' (7) differs from the length of 'mz' (5); for the spectrum of each peak, give 'by =' instead of 'lengths'",
                 fixed = TRUE)
    # one peak a spectrum is a plain case, and shorter counts say nothing of 'by'
    expect_silent(split_peaks(c(10, 20, 30), NULL, c(1, 1, 1)))
    err <- tryCatch(split_peaks(c(10, 20, 30), NULL, c(1, 1)), error = conditionMessage)
    expect_identical(err, "sum of 'lengths' (2) differs from the length of 'mz' (3)")
    expect_error(split_peaks(c(1, 2), c(3, 4)), "one of 'lengths' and 'by' must be supplied", fixed = TRUE)
})

test_that("classed ids are read through their class, raw ids and bad factors refused", {
    days <- as.Date("2026-01-01") + c(3, 1, 1, 3)
    expect_identical(split_peaks(1:4, by = days), split_peaks(1:4, by = as.character(days)))
    times <- as.POSIXct("2026-01-01", tz = "UTC") + c(60, 0, 60)
    expect_identical(names(split_peaks(1:3, by = times)), levels(factor(times)))
    for (rows in list(1:3, 3:1))
        expect_error(split_peaks(1:3, by = as.raw(c(1, 2, 3))[rows]),
                     "'by' must not be raw, which cannot be ordered: convert it with as.integer()",
                     fixed = TRUE)
    # codes from 0, or past the levels, would put peaks in the wrong spectra
    for (codes in list(c(0L, 0L, 1L, 1L), c(1L, 1L, 3L, 2L), c(-1L, 1L, 1L, 2L)))
        for (vctrs in c(TRUE, FALSE))
            expect_identical(with_split_path(vctrs, split_peaks(c(10, 11, 20, 21), 1:4,
                                                                by = structure(codes, levels = c("a", "b"), class = "factor"))),
                             "error: 'by' is a factor with bad levels: its codes must lie from 1 to nlevels(by) (2)")
})

test_that("integer64 ids and columns are read as bit64 reads them", {
    skip_if_not_installed("bit64")
    big <- bit64::as.integer64(c("9007199254740993", "9007199254740992", "-5", "9007199254740993"))
    got <- split_peaks(c(1, 2, 3, 4), NULL, by = big)
    expect_identical(names(got), c("-5", "9007199254740992", "9007199254740993"))
    expect_identical(lapply(got, function(m) as.vector(m[, "mz"])),
                     list(`-5` = 3, `9007199254740992` = 2, `9007199254740993` = c(1, 4)))
    expect_identical(names(split_peaks(1:4, by = big, spectra = big[c(4, 2, 3)])),
                     c("9007199254740993", "9007199254740992", "-5"))
    # a column as RSQLite gives one once a value passes 2^31 - 1
    column <- bit64::as.integer64(c(3e9, 2, 5))
    expect_identical(split_peaks(c(1, 2, 3), column, 3)[[1]][, "intensity"], c(3e9, 2, 5))
})

test_that("integer64 is refused by its class, never read as its bits", {
    column <- structure(c(1.48e-314, 9.88e-324, 2.47e-323), class = "integer64")
    expect_error(pack_peaks(list(1:3, 4:6), list(1:3, column)),
                 "element 2 of 'intensity' is of class \"integer64\": convert it with as.double() once bit64 is loaded (loadNamespace(\"bit64\"))",
                 fixed = TRUE)
    expect_error(concat_peaks(list(matrix(0, 2, 2), structure(matrix(column, 3, 1), class = "integer64")), 1),
                 "element 2 of 'peaks' is of class \"integer64\": convert it with as.double() once bit64 is loaded (loadNamespace(\"bit64\"))",
                 fixed = TRUE)
    # other classed doubles are numbers, and copied as such
    expect_identical(as.vector(pack_peaks(list(as.Date("1970-01-11")))[[1]][, "mz"]), 10)
    # without bit64, split_peaks() refuses such ids and columns; a session
    # without bit64 on its library path shows it (but not under covr, whose
    # counters need covr, which lives beside bit64). Where R's own library
    # holds bit64, a copy that cannot be loaded, first on the path, hides it.
    skip_if(identical(Sys.getenv("R_COVR"), "true"), "covr lives beside bit64")
    library <- dirname(find.package("Velkora"))
    hidden <- tempfile("lib")
    dir.create(file.path(hidden, "bit64"), recursive = TRUE)
    writeLines(c("Package: bit64", "Version: 0.0"), file.path(hidden, "bit64", "DESCRIPTION"))
    on.exit(unlink(hidden, recursive = TRUE), add = TRUE)
    script <- sprintf(paste(
        "library(Velkora, lib.loc = '%s')",
        "x <- structure(c(1, 2, 3), class = 'integer64')",
        "for (call in list(quote(split_peaks(1:3, by = x)), quote(split_peaks(1:3, x, 3))))",
        "    cat(tryCatch(eval(call), error = conditionMessage), '\\n')", sep = "\n"), library)
    file <- tempfile(fileext = ".R")
    on.exit(unlink(file), add = TRUE)
    writeLines(script, file)
    out <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", file), stdout = TRUE, stderr = TRUE,
                   env = c(paste0("R_LIBS=", hidden), "R_LIBS_USER=/nonexistent", "R_LIBS_SITE=/nonexistent"))
    expect_identical(trimws(out), c(
        "'by' is of class \"integer64\", which is read through the bit64 package, and it is not installed: convert 'by' with as.double() or as.character() where it was made",
        "'intensity' is of class \"integer64\", which is read through the bit64 package, and it is not installed: convert 'intensity' with as.double() or as.character() where it was made"))
})

test_that("tables with columns of another kind are refused, naming the column", {
    expect_error(split_peaks(data.frame(id = 1, mass = 2, int = 3)),
                 "'mz' is a table without the columns 'spectrum', 'mz' and 'intensity', of the columns 'id', 'mass' and 'int': columns = list(spectrum = , mz = , intensity = ) names the ones to take",
                 fixed = TRUE)
    table <- list2DF(list(spectrum = "a", mz = list(1), intensity = 2))
    expect_error(split_peaks(table), "'mz' must be a numeric vector, not a list", fixed = TRUE)
})

test_that("matrices of another make are warned about: columns swapped, or more than two", {
    swapped <- list(NULL, cbind(intensity = c(5, 6), mz = c(100, 200)))
    message <- "the first matrix of 'peaks' has its columns named \"intensity\" and \"mz\", in that order; columns are taken by position, column 1 as m/z"
    for (call in list(quote(flatten_peaks(swapped)), quote(peak_table(swapped)), quote(concat_peaks(swapped, "mz"))))
        expect_warning(eval(call), message, fixed = TRUE)
    expect_silent(concat_peaks(swapped, 1))
    wide <- list(a = matrix(1:6, 2, 3))
    for (call in list(quote(flatten_peaks(wide)), quote(peak_table(wide))))
        expect_warning(eval(call), "the first matrix of 'peaks' has 3 columns; only columns 1 and 2 are kept, as m/z and intensity",
                       fixed = TRUE)
    expect_silent(concat_peaks(wide, 3))
})

test_that("refusals name the function the user called, the length error first", {
    cases <- list(
        list(quote(peak_table(list(1:3))), "element 1 of 'peaks' is not a matrix"),
        list(quote(peak_table(list(matrix(1, 1, 1)))), "element 1 of 'peaks' has only 1 column(s)"),
        list(quote(pack_peaks(list(a = 1, b = 2), list(a = 1))), "'mz' and 'intensity' must have the same length"),
        list(quote(split_peaks(1:3, by = as.raw(1:3))), "'by' must not be raw, which cannot be ordered: convert it with as.integer()"),
        list(quote(split_peaks(1:3, by = 1:3, spectra = 1:2)), "'by' has ids that are not among 'spectra', such as \"3\"")
    )
    for (case in cases) {
        err <- tryCatch(eval(case[[1]]), error = identity, warning = identity)
        expect_s3_class(err, "error")
        expect_identical(conditionMessage(err), case[[2]])
        expect_identical(conditionCall(err)[[1]], case[[1]][[1]])
    }
})

test_that("matrices behind empty elements are refused", {
    matrices <- "'mz' must be a list of vectors, not of matrices; for peak matrices see flatten_peaks() and concat_peaks()"
    expect_error(pack_peaks(c(list(numeric(0), NULL), sorted_peaks)), matrices, fixed = TRUE)
    # matrices without rows hold nothing to run together
    expect_identical(pack_peaks(list(matrix(0, 0, 2), 1)), pack_peaks(list(NULL, 1)))
})

test_that("MALDIquant's objects go into peak matrices and back", {
    skip_if_not_installed("MALDIquant")
    picked <- picked_serum_peaks()
    want <- pack_peaks(lapply(picked, MALDIquant::mass), lapply(picked, MALDIquant::intensity))
    expect_identical(pack_peaks(picked), want)
    data("fiedler2009subset", package = "MALDIquant", envir = environment())
    spectra <- c(fiedler2009subset[1:2], list(NULL))
    expect_identical(pack_peaks(spectra),
                     pack_peaks(c(lapply(spectra[1:2], MALDIquant::mass), list(NULL)),
                                c(lapply(spectra[1:2], MALDIquant::intensity), list(NULL))))
    back <- as_mass_peaks(want)
    made <- lapply(want, function(m) MALDIquant::createMassPeaks(m[, "mz"], m[, "intensity"]))
    expect_identical(back, made)
    expect_identical(pack_peaks(back), want)
    expect_identical(as_mass_peaks(list(x = NULL)), list(x = MALDIquant::createMassPeaks(numeric(), numeric())))
    # read wherever peak matrices are, packed once
    expect_identical(peak_lengths(picked), peak_lengths(want))
    expect_identical(flatten_peaks(picked), flatten_peaks(want))
    expect_identical(peak_table(picked)[1:3], peak_table(want))
    expect_identical(peak_table(picked)$snr, unlist(lapply(picked, MALDIquant::snr), use.names = FALSE))
    expect_identical(concat_peaks(picked, "intensity"), concat_peaks(want, "intensity"))
    # objects given back keep what they hold beside their peaks
    expect_identical(as_mass_peaks(picked), picked)
    expect_error(pack_peaks(picked, want), "'mz' is a list of MALDIquant objects, not a list of vectors", fixed = TRUE)
    expect_error(pack_peaks(c(picked[1], list(1:3))),
                 "'mz' mixes MALDIquant objects with elements of class \"integer\"", fixed = TRUE)
    other <- list(methods::getClassDef("numeric"))
    expect_error(pack_peaks(other),
                 "'mz' must be a list of vectors, not a list of S4 objects of class \"classRepresentation\"", fixed = TRUE)
    expect_error(peak_lengths(other),
                 "'peaks' must be a list of peak matrices, not a list of S4 objects of class \"classRepresentation\"",
                 fixed = TRUE)
})

test_that("picked peaks and profile spectra go to MALDIquant and back whole", {
    skip_if_not_installed("MALDIquant")
    picked <- picked_serum_peaks()
    p <- pack_peaks(picked)
    expect_identical(as_mass_peaks(p, lapply(picked, MALDIquant::snr), lapply(picked, MALDIquant::metaData)),
                     picked)
    data("fiedler2009subset", package = "MALDIquant", envir = environment())
    profiles <- fiedler2009subset[1:3]
    # profiles read from files hold integer intensities, which come back
    # as doubles, and a cache of MALDIquant's own
    back <- as_mass_spectra(pack_peaks(profiles), lapply(profiles, MALDIquant::metaData))
    expect_true(all(vapply(back, MALDIquant::isMassSpectrum, NA)))
    expect_identical(pack_peaks(back), pack_peaks(profiles))
    expect_identical(lapply(back, MALDIquant::metaData), lapply(profiles, MALDIquant::metaData))
    expect_identical(as_mass_spectra(list(a = NULL)), list(a = MALDIquant::createMassSpectrum(numeric(), numeric())))
    cases <- list(
        list(quote(pack_peaks(picked[[1]])),
             "'mz' is one MALDIquant object, not a list of vectors: give it in a list, as list(mz)"),
        list(quote(as_mass_peaks(p, snr = list(1))), "'snr' has 1 elements, and 'peaks' 16 spectra"),
        list(quote(as_mass_peaks(p[1], snr = list(1))), "element 1 of 'snr' has 1 values, and its spectrum 62 peaks"),
        list(quote(as_mass_spectra(p, metaData = "x")),
             "'metaData' must be NULL or a list with an element for each spectrum, not a character vector")
    )
    for (case in cases)
        expect_identical(tryCatch(eval(case[[1]]), error = conditionMessage), case[[2]], label = deparse(case[[1]]))
})
