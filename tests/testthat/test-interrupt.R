# Runs expr, interrupted 0.5 s in; returns how long after the signal R
# handled it, or NA if expr ran to its end first. Either way the signal is
# taken here, not left to stop the tests.
seconds_to_stop <- function(expr) {
    finished <- FALSE
    stamp <- interrupt_later(0.5)$stamp
    at <- tryCatch({
        force(expr)
        finished <- TRUE
        Sys.sleep(10)
    }, interrupt = function(c) as.numeric(Sys.time()))
    if (finished) NA else at - as.numeric(readLines(stamp))
}

test_that("Ctrl-C stops a call on millions of spectra within a fraction of a second", {
    skip_on_cran()
    skip_on_os("windows")
    skip_if(nzchar(Sys.getenv("VELKORA_MEMCHECK")), "a memory checker slows every step")
    # Each of these runs for seconds when left alone. Packing allocates all
    # the time, and R looks for interrupts after each collection anyway; the
    # passes over a list allocate nothing, so only their own checks can stop
    # them. A matrix whose dim comes after hundreds of other attributes
    # makes every lookup of it slow without taking memory.
    ones <- rep(list(1), 6e6)
    slow <- c(1, 2)
    for (k in 1:300) attr(slow, paste0("a", k)) <- k
    dim(slow) <- c(1L, 2L)
    slow <- rep(list(slow), 1e6)
    calls <- list(pack = function() pack_peaks(ones, ones),
                  concat = function() concat_peaks(slow, "intensity"),
                  lengths = function() peak_lengths(slow))
    for (name in names(calls)) {
        delay <- seconds_to_stop(calls[[name]]())
        expect_true(is.finite(delay), label = paste(name, "stopped before its end"))
        # the figure that matters is about 0.1 s; the bound leaves room for a
        # collection of the heap the call built and for a loaded machine
        expect_lt(delay, 1, label = paste(name, "seconds to stop"))
    }
    # R carries on: the inputs are as they were and the routines work,
    # with the protection stack balanced
    expect_identical(length(ones), 6e6L)
    expect_identical(unique(ones), list(1))
    expect_identical(length(slow), 1e6L)
    expect_identical(peak_lengths(slow[1:17]), rep(1L, 17))
    m <- matrix(as.double(1:40), 20)
    expect_identical(call_balanced("C_concat_peaks", list(m, NULL, m), 1L), rep(21:40, 2) + 0)
    expect_identical(call_balanced("C_pack_peaks", list(1:17), NULL)[[1]][, 1], as.double(1:17))
})
