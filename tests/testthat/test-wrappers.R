test_that("concat_peaks takes columns by name or by number from 1", {
    p <- pack_peaks(list(c(100, 200), 300), list(c(1, 2), 3))
    expect_identical(concat_peaks(p), c(100, 200, 300))
    expect_identical(concat_peaks(p, "intensity"), c(1, 2, 3))
    expect_identical(concat_peaks(p, 2), c(1, 2, 3))
    expect_identical(concat_peaks(p, 1L), c(100, 200, 300))
    bad <- list(0, NA, -1, 1.5, c(1, 2), "MZ", NA_character_, character(),
                TRUE, list(1), 2^31, factor("mz"))
    for (column in bad)
        expect_error(concat_peaks(p, column),
                     "'column' must be \"mz\", \"intensity\" or a single column number from 1",
                     fixed = TRUE)
    expect_error(concat_peaks(p, 3), "element 1 of 'peaks' has only 2 column(s)",
                 fixed = TRUE)
    expect_error(concat_peaks(p[[1]]), "'peaks' must be a list", fixed = TRUE)
})

test_that("split_peaks refuses lengths that do not fit the columns", {
    cases <- list(
        list(1:3, NULL, c(1, NA), "'lengths' must be non-negative whole numbers without NA"),
        list(1:3, NULL, c(4, -1), "'lengths' must be non-negative whole numbers without NA"),
        list(1:3, NULL, c(1.5, 1.5), "'lengths' must be non-negative whole numbers without NA"),
        list(1:3, NULL, "3", "'lengths' must be a plain numeric vector, not a character vector"),
        list(1:3, NULL, c(1, 1), "sum of 'lengths' (2) differs from the length of 'mz' (3)"),
        list(1:3, 1:4, 3, "sum of 'lengths' (3) differs from the length of 'intensity' (4)"),
        list(NULL, 1:2, c(1, 0), "sum of 'lengths' (1) differs from the length of 'intensity' (2)"),
        list(NULL, NULL, 0, "at least one of 'mz' and 'intensity' must be supplied")
    )
    for (case in cases)
        expect_error(split_peaks(case[[1]], case[[2]], case[[3]]), case[[4]], fixed = TRUE)
})

test_that("split_peaks is the inverse of flatten_peaks", {
    set.seed(3)
    for (n in c(0, 1, 50, 500)) {
        peaks <- random_peaks(n)
        f <- flatten_peaks(peaks)
        expect_identical(names(f), c("mz", "intensity", "lengths"))
        expect_identical(f$lengths, model_lengths(peaks))
        back <- split_peaks(f$mz, f$intensity, f$lengths)
        # NULL spectra come back as 0 x 2 matrices
        peaks[vapply(peaks, is.null, NA)] <- list(pack_peaks(list(NULL), NULL)[[1]])
        expect_identical(back, peaks)
    }
})

test_that("split_peaks fills a column left out with NA", {
    p <- split_peaks(intensity = c(5, 6, 7), lengths = c(0L, 3L))
    expect_identical(p, pack_peaks(NULL, list(numeric(), c(5, 6, 7))))
    expect_identical(split_peaks(numeric(), NULL, integer()), list())
})
