# A seeded driver that feeds random R objects of every kind to the three
# routines and to the exported wrappers. A call passes when it returns what
# the model returns, or raises the model's own error with the same message,
# or raises some R error where the model expects R to fail; in every case
# its inputs must be unchanged and the protection stack balanced.

hostile_lengths <- c(0L, 1L, 16L, 17L, 2500L)

random_values <- function(type, n) {
    switch(type,
        logical = sample(c(TRUE, FALSE, NA), n, TRUE),
        integer = sample(c(-3:3, NA, .Machine$integer.max), n, TRUE),
        double = sample(c(runif(4, -1e3, 1e3), NA, NaN, Inf, -Inf, 0), n, TRUE),
        complex = complex(real = runif(n), imaginary = sample(c(0, 1), n, TRUE)),
        character = sample(c("1", "2.5", "-7", "x", NA, ""), n, TRUE),
        raw = as.raw(sample.int(256L, n, TRUE) - 1L))
}

# A dim that lies: negative, NA, of the wrong type, or claiming more cells
# than x has.
forged_dim <- function(n) {
    switch(sample.int(6L, 1L),
        c(-1L, 2L),
        c(NA, 2L),
        c(n + 1L, 1L),
        c(as.integer(max(n, 1L)), 3L),
        c(.Machine$integer.max, 2L),
        as.double(c(n, 1)))
}

random_object <- function(depth = 0L) {
    n <- sample(hostile_lengths, 1L)
    kinds <- c("null", "logical", "integer", "double", "complex", "character",
               "raw", "list", "pairlist", "expression", "factor", "data.frame",
               "environment", "function", "symbol", "s4", "array", "matrix",
               "peaks", "compact", "wrapper", "forged", "integer64")
    if (depth >= 2L) kinds <- setdiff(kinds, c("list", "pairlist", "peaks"))
    switch(sample(kinds, 1L),
        null = NULL,
        logical = , integer = , double = , complex = , character = , raw =
            random_values(sample(c("logical", "integer", "double", "complex",
                                   "character", "raw"), 1L), n),
        list = replicate(sample.int(4L, 1L), random_object(depth + 1L), simplify = FALSE),
        pairlist = as.pairlist(list(a = 1, b = random_object(depth + 1L))),
        expression = expression(1, x, 2.5),
        factor = factor(sample(c("a", "b"), n, TRUE)),
        data.frame = data.frame(mz = random_values("double", 3), i = 1:3),
        environment = new.env(),
        `function` = function(x) x,
        symbol = as.name("mz"),
        s4 = methods::getClassDef("numeric"),
        array = array(random_values("double", 24), dim = c(2, 3, 4)[seq_len(sample.int(3L, 1L))]),
        matrix = { nc <- sample(1:3, 1L)
                   matrix(random_values(sample(c("double", "integer", "logical", "character"), 1L),
                                        nc * n), ncol = nc) },
        peaks = random_peaks(sample.int(20L, 1L), max_peaks = 30L),
        compact = if (runif(1) < 0.5) seq_len(n) else as.double(seq_len(n)),
        wrapper = { m <- matrix(runif(2 * n), ncol = 2); w <- m; dim(w) <- dim(m); w },
        forged = { x <- random_values("double", n); forge_dim(x, forged_dim(n)) },
        # bit64's class on its storage, a matrix of it now and then
        integer64 = structure(if (runif(1) < 0.3) matrix(random_values("double", 2L * n), ncol = 2)
                              else random_values("double", n), class = "integer64"))
}

# A peaks-like list: mostly matrices, with hostile elements mixed in.
random_list <- function() {
    k <- sample(0:6, 1L)
    lapply(seq_len(k), function(i) {
        if (runif(1) < 0.75) matrix(runif(2L * sample(hostile_lengths, 1L)), ncol = 2)
        else random_object(1L)
    })
}

