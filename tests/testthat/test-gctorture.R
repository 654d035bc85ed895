# Under gctorture R collects garbage at every allocation, so an object the
# routines forgot to protect is freed and reused at once.
test_that("results under gctorture equal the ones computed without it", {
    # it takes half a minute here and many under an R built for checking;
    # make test, make gctorture and make strict-barrier run it
    skip_on_cran()
    # collapse and vctrs, under torture and below testthat's deep call
    # stack, take minutes a call; tools/torture.R runs that path outside
    # testthat
    old <- options(Velkora.use_collapse = FALSE, Velkora.use_vctrs = FALSE)
    on.exit(options(old))
    set.seed(6)
    # one- and two-spectrum lists, whose objects are of the size R reuses
    # first for anything freed too early, and a longer one with vectors
    # outside R's small-vector pools
    for (n in c(1, 2, 17)) {
        x <- torture_inputs(n)
        problem <- tortured_difference(x, torture_calls(x))
        expect_null(problem, label = paste(n, "spectra"))
        # one failure says it all, and a fault that loops takes the
        # watchdog's whole time to report
        if (!is.null(problem)) break
    }
})
