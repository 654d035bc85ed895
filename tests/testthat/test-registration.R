test_that("exactly the three routines are registered, with their argument counts", {
    calls <- getDLLRegisteredRoutines("Velkora")$.Call
    counts <- vapply(calls, function(r) r$numParameters, 1L)
    expect_identical(counts, c(C_pack_peaks = 2L, C_concat_peaks = 2L,
                               C_peak_lengths = 1L))
    routines <- getDLLRegisteredRoutines("Velkora")
    expect_length(routines$.C, 0L)
    expect_length(routines$.Fortran, 0L)
    expect_length(routines$.External, 0L)
})

test_that("routines are reachable only through their symbol objects", {
    expect_error(.Call("C_pack_peaks", list(1), NULL, PACKAGE = "Velkora"),
                 "not available")
    expect_error(.Call("C_peak_lengths", list(), PACKAGE = "Velkora"),
                 "not available")
    expect_s3_class(getFromNamespace("C_pack_peaks", "Velkora"),
                    "NativeSymbolInfo")
})

test_that("a call with the wrong number of arguments is refused before it runs", {
    expect_error(.Call(getFromNamespace("C_peak_lengths", "Velkora"), list(), 1),
                 "Incorrect number of arguments \\(2\\), expecting 1")
    expect_error(.Call(getFromNamespace("C_pack_peaks", "Velkora"), NULL),
                 "Incorrect number of arguments \\(1\\), expecting 2")
})
