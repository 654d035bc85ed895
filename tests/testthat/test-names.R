test_that("each wrapper keeps names as base R keeps them", {
    mz <- list(a = c(100, 200), b = NULL, c = as.double(1:20))
    intensity <- list(x = c(1, 2), y = 5, z = as.double(21:40))
    # names that differ are paired by position, with a warning
    expect_warning(p <- pack_peaks(mz, intensity), "paired by position")
    expect_identical(names(p), c("a", "b", "c"))
    expect_identical(p, Map(function(m, i) pack_peaks(list(m), list(i))[[1]], mz, intensity))
    # as Map() does, the first list names the result; the second only when
    # the first is left out
    expect_identical(names(pack_peaks(NULL, intensity)), c("x", "y", "z"))
    expect_null(names(pack_peaks(unname(mz), intensity)))

    expect_identical(peak_lengths(p), c(a = 2L, b = 1L, c = 20L))
    expect_identical(peak_lengths(p), vapply(p, nrow, 1L))
    f <- flatten_peaks(p)
    expect_identical(f$lengths, c(a = 2L, b = 1L, c = 20L))
    expect_null(names(f$mz))
    expect_null(names(f$intensity))
    expect_null(names(concat_peaks(p)))
    expect_identical(names(split_peaks(1:3, NULL, c(u = 2, v = 1))), c("u", "v"))
})

test_that("a named peaks list survives the round trip whole", {
    set.seed(8)
    for (n in c(0, 1, 300)) {
        p <- pack_peaks(lapply(sample(0:40, n, TRUE), runif),
                        lapply(sample(0:40, n, TRUE), rexp))
        names(p) <- sprintf("spectrum_%d", seq_len(n))
        expect_identical(split_peaks(flatten_peaks(p)), p)
        f <- flatten_peaks(p)
        expect_identical(split_peaks(f$mz, f$intensity, f$lengths), p)
    }
})

test_that("split_peaks takes what flatten_peaks returns, and only that, in one piece", {
    f <- flatten_peaks(pack_peaks(list(c(1, 2), 3)))
    expect_identical(split_peaks(f), pack_peaks(list(c(1, 2), 3), list(c(NA, NA), NA)))
    # a lengths given, or any other list, keeps the three-argument rules
    expect_error(split_peaks(list(mz = 1, intensity = 1)), "'mz' must be a numeric vector, not a list",
                 fixed = TRUE)
    expect_error(split_peaks(f$mz, lengths = c(1, 1)),
                 "sum of 'lengths' (2) differs from the length of 'mz' (3)", fixed = TRUE)
    expect_error(split_peaks(f, f$intensity), "'mz' is the list that flatten_peaks() returns",
                 fixed = TRUE)
})

test_that("a data frame is refused where a list of spectra is expected", {
    df <- data.frame(mz = c(1, 2), intensity = c(3, 4))
    cases <- list(
        list(quote(pack_peaks(df)), "'mz' must be a list of m/z vectors, one per spectrum, not a data frame"),
        list(quote(pack_peaks(NULL, df)), "'intensity' must be a list of intensity vectors, one per spectrum, not a data frame"),
        list(quote(peak_lengths(df)), "'peaks' must be a list of peak matrices, not a data frame"),
        list(quote(concat_peaks(df)), "'peaks' must be a list of peak matrices, not a data frame"),
        list(quote(flatten_peaks(df)), "'peaks' must be a list of peak matrices, not a data frame"),
        list(quote(split_peaks(df, lengths = 2)), "'mz' is a data frame: give a table of peaks alone, as in split_peaks(table) or split_peaks(table, spectra = ids), or its columns as 'mz' and 'intensity' with 'by'"),
        list(quote(split_peaks(1:2, df, 2)), "'intensity' is a data frame: give a table of peaks alone, as in split_peaks(table) or split_peaks(table, spectra = ids), or its columns as 'mz' and 'intensity' with 'by'")
    )
    for (case in cases) {
        err <- tryCatch(eval(case[[1]]), error = identity)
        expect_identical(conditionMessage(err), case[[2]])
        # reported in the name of the function the user called
        expect_identical(conditionCall(err)[[1]], case[[1]][[1]])
    }
})

test_that("both ways of cutting columns give identical results and errors", {
    skip_if(!is.null(Velkora:::accelerator_missing("vctrs")), Velkora:::accelerator_missing("vctrs"))
    set.seed(9)
    lengths <- sample(c(0, 0, 1, 17, 300), 40, TRUE)
    total <- sum(lengths)
    mz <- runif(total)
    cases <- list(
        list(mz, rexp(total), lengths),
        list(mz, NULL, lengths),
        list(NULL, sample.int(9L, total, TRUE), as.integer(lengths)),
        list(mz, sample(c(TRUE, FALSE, NA), total, TRUE), c(lengths, 0)),
        list(setNames(mz, seq_along(mz)), as.character(mz), setNames(lengths, seq_along(lengths))),
        list(factor(sample(letters, total, TRUE)), mz, lengths),
        list(matrix(mz, ncol = 2), NULL, lengths),
        list(numeric(), numeric(), integer()),
        list(numeric(), NULL, c(0, 0, 0)),
        list(c("1", "x", "3"), NULL, 3),
        list(mz, rexp(total), lengths[-1]),
        list(NULL, NULL, lengths),
        list(mz, mz, c(lengths, NA))
    )
    for (case in cases) {
        fast <- with_split_path(TRUE, do.call(split_peaks, case))
        base <- with_split_path(FALSE, do.call(split_peaks, case))
        expect_identical(fast, base)
    }
})
