# Under gctorture R collects garbage at every allocation, so an object the
# routines forgot to protect is freed and reused at once.
test_that("results under gctorture equal the ones computed without it", {
    set.seed(6)
    sizes <- c(0, 1, 3, 16, 17, 40, 300)
    mz <- lapply(sample(sizes, 12, TRUE), function(k) runif(k))
    intensity <- lapply(sample(sizes, 12, TRUE), function(k) sample.int(50L, k, TRUE))
    mz[3] <- list(NULL)
    peaks <- c(pack_peaks(mz, intensity), list(NULL, matrix(1:60, 20)))
    f <- flatten_peaks(peaks[1:12])
    # lists of one and two spectra of one peak each: their objects are of
    # the size R reuses first for anything freed too early
    tiny <- list(list(1), list(c(1L, 2L)), list(1, 2))
    run <- function() {
        c(lapply(tiny, function(x) pack_peaks(x, rev(x))),
          list(pack_peaks(mz, intensity), concat_peaks(peaks, 2),
               peak_lengths(peaks), split_peaks(f$mz, f$intensity, f$lengths)))
    }
    expected <- run()
    gctorture(TRUE)
    got <- tryCatch(run(), finally = gctorture(FALSE))
    expect_identical(got, expected)
})
