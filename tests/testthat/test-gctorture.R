# Under gctorture R collects garbage at every allocation, so an object the
# routines forgot to protect is freed and reused at once.
test_that("results under gctorture equal the ones computed without it", {
    set.seed(6)
    # one- and two-spectrum lists of one peak: their objects are of the
    # size R reuses first for anything freed too early
    for (n in c(1, 2, 3, 17)) {
        x <- torture_inputs(n)
        expect_null(tortured_difference(x, torture_calls(x)), label = paste(n, "spectra"))
    }
})
