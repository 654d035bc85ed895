lengths_of <- function(peaks) call_balanced("C_peak_lengths", peaks)

test_that("counting refuses anything but a list", {
    for (peaks in list(NULL, c(1, 2), matrix(1, 2, 2), "a"))
        expect_error(lengths_of(peaks), "'peaks' must be a list", fixed = TRUE)
})

test_that("each element counts its rows, anything but a matrix zero", {
    expect_identical(lengths_of(list()), integer())
    expect_identical(lengths_of(list(NULL, c(1, 2, 3), matrix(0, 4, 2))), c(0L, 0L, 4L))
    expect_identical(lengths_of(list(array(0, c(2, 2, 2)), matrix(0, 0, 2),
                                     matrix(0, 7, 5), data.frame(a = 1:3))),
                     c(0L, 0L, 7L, 0L))
    peaks <- random_peaks(100)
    expect_identical(lengths_of(peaks), model_lengths(peaks))
    expect_identical(sum(lengths_of(peaks)), length(model_concat(peaks, 0L)))
})
