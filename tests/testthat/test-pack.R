pack <- function(mz, intensity) call_balanced("C_pack_peaks", mz, intensity)

test_that("packing refuses bad arguments with its own messages, in order", {
    cases <- list(
        list(NULL, NULL, "at least one of 'mz' and 'intensity' must be supplied"),
        list(c(1, 2), list(1), "'mz' must be a list"),
        list(c(1, 2), NULL, "'mz' must be a list"),
        list(c(1, 2), c(1, 2), "'mz' must be a list"),
        list(NULL, c(1, 2), "'intensity' must be a list"),
        list(list(1), matrix(1), "'intensity' must be a list"),
        list(list(1, 2), list(1, 2, 3), "'mz' and 'intensity' must have the same length")
    )
    for (case in cases)
        expect_error(pack(case[[1]], case[[2]]), case[[3]], fixed = TRUE)
})

test_that("the shorter column of a spectrum is padded with NA", {
    dn <- list(NULL, c("mz", "intensity"))
    cases <- list(
        list(list(c(100.1, 200.2, 300.3)), list(c(5, 6)),
             matrix(c(100.1, 200.2, 300.3, 5, 6, NA), 3, dimnames = dn)),
        list(list(c(1, 2)), list(c(7, 8, 9)),
             matrix(c(1, 2, NA, 7, 8, 9), 3, dimnames = dn)),
        list(NULL, list(1:3), matrix(c(NA, NA, NA, 1, 2, 3), 3, dimnames = dn)),
        list(list(c(1, 2)), NULL, matrix(c(1, 2, NA, NA), 2, dimnames = dn)),
        list(list(NULL), list(NULL), matrix(numeric(), 0, 2, dimnames = dn)),
        list(list(numeric()), list(integer()), matrix(numeric(), 0, 2, dimnames = dn))
    )
    for (case in cases)
        expect_identical(pack(case[[1]], case[[2]]), list(case[[3]]))
    expect_identical(pack(list(), list()), list())
    expect_identical(pack(NULL, list()), list())
})

test_that("values of other types come out as doubles, as R converts them", {
    p <- pack(list(c(1L, NA, 3L)), list(c(TRUE, NA, FALSE)))[[1]]
    expect_identical(typeof(p), "double")
    expect_identical(unname(p), matrix(c(1, NA, 3, 1, NA, 0), 3))
    # a zero-length character vector is never converted, so R does not warn
    expect_silent(pack(list(character()), list(1)))
    expect_warning(pack(list(c("1", "x")), NULL), "NAs introduced by coercion")
    expect_identical(pack(list(as.raw(c(1, 255))), NULL)[[1]][, 1], c(1, 255))
})

test_that("results carry no names but the column names", {
    mz <- list(a = c(x = 1, y = 2), b = 3:20)
    p <- pack(mz, list(a = 1, b = NULL))
    expect_null(names(p))
    expect_identical(lapply(p, attributes)[[2]],
                     list(dim = c(18L, 2L), dimnames = list(NULL, c("mz", "intensity"))))
    expect_identical(p, model_pack(mz, list(a = 1, b = NULL)))
})

test_that("packing agrees with the model on random spectra of mixed lengths", {
    set.seed(1)
    n <- 200
    len <- function() sample(c(0:3, 16:17, 200), n, replace = TRUE)
    mz <- lapply(len(), function(k) runif(k))
    intensity <- lapply(len(), function(k) sample.int(100L, k, replace = TRUE))
    mz[sample(n, 20)] <- list(NULL)
    expect_identical(pack(mz, intensity), model_pack(mz, intensity))
})

test_that("an element that is no vector is refused by R", {
    expect_error(pack(list(new.env()), NULL), "applied to")
    expect_error(pack(list(1), list(sum)), "applied to")
})
