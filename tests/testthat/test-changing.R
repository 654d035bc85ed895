test_that("handlers that change the inputs mid-call change nothing the routine reads", {
    # Each input is long enough for a memory checker to see a read or write
    # past it (R keeps vectors of up to 16 doubles in pools of its own).
    cases <- list(
        grown_at_a_warning = list("C_concat_peaks", "warning",
            quote({ peaks <- list(matrix(c("1", "a"), 1, 2), matrix(1, 1, 2)); column <- 0L }),
            quote(peaks[[2]] <- matrix(1, 5e6, 2))),
        intensity_freed_at_a_warning = list("C_pack_peaks", "warning",
            quote({ mz <- list("a"); intensity <- list(runif(5e5)) }),
            quote({ intensity[[1]] <- 0; gc() })),
        grown_at_an_interrupt = list("C_concat_peaks", "interrupt",
            quote({ peaks <- rep(list(matrix(1, 1, 2)), 3000); column <- 0L }),
            quote(peaks[[1]] <- matrix(2, 1e5, 2))),
        dropped_at_a_warning = list("C_concat_peaks", "warning",
            quote({ peaks <- list(matrix(c("1", "a"), 1, 2), matrix(1, 30, 2)); column <- 0L }),
            quote(peaks[[2]] <- NULL)),
        mz_replaced_while_converted = list("C_pack_peaks", "warning",
            quote({ mz <- list(c("1", "x", rep("2", 40))); intensity <- list(1:50) }),
            quote({ mz[[1]] <- 0; gc() })),
        last_intensity_dropped = list("C_pack_peaks", "warning",
            quote({ mz <- list(runif(20), "x", runif(30)); intensity <- list(1, 2, runif(40)) }),
            quote({ intensity[[3]] <- NULL; gc() })),
        mz_list_dropped = list("C_pack_peaks", "interrupt",
            quote({ mz <- rep(list(runif(20)), 3000); intensity <- NULL }),
            quote({ mz <- NULL; gc() })),
        middle_spectrum_shrunk = list("C_concat_peaks", "interrupt",
            quote({ peaks <- rep(list(matrix(1, 20, 2)), 3000); column <- 1L }),
            quote(peaks[[1500]] <- matrix(0, 0, 2))),
        list_cut_short = list("C_peak_lengths", "interrupt",
            quote(peaks <- rep(list(matrix(1, 20, 2)), 3000)),
            quote({ peaks[[3000]] <- NULL; peaks[[2]] <- NULL; gc() })),
        last_spectrum_grown = list("C_peak_lengths", "interrupt",
            quote(peaks <- rep(list(matrix(1, 20, 2)), 3000)),
            quote(peaks[[3000]] <- matrix(1, 1e5, 2)))
    )
    for (name in names(cases)) {
        case <- cases[[name]]
        r <- call_changing(case[[1]], case[[3]], case[[4]], case[[2]])
        expect_gt(r$runs, 0L)
        expect_true(came_out_right(r, case[[2]]), label = name)
    }
})

test_that("an element that is changed in place is refused, never overrun", {
    # An environment is a reference: holding the list does not keep a
    # handler from changing its dim (which only a slot assignment can give
    # it), so the copy checks the shapes again.
    set_dim <- function(e, rows) {
        invisible(methods::`slot<-`(e, "dim", check = FALSE, value = c(rows, 2L)))
    }
    for (rows in c(0L, 20L)) {
        e <- list2env(setNames(as.list(1:40), paste0("v", 1:40)))
        set_dim(e, 1L)
        peaks <- list(matrix(c("1", "a"), 1, 2), e)
        got <- withCallingHandlers(
            tryCatch(call_balanced("C_concat_peaks", peaks, 0L), error = conditionMessage),
            warning = function(w) {
                set_dim(e, rows)
                invokeRestart("muffleWarning")
            })
        expect_identical(got, "'peaks' changed during the call")
    }
})

test_that("random changes at warnings and interrupts never get a wrong answer", {
    # the memory checkers run these calls in the hostile driver instead
    skip_if(nzchar(Sys.getenv("VELKORA_MEMCHECK")), "run by the hostile driver")
    set.seed(20261219)
    failures <- Filter(Negate(is.null), replicate(100, changing_call(), simplify = FALSE))
    expect_identical(vapply(failures, function(f) paste(f$routine, f$problem), ""), character())
})
