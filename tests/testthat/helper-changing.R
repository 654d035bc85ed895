# Calls whose inputs are changed in the middle by R code that the routine
# itself runs: a calling handler for the warnings of a coercion, or for an
# interrupt, which the routine takes at its check every 1,024 spectra.

routine_calls <- list(
    C_pack_peaks = quote(.Call(routine, mz, intensity)),
    C_concat_peaks = quote(.Call(routine, peaks, column)),
    C_peak_lengths = quote(.Call(routine, peaks))
)
routine_models <- list(C_pack_peaks = function(e) model_pack(e$mz, e$intensity),
                       C_concat_peaks = function(e) model_concat(e$peaks, e$column),
                       C_peak_lengths = function(e) model_lengths(e$peaks))

# Evaluates 'inputs' (a quoted expression that assigns mz and intensity, or
# peaks and column) in an environment of its own, so that each input is
# bound once, as a caller's local variable is, and R changes it in place.
# Then calls 'routine' there with 'change', also quoted, evaluated in the
# same environment at each warning (at = "warning") or at the interrupt
# sent just before the call (at = "interrupt"). Returns the value or the
# error message, how often 'change' ran, and what the model gives for the
# inputs as they were and as they are after one change.
call_changing <- function(routine, inputs, change, at = c("warning", "interrupt")) {
    at <- match.arg(at)
    # the same random inputs each time they are made
    seed <- sample.int(1e6, 1L)
    make <- function() {
        e <- new.env(parent = globalenv())
        set.seed(seed)
        eval(inputs, e)
        e
    }
    env <- make()
    env$routine <- getFromNamespace(routine, "Velkora")
    runs <- 0L
    run_change <- function() {
        # a few times over is hostile enough, and each may collect
        if (runs < 3L)
            eval(change, env)
        runs <<- runs + 1L
    }
    got <- withCallingHandlers({
        value <- tryCatch({
            if (at == "interrupt") tools::pskill(Sys.getpid(), tools::SIGINT)
            eval(routine_calls[[routine]], env)
        }, error = conditionMessage)
        # a list too short for the routine to look for interrupts, or an
        # error before it did, leaves this one pending: take it here, in a
        # loop that R checks as it goes
        for (k in seq_len(5000L)) NULL
        value
    }, warning = function(w) {
        if (grepl("stack imbalance", conditionMessage(w)))
            stop(w)
        if (at == "warning") run_change()
        invokeRestart("muffleWarning")
    }, interrupt = function(i) {
        run_change()
        invokeRestart("resume")
    })

    outcome <- function(e) {
        tryCatch(suppressWarnings(routine_models[[routine]](e)),
                 error = function(e) "error")
    }
    before <- make()
    after <- make()
    eval(change, after)
    list(got = got, runs = runs, before = outcome(before), after = outcome(after))
}

# Whether a call_changing() came out as it must: as for the inputs as
# given, or, for an interrupt that R took just before the call began, as
# for the inputs as changed. An error (a character value: no routine
# returns one) is right where the model has one.
came_out_right <- function(r, at) {
    same <- function(want) identical(r$got, want) || (is.character(r$got) && identical(want, "error"))
    same(r$before) || (at == "interrupt" && same(r$after))
}

# A random change to one of the lists a routine reads: an element grown,
# shrunk, turned to another type or dropped, the list cut short or dropped
# whole, each at the first, a middle or the last spectrum.
random_change <- function(lists, n) {
    list_name <- sample(lists, 1L)
    at <- sample(unique(c(1L, max(1L, n %/% 2L), max(1L, n))), 1L)
    target <- call("[[", as.name(list_name), at)
    how <- sample(c("grow", "shrink", "retype", "drop", "cut", "remove", "gc"), 1L)
    change <- switch(how,
        grow = call("<-", target, quote(matrix(2, 5000L, 2L))),
        shrink = call("<-", target, quote(matrix(3, 0L, 2L))),
        retype = call("<-", target, quote(c("9", "x"))),
        drop = call("<-", target, NULL),
        cut = call("<-", as.name(list_name), call("[", as.name(list_name), seq_len(at - 1L))),
        remove = call("<-", as.name(list_name), NULL),
        gc = call("<-", target, 0))
    # a collection frees what was dropped, for a memory checker to see it
    # read; a minor one is quick, and the inputs are young
    if (how %in% c("drop", "remove", "gc"))
        change <- as.call(list(as.name("{"), change, quote(invisible(gc(FALSE, full = FALSE)))))
    change
}

# Random inputs for a routine, as a quoted expression that assigns them:
# spectra of 0 to 40 peaks, some of them character (which warn when they
# do not convert), mostly few of them and sometimes enough for the
# routine to take an interrupt.
random_changing_inputs <- function(routine) {
    n <- sample(c(1L, 3L, 17L, 1500L), 1L, prob = c(2, 3, 3, 1))
    values <- function(k) {
        if (runif(1) < 0.2) sample(c("1", "2.5", "x"), k, TRUE) else runif(k)
    }
    sizes <- sample(c(0L, 1L, 17L, 40L), n, TRUE)
    if (routine == "C_pack_peaks") {
        mz <- lapply(sizes, values)
        intensity <- lapply(sample(sizes), values)
        bquote({ mz <- .(mz); intensity <- .(intensity) })
    } else {
        peaks <- lapply(sizes, function(k) matrix(values(2L * k), k, 2L))
        peaks[runif(n) < 0.1] <- list(NULL)
        column <- sample(0:1, 1L)
        bquote({ peaks <- .(peaks); column <- .(column) })
    }
}

# One random call with its inputs changed mid-call; NULL when it came out
# as it must (the value for the inputs as given, or for them as changed
# when the interrupt came before the call began, or an error wherever
# the model has one), else a description.
changing_call <- function() {
    routine <- sample(names(routine_calls), 1L)
    inputs <- random_changing_inputs(routine)
    lists <- if (routine == "C_pack_peaks") c("mz", "intensity") else "peaks"
    n <- length(eval(inputs[[2L]][[3L]]))
    change <- random_change(lists, n)
    at <- if (routine == "C_peak_lengths") "interrupt" else sample(c("warning", "interrupt"), 1L)
    r <- call_changing(routine, inputs, change, at)
    if (!came_out_right(r, at))
        list(routine = routine, problem = paste("changed at", at, "by", deparse1(change),
                                                "and returned what the model does not"),
             args = inputs)
}
