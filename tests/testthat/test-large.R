# Large results get huge pages advised before they are filled, which must
# not change a value; long lists of spectra split the same on every path.

test_that("results of several MiB are filled exactly", {
    set.seed(5)
    n <- 400000  # 3.2 MB a column, 6.4 MB a matrix
    mz <- list(runif(n), 1:n, numeric())
    intensity <- list(rexp(n - 7), NULL, 1:3)
    peaks <- pack_peaks(mz, intensity)
    expect_identical(peaks[[1]], cbind(mz = mz[[1]], intensity = c(intensity[[1]], rep(NA, 7))))
    expect_identical(peaks[[2]], cbind(mz = as.double(1:n), intensity = NA_real_))
    expect_identical(concat_peaks(peaks, "mz"), c(mz[[1]], as.double(1:n), rep(NA, 3)))
    expect_identical(concat_peaks(peaks, "intensity"),
                     c(intensity[[1]], rep(NA, 7 + n), 1:3))
})

test_that("many spectra split the same with collapse, without it and by ids", {
    set.seed(6)
    n <- 3000  # over 1024, where ids out of order are gathered, not split()
    lengths <- sample(0:2, n, replace = TRUE)
    names(lengths) <- sprintf("s%04d", seq_len(n))
    mz <- runif(sum(lengths))
    intensity <- rexp(sum(lengths))
    spectrum <- factor(rep.int(names(lengths), lengths), levels = names(lengths))
    whole <- pack_peaks(split(mz, spectrum), split(intensity, spectrum))
    names(whole) <- names(lengths)
    only_mz <- pack_peaks(split(mz, spectrum), NULL)
    names(only_mz) <- names(lengths)
    # spectra in random order, the peaks of each in theirs
    shuffled <- order(sample(n)[spectrum], method = "radix")
    for (fast in c(TRUE, FALSE)) {
        expect_identical(with_split_path(fast, split_peaks(mz, intensity, lengths)), whole)
        expect_identical(with_split_path(fast, split_peaks(mz, NULL, lengths)), only_mz)
        expect_identical(with_split_path(fast, split_peaks(mz[shuffled], intensity[shuffled],
                                                           by = spectrum[shuffled],
                                                           sort_mz = FALSE)), whole)
    }
})
