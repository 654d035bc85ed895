# A plain-R model of the three native routines: for any input it returns
# what the routine must return, or raises the error it must raise. Errors
# the routines raise themselves carry class "own_error" and the exact
# message; errors that R raises inside its API (a failed coercion, the
# length of something that is no vector) are plain errors, whose wording
# is R's business.

own_error <- function(fmt, ...) {
    stop(structure(class = c("own_error", "error", "condition"),
                   list(message = sprintf(fmt, ...), call = NULL)))
}

vector_types <- c("logical", "integer", "double", "complex", "character",
                  "raw", "list", "expression")

# What XLENGTH gives, or R's error for an object that is no vector.
model_xlength <- function(x) {
    if (!typeof(x) %in% vector_types)
        stop("LENGTH or similar applied to a non-vector")
    length(unclass(x))
}

# What Rf_xlength gives: like XLENGTH on vectors, but no error elsewhere.
model_rf_xlength <- function(x) {
    if (typeof(x) %in% c(vector_types, "pairlist", "language", "NULL"))
        length(unclass(x))
    else if (is.environment(x)) length(x)
    else 1L
}

# R's coercion to double, as the routines' conversion sees it: no dispatch,
# and the same warnings R gives (which the callers here do not compare).
model_as_real <- function(x) as.double(unclass(x))

# Rf_asInteger: the first value of an atomic vector, NA for anything else.
# Whether it reads a raw vector depends on the R that runs (R 4.5 began
# to), so R is asked, through deparse(), whose 'width.cutoff' goes to
# asInteger() untouched.
model_as_integer <- function(x) {
    if (!is.atomic(x) || length(x) == 0L) return(NA_integer_)
    if (is.raw(x) && !as_integer_reads_raw)
        stop("asInteger() of this R does not take a raw vector")
    suppressWarnings(as.integer(unclass(x)[1L]))
}
as_integer_reads_raw <- tryCatch({
    deparse(1, width.cutoff = as.raw(60L))
    TRUE
}, error = function(e) FALSE)

# The dim attribute read as the routines read it: NULL when it does not hold
# exactly two values, NA for a dim that is not stored as integers.
model_dims <- function(x) {
    dim <- attr(x, "dim", exact = TRUE)
    if (is.null(dim) || length(dim) != 2L) return(NULL)
    if (typeof(dim) != "integer") return(c(NA_integer_, NA_integer_))
    as.vector(dim)
}

# bit64's 64-bit integers live in the bits of doubles, and are refused.
model_refuse_integer64 <- function(x, i, arg) {
    if (inherits(x, "integer64"))
        own_error("element %d of '%s' is of class \"integer64\": convert it with as.double() once bit64 is loaded (loadNamespace(\"bit64\"))", i, arg)
}

model_pack <- function(mz, intensity) {
    if (is.null(mz) && is.null(intensity))
        own_error("at least one of 'mz' and 'intensity' must be supplied")
    if (!is.null(mz) && typeof(mz) != "list") own_error("'mz' must be a list")
    if (!is.null(intensity) && typeof(intensity) != "list")
        own_error("'intensity' must be a list")
    if (!is.null(mz) && !is.null(intensity) &&
        length(unclass(mz)) != length(unclass(intensity)))
        own_error("'mz' and 'intensity' must have the same length")
    n <- length(unclass(if (is.null(mz)) intensity else mz))
    lapply(seq_len(n), function(i) {
        m <- if (!is.null(mz)) .subset2(mz, i)
        it <- if (!is.null(intensity)) .subset2(intensity, i)
        model_refuse_integer64(m, i, "mz")
        model_refuse_integer64(it, i, "intensity")
        nm <- if (is.null(m)) 0 else model_xlength(m)
        ni <- if (is.null(it)) 0 else model_xlength(it)
        nr <- max(nm, ni)
        if (nr > .Machine$integer.max)
            own_error("spectrum %d has more than 2147483647 peaks", i)
        peak <- matrix(NA_real_, nr, 2L,
                       dimnames = list(NULL, c("mz", "intensity")))
        if (nm > 0) peak[seq_len(nm), 1L] <- model_as_real(m)
        if (ni > 0) peak[seq_len(ni), 2L] <- model_as_real(it)
        peak
    })
}

model_concat <- function(peaks, column) {
    if (typeof(peaks) != "list") own_error("'peaks' must be a list")
    col <- model_as_integer(column)
    if (is.na(col) || col < 0L)
        own_error("'column' must be a non-negative integer")
    n <- length(unclass(peaks))
    dims <- vector("list", n)
    for (i in seq_len(n)) {
        x <- .subset2(peaks, i)
        if (is.null(x)) next
        d <- model_dims(x)
        if (is.null(d)) own_error("element %d of 'peaks' is not a matrix", i)
        model_refuse_dims(x, d, i)
        model_refuse_integer64(x, i, "peaks")
        dims[[i]] <- d
    }
    out <- vector("list", n)
    for (i in seq_len(n)) {
        d <- dims[[i]]
        if (is.null(d) || d[1L] == 0L) next
        if (col >= d[2L])
            own_error("element %d of 'peaks' has only %d column(s)", i, d[2L])
        out[[i]] <- model_as_real(.subset2(peaks, i))[col * d[1L] + seq_len(d[1L])]
    }
    as.double(unlist(out))
}

# A dim that claims what the matrix does not hold.
model_refuse_dims <- function(x, d, i) {
    if (anyNA(d) || any(d < 0L) || prod(as.double(d)) > model_rf_xlength(x))
        own_error("element %d of 'peaks' has an invalid 'dim' attribute", i)
}

model_lengths <- function(peaks) {
    if (typeof(peaks) != "list") own_error("'peaks' must be a list")
    vapply(seq_len(length(unclass(peaks))), function(i) {
        x <- .subset2(peaks, i)
        d <- model_dims(x)
        if (is.null(d)) return(0L)
        model_refuse_dims(x, d, i)
        d[1L]
    }, 1L)
}

# split() with Map(cbind), the base R way of cutting by ids.
model_split_by <- function(mz, intensity, by) {
    lapply(split(seq_along(by), by), function(rows)
        pack_peaks(list(mz[rows]), list(intensity[rows]))[[1]])
}
