concat <- function(peaks, column) call_balanced("C_concat_peaks", peaks, column)

test_that("concatenation refuses bad arguments with its own messages, in order", {
    m52 <- matrix(as.double(1:10), 5)
    cases <- list(
        list(matrix(1, 2, 2), 0L, "'peaks' must be a list"),
        list(NULL, 0L, "'peaks' must be a list"),
        list(list(), NA, "'column' must be a non-negative integer"),
        list(list(), -1L, "'column' must be a non-negative integer"),
        list(list(m52), list(1L), "'column' must be a non-negative integer"),
        list(list(m52), NULL, "'column' must be a non-negative integer"),
        list(list(m52, c(1, 2)), 0L, "element 2 of 'peaks' is not a matrix"),
        list(list(m52, array(1, c(1, 1, 1))), 0L, "element 2 of 'peaks' is not a matrix"),
        list(list(m52), 2L, "element 1 of 'peaks' has only 2 column(s)"),
        # every shape is checked before any column count
        list(list(matrix(1, 2, 1), NULL, 1:3), 1L, "element 3 of 'peaks' is not a matrix")
    )
    for (case in cases)
        expect_error(concat(case[[1]], case[[2]]), case[[3]], fixed = TRUE)
    # R's own conversion of the index warns before the routine refuses it
    expect_warning(expect_error(concat(list(m52), "x"), "'column' must be"),
                   "NAs introduced by coercion")
})

test_that("one column of every matrix comes back end to end in list order", {
    m1 <- matrix(c(1, 2, 10, 20), 2)
    m2 <- matrix(c(3, 4, 5, 30, 40, 50), 3)
    expect_identical(concat(list(m1, NULL, m2), 0L), c(1, 2, 3, 4, 5))
    expect_identical(concat(list(m1, NULL, m2), 1L), c(10, 20, 30, 40, 50))
    expect_identical(concat(list(), 0L), numeric())
    expect_identical(concat(list(NULL, NULL), 3L), numeric())
    # the column index goes through R's integer conversion
    expect_identical(concat(list(m1), 1.9), c(10, 20))
    expect_identical(concat(list(m1), "1"), c(10, 20))
})

test_that("matrices of any width and type are read, empty ones skipped", {
    wide <- matrix(as.double(1:60), 20)
    expect_identical(concat(list(wide), 2L), as.double(41:60))
    expect_identical(concat(list(matrix(c(1L, NA, 3L, 4L), 2)), 0L), c(1, NA))
    expect_identical(concat(list(matrix(numeric(), 0, 1), wide), 1L), as.double(21:40))
    # an empty character matrix is never converted, so R does not warn
    expect_silent(concat(list(matrix(character(), 0, 2)), 0L))
    expect_identical(concat(list(matrix(c("1", "2"), 1)), 1L), 2)
})

test_that("concatenation agrees with the model on random peaks lists", {
    set.seed(2)
    peaks <- random_peaks(300)
    peaks[[7]] <- matrix(1:51, 17)
    for (column in 0:1)
        expect_identical(concat(peaks, column), model_concat(peaks, column))
})
