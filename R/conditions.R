#' Conditions that Velkora signals
#'
#' Every error and warning that Velkora's functions raise has classes of its
#' own, so that code built on the package can catch or muffle them by class,
#' never by their text, which may change. Each condition has the class of its
#' kind, then `"velkora_error"` or `"velkora_warning"`, then `"error"` or
#' `"warning"` and `"condition"`.
#'
#' Errors:
#'
#' * `velkora_error_argument`: an argument of the wrong kind or shape (a data
#'   frame where a list of spectra belongs, a list of matrices where vectors
#'   belong, a factor as a column, a bad `column` or `sort_mz`).
#' * `velkora_error_lengths`: counts that do not fit the columns (`lengths`
#'   that are not whole numbers, or whose sum is not the columns' length,
#'   `by` of another length).
#' * `velkora_error_ids`: ids that cannot name spectra (`NA`, raw, a factor
#'   with bad codes, `spectra` that repeat, names of `peaks` that repeat).
#' * `velkora_error_not_among_spectra`: ids in `by` that are not among
#'   `spectra`.
#' * `velkora_error_peaks`: what the compiled routines refuse (an element
#'   that is not a matrix, too few columns, lists of different lengths, an
#'   `integer64` element) and what R raises inside them (a value that does
#'   not convert to double); the message is the routine's or R's.
#' * `velkora_error_package`: a package that the call needs is not installed
#'   (MALDIquant for [as_mass_peaks()], bit64 for `integer64` input).
#'
#' Warnings:
#'
#' * `velkora_warning_mz_order`: the m/z of some spectrum decrease as the rows
#'   came ([split_peaks()], "Order of the peaks").
#' * `velkora_warning_columns`: a first matrix with its columns named the
#'   other way round, or with more than two.
#' * `velkora_warning_names`: m/z and intensity lists named differently,
#'   paired by position.
#'
#' * `velkora_warning_coercion`: what R warns about while converting a value,
#'   such as "NAs introduced by coercion" for text that is no number, with
#'   R's message.
#'
#' Each condition's call is the call of the Velkora function that raised it,
#' and its message names that function's arguments (`'by'`, `'mz'`). In
#' the call, an argument that is a value rather than an expression and holds
#' more than four elements, as [do.call()] puts whole tables into calls, is
#' shown by its class in angle brackets, as `<data.frame>`, so that the call
#' prints on a line. A function that wraps Velkora's gets the same: to
#' report in its own name, it catches the condition, puts its own call in
#' it and signals the same condition again, which keeps its classes and
#' fields for the wrapper's callers:
#' ```
#' read_run <- function(table) {
#'     call <- sys.call()
#'     withCallingHandlers(split_peaks(table, sort_mz = TRUE),
#'         velkora_error = function(e) {
#'             e$call <- call
#'             stop(e)
#'         })
#' }
#' ```
#'
#' @section Fields:
#' Besides `message` and `call`, a condition holds what a handler needs to
#' act on it without reading the message:
#' * `argument`: the name of the argument concerned (`"lengths"`,
#'   `"spectra"`, `"snr"`), or of the table's column where a table's column
#'   is concerned (`"spectrum"`): the one that the message names first.
#'   `NULL` where the message names none, as in R's own messages from a
#'   conversion.
#' * `ids` (`velkora_error_not_among_spectra`): the distinct ids that are not
#'   among `spectra`, as they came (a data frame of the id columns for
#'   spectra named by several columns).
#' * `count` (`velkora_warning_mz_order`): the number of spectra whose m/z
#'   decrease.
#' * `spectrum` and `piece` (`velkora_error_ids` from [read_peaks()], where
#'   the rows of a spectrum come back after other spectra): the spectrum's
#'   id as text (its columns' ids joined by `" and "`), and the number of
#'   the piece, from 1.
#' * `package` (`velkora_error_package`): the package that is needed.
#'
#' For example, `tryCatch(split_peaks(table, spectra = known),
#' velkora_error_not_among_spectra = function(e) e$ids)` gives the ids that
#' `known` lacks.
#'
#' @name velkora-conditions
#' @aliases velkora_error velkora_warning
#' @seealso [tryCatch()], [withCallingHandlers()], [conditions].
#' @examples
#' # muffle one kind of warning, and only that kind
#' table <- data.frame(spectrum = c("a", "a"), mz = c(200, 100), intensity = 1:2)
#' withCallingHandlers(split_peaks(table),
#'     velkora_warning_mz_order = function(w) invokeRestart("muffleWarning"))
#'
#' # catch one kind of error
#' tryCatch(split_peaks(1:2, by = c("a", "b"), spectra = "a"),
#'          velkora_error_not_among_spectra = function(e) "not all spectra known")
NULL

# An error and a warning of the package, of one kind, in the name of the
# function the user called: `call` is that function's call. Fields that a
# handler may need (`ids`, `count`) go in `...`; `argument` is always the
# one that the message names first, so that the two cannot disagree.
fail <- function(message, call, class = "velkora_error_argument", ...) {
    stop(structure(class = c(class, "velkora_error", "error", "condition"),
                   list(message = message, call = short_call(call), argument = first_named(message), ...)))
}
warn <- function(message, call, class, ...) {
    warning(structure(class = c(class, "velkora_warning", "warning", "condition"),
                      list(message = message, call = short_call(call), argument = first_named(message), ...)))
}
# "lengths" of "'lengths' must be ...", NULL for a message that names none.
first_named <- function(message) {
    name <- regmatches(message, regexpr("'[^' ]+'", message))
    if (length(name)) substr(name, 2L, nchar(name) - 1L)
}

# A call as the user wrote it, but for the values in it: do.call() puts
# whole tables and lists into the call, which would print as dozens of
# lines. Each argument that is a value, and longer than a few elements, is
# shown by its kind instead, as `<data.frame>`.
short_call <- function(call) {
    if (!is.call(call))
        return(call)
    # do.call() of a function, not of its name, puts the function itself
    if (is.function(call[[1L]])) {
        names <- ls(topenv())
        name <- Find(function(n) identical(get(n, topenv()), call[[1L]]), names)
        call[[1L]] <- as.name(if (is.null(name)) "<function>" else name)
    }
    for (i in seq_along(call)[-1L]) {
        value <- call[[i]]
        if (!is.null(value) && !is.name(value) && !is.call(value) &&
            (length(value) > 4L || !is.atomic(value) || !is.null(attributes(value))))
            call[[i]] <- as.name(sprintf("<%s>", class(value)[1L]))
    }
    call
}

# A routine's value: `value` is its .Call, evaluated here, so that its own
# refusals and what R raises inside it (a conversion that fails, or warns)
# are the package's, with their messages as they are. Calling handlers,
# which cost a fraction of what tryCatch() does on every call.
routine <- function(value, call = sys.call(-1L)) {
    force(call)
    withCallingHandlers(value, error = function(e) {
        if (!inherits(e, "velkora_error"))
            fail(conditionMessage(e), call, "velkora_error_peaks")
    }, warning = function(w) in_name(w, call))
}

# What R warns about while `value` is evaluated (text that is no number),
# warned again as the package's, in the name of the function called.
in_name_of <- function(value, call) {
    withCallingHandlers(value, warning = function(w) in_name(w, call))
}
in_name <- function(w, call) {
    if (inherits(w, "velkora_warning"))
        return()
    warn(conditionMessage(w), call, "velkora_warning_coercion")
    invokeRestart("muffleWarning")
}