random_argument <- function() if (runif(1) < 0.7) random_list() else random_object()

# Two parallel lists of per-spectrum vectors, mostly of the same length.
random_pack_args <- function() {
    if (runif(1) < 0.25) return(list(random_argument(), random_argument()))
    k <- sample(0:6, 1L)
    column <- function() lapply(seq_len(k), function(i) {
        if (runif(1) < 0.2) random_object(1L)
        else random_values(sample(c("double", "integer", "logical"), 1L),
                           sample(hostile_lengths, 1L))
    })
    args <- list(column(), column())
    if (runif(1) < 0.15) args[sample.int(2L, 1L)] <- list(NULL)
    args
}

random_column <- function() {
    if (runif(1) < 0.8) sample(c(-1L, 0L, 0L, 1L, 1L, 2L, NA), 1L) else random_object(2L)
}

# Runs f(...) and says what came of it: list(value =), list(own =) for an
# error the model raises itself, or list(error =) for any other.
outcome <- function(f, ...) {
    tryCatch(list(value = suppressWarnings(f(...))),
             own_error = function(e) list(own = conditionMessage(e)),
             error = function(e) list(error = conditionMessage(e)))
}

routine_cases <- list(
    C_pack_peaks = list(model = function(...) model_pack(...), args = random_pack_args),
    C_concat_peaks = list(model = function(...) model_concat(...), args = function() list(random_argument(), random_column())),
    C_peak_lengths = list(model = function(...) model_lengths(...), args = function() list(random_argument()))
)

wrapper_cases <- list(
    pack_peaks = random_pack_args,
    concat_peaks = function() list(random_argument(), sample(list("mz", "intensity", 1, 2, 3, 0, NA), 1L)[[1]]),
    peak_lengths = function() list(random_argument()),
    flatten_peaks = function() list(random_argument()),
    split_peaks = function() {
        lengths <- sample(c(0, 1, 17), sample(0:3, 1L), TRUE)
        total <- sum(lengths) + sample(c(0, 0, 1), 1L)
        list(random_values("double", total), random_values("integer", total), lengths)
    }
)

# One random call; returns NULL when it passes, else a description.
hostile_call <- function() {
    if (runif(1) < 0.02)
        return(changing_call())
    if (runif(1) < 0.8) {
        name <- sample(names(routine_cases), 1L)
        case <- routine_cases[[name]]
        args <- case$args()
        want <- do.call(outcome, c(list(case$model), args), quote = TRUE)
        call <- function(...) call_balanced(name, ...)
    } else {
        name <- sample(names(wrapper_cases), 1L)
        args <- wrapper_cases[[name]]()
        want <- NULL
        call <- getExportedValue("Velkora", name)
    }
    before <- serialize(args, NULL)
    got <- do.call(outcome, c(list(call), args), quote = TRUE)
    problem <- if (!identical(serialize(args, NULL), before)) "changed its input"
        else if (!is.null(got$error) && grepl("protection stack", got$error)) got$error
        else if (is.null(want)) NULL
        else if (!is.null(got$value) && !identical(got$value, want$value)) "returned what the model does not"
        else if (is.null(got$value) && !is.null(want$value)) "raised an error where the model returns a value"
        else if (!is.null(want$own) && !identical(got$error, want$own))
            sprintf("raised '%s' where the model raises '%s'", got$error, want$own)
    if (!is.null(problem)) list(routine = name, problem = problem, args = args)
}

# Runs up to 'calls' random calls within 'seconds', from 'seed'.
run_driver <- function(calls, seed = 1L, seconds = Inf) {
    set.seed(seed)
    deadline <- Sys.time() + seconds
    failures <- list()
    done <- 0L
    while (done < calls && Sys.time() < deadline) {
        failure <- hostile_call()
        done <- done + 1L
        if (!is.null(failure)) failures[[length(failures) + 1L]] <- failure
    }
    list(calls = done, failures = failures)
}
