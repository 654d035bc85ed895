test_that("a forged dim never lets concatenation read past an element", {
    x <- as.double(1:40)
    forged <- list(
        too_many_cells = forge_dim(x, c(30L, 2L)),
        negative_rows = forge_dim(x, c(-5L, 2L)),
        negative_columns = forge_dim(x, c(20L, -2L)),
        na_rows = forge_dim(x, c(NA, 2L)),
        na_columns = forge_dim(x, c(2L, NA)),
        double_columns = forge_dim(x, c(5, 3.5)),
        double_dim = forge_dim(x, c(20, 2)),
        huge = forge_dim(x, c(.Machine$integer.max, .Machine$integer.max))
    )
    # counting refuses what concatenation refuses, so that the two agree
    for (bad in forged) {
        peaks <- list(matrix(0, 20, 2), NULL, bad)
        for (column in 0:1)
            expect_error(call_balanced("C_concat_peaks", peaks, column),
                         "element 3 of 'peaks' has an invalid 'dim' attribute",
                         fixed = TRUE)
        expect_error(call_balanced("C_peak_lengths", peaks),
                     "element 3 of 'peaks' has an invalid 'dim' attribute", fixed = TRUE)
        # first or not, in the name of the function called
        for (first in list(peaks, rev(peaks)))
            for (f in list(peak_lengths, flatten_peaks, peak_table, function(p) concat_peaks(p, "mz")))
                expect_error(f(first), "has an invalid 'dim' attribute", class = "velkora_error_peaks")
    }
    # fewer cells than the element holds stay within it and are read
    expect_identical(concat_peaks(list(forge_dim(x, c(10L, 2L))), 2), as.double(11:20))
    expect_identical(peak_lengths(list(forge_dim(x, c(10L, 2L)))), 10L)
})

test_that("a forged dim in a saved file is refused after it is read back", {
    m <- matrix(as.double(1:40), 20)
    raw <- serialize(list(m), NULL, xdr = FALSE)
    # dim is stored as two native ints after its header: claim 2000 rows
    at <- grepRaw(writeBin(c(20L, 2L), raw()), raw, fixed = TRUE)
    raw[at:(at + 3L)] <- writeBin(2000L, raw())
    tampered <- unserialize(raw)
    expect_identical(dim(tampered[[1]]), c(2000L, 2L))
    expect_error(concat_peaks(tampered), "element 1 of 'peaks' has an invalid 'dim' attribute",
                 fixed = TRUE)
})

test_that("a spectrum longer than a matrix can hold is refused, not truncated", {
    huge <- seq_len(2^31 + 5)  # compact: costs no memory
    expect_error(pack_peaks(list(1, huge)), "spectrum 2 has more than 2147483647 peaks",
                 fixed = TRUE)
    expect_error(pack_peaks(NULL, list(huge)), "spectrum 1 has more than 2147483647 peaks",
                 fixed = TRUE)
})

test_that("compact sequences stay compact and wrapped matrices are read in place", {
    dbl <- as.double(1:1e5)
    int <- 1:1e5
    before <- list(inspect(dbl), inspect(int))
    expect_true(all(grepl("compact", vapply(before, `[`, "", 1L))))
    p <- pack_peaks(list(dbl), list(int))
    expect_identical(p[[1]][, "mz"], as.double(seq_len(1e5)))
    expect_identical(p[[1]][, "intensity"], as.double(seq_len(1e5)))
    expect_identical(list(inspect(dbl), inspect(int)), before)

    m <- matrix(runif(2e5), ncol = 2)
    w <- m
    dim(w) <- dim(m)
    expect_match(inspect(w)[1], "wrapper")
    before <- inspect(w)
    expect_identical(concat_peaks(list(w, m), "intensity"), c(m[, 2], m[, 2]))
    expect_identical(flatten_peaks(list(w))$mz, m[, 1])
    expect_identical(inspect(w), before)

    # a compact dim over compact data, read with an offset into the data
    cseq <- forge_dim(as.double(1:200), 10:11)
    before <- inspect(cseq)
    expect_identical(concat_peaks(list(cseq), 2), as.double(11:20))
    expect_identical(inspect(cseq), before)
    expect_match(before[1], "compact")
})

test_that("inputs are never changed", {
    set.seed(4)
    mz <- lapply(c(0, 17, 300), function(k) runif(k))
    intensity <- lapply(c(20, 0, 300), function(k) sample.int(9L, k, TRUE))
    peaks <- c(random_peaks(50), list(matrix(1:40, 20)))
    snapshot <- function() serialize(list(mz, intensity, peaks), NULL)
    before <- snapshot()
    pack_peaks(mz, intensity)
    flatten_peaks(peaks)
    f <- flatten_peaks(peaks[-51])
    split_peaks(f$mz, f$intensity, f$lengths)
    expect_identical(snapshot(), before)
})
