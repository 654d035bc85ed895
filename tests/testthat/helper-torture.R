# Inputs and calls for runs under gctorture(): 'n' spectra whose vectors are
# 0, 1, 17 or 300 long and of double, integer, logical or character type,
# with NULL elements wherever there are two spectra or more. Vectors longer
# than 16 doubles are allocated outside R's small-vector pools, where a
# freed object is reused differently.
torture_inputs <- function(n) {
    lens <- c(0L, 1L, 17L, 300L)
    values <- function(k, type) switch(type,
        double = runif(k, 100, 2000),
        integer = sample.int(1000L, k, TRUE),
        logical = sample(c(TRUE, FALSE, NA), k, TRUE),
        character = format(runif(k, 0, 100), digits = 6))
    column <- function(shift) lapply(seq_len(n), function(i)
        values(lens[(i + shift) %% 4L + 1L],
               c("double", "integer", "logical", "character")[(i + 2L * shift) %% 4L + 1L]))
    mz <- column(0L)
    intensity <- column(1L)
    if (n > 1L) {
        mz[seq(2L, n, by = 3L)] <- list(NULL)
        intensity[seq(min(n, 3L), n, by = 4L)] <- list(NULL)
    }
    names(mz) <- sprintf("s%d", seq_len(n))
    peaks <- c(pack_peaks(mz, intensity),
               list(NULL, matrix(1:51, 17), matrix(as.character(1:600), 300),
                    matrix(c(TRUE, NA), 1, 2)))
    list(mz = mz, intensity = intensity, peaks = peaks,
         flat = flatten_peaks(peaks[seq_len(n)]))
}

# Every wrapper, and so every routine, on one set of inputs: both ways of
# splitting, a column left out, and an error raised halfway through a list.
torture_calls <- function(x) {
    list(
        pack = pack_peaks(x$mz, x$intensity),
        lengths = peak_lengths(x$peaks),
        concat = concat_peaks(x$peaks, "intensity"),
        flatten = flatten_peaks(x$peaks),
        split = split_peaks(x$flat),
        split_base = local({
            old <- options(Velkora.use_collapse = FALSE, Velkora.use_vctrs = FALSE)
            on.exit(options(old))
            split_peaks(x$flat$mz, NULL, x$flat$lengths)
        }),
        error = tryCatch(concat_peaks(c(x$peaks, list(1:17)), 1), error = conditionMessage)
    )
}

# The calls above under gctorture(TRUE), compared with 'expected'. Torture
# is off again before anything is reported, whatever went wrong, so that a
# failure is a message and never minutes of testthat's handlers running
# under it. A fault can also send R round in circles (a list that holds
# itself, say), so a watchdog interrupts the run after 'seconds', a margin
# that no slow machine reaches (the one-spectrum case took over 120 s on
# two busy cores): time limits are the CI stages'. Returns NULL when every
# result is as expected, else what went wrong.
tortured_difference <- function(x, expected,
                                seconds = as.integer(Sys.getenv("VELKORA_TORTURE_SECONDS", "1800"))) {
    # R takes the interrupt after its next garbage collection, which under
    # torture is never far; a loop that allocates nothing never gets there,
    # so a minute later the child kills R outright and the run fails
    # instead of hanging
    watchdog <- if (.Platform$OS.type == "unix") interrupt_later(seconds, kill_after = 60)$pid
    on.exit(if (!is.null(watchdog)) tools::pskill(watchdog))
    gctorture(TRUE)
    got <- tryCatch(torture_calls(x),
                    error = function(e) { gctorture(FALSE); paste("error:", conditionMessage(e)) },
                    warning = function(w) { gctorture(FALSE); paste("warning:", conditionMessage(w)) },
                    interrupt = function(i) { gctorture(FALSE); sprintf("no result within %d s", seconds) },
                    finally = gctorture(FALSE))
    if (is.character(got))
        return(got)
    wrong <- names(expected)[!mapply(identical, got, expected)]
    if (length(wrong)) paste("results differ:", paste(wrong, collapse = ", "))
}
