test_that("picked MALDI peaks go to peak matrices and back into MALDIquant unchanged", {
    skip_if_not_installed("MALDIquant")
    picked <- picked_serum_peaks()
    p <- pack_peaks(lapply(picked, MALDIquant::mass), lapply(picked, MALDIquant::intensity))
    expect_identical(names(p), names(picked))
    expect_identical(peak_lengths(p), lengths(lapply(picked, MALDIquant::mass)))
    expect_true(all(peak_lengths(p) > 20))
    expect_identical(split_peaks(flatten_peaks(p)), p)

    back <- lapply(split_peaks(flatten_peaks(p)), function(m)
        MALDIquant::createMassPeaks(mass = m[, "mz"], intensity = m[, "intensity"]))
    expect_identical(lapply(back, MALDIquant::mass), lapply(picked, MALDIquant::mass))
    expect_identical(lapply(back, MALDIquant::intensity), lapply(picked, MALDIquant::intensity))
})
