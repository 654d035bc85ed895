#' Read a peak table in pieces, whole spectra at a time
#'
#' For peak tables larger than memory, or than is wise to hold at once:
#' reads the table in pieces of about `n` rows and calls `FUN` on the whole
#' spectra of each piece, as [split_peaks()] (or [as_mass_peaks()]) makes
#' them. A spectrum whose rows run on into the next piece is carried over,
#' its columns joined to the next piece's, so that each spectrum reaches
#' `FUN` once and whole, however many pieces its rows span.
#'
#' The rows must come grouped by spectrum, as `ORDER BY spectrum` gives
#' them (within a spectrum, in any order: `sort_mz` says what to do with
#' it). A spectrum whose rows come back after other spectra, in the same
#' piece or a later one, is an error that names it and the piece, never a
#' second spectrum of the same name. Ids are one spectrum as in
#' [split_peaks()]; where they are in several columns (see `columns`), as
#' the combination of their texts.
#'
#' @section Sources:
#' * A DBI result set, from `DBI::dbSendQuery()`: read with
#'   `DBI::dbFetch(source, n)` until no rows come; it is left to the caller
#'   to clear.
#' * A character vector of files, each a piece: Parquet files (ending in
#'   `.parquet`) read with `nanoparquet::read_parquet()`, others as CSV with
#'   [utils::read.csv()]. Part files may cut through spectra.
#' * A list of data frames, each a piece.
#' * A function that returns the next rows as a data frame each time it is
#'   called, and `NULL` or no rows at the end. A function with an argument
#'   is given `n`.
#'
#' @section Spectra wanted:
#' With `spectra`, the ids of each piece are matched to `spectra` as in
#' [split_peaks()], an id not among them is refused, and each piece gives
#' the spectra wanted that it holds, in the order of `spectra`. The spectra
#' wanted that no row holds come last, without peaks, in a call of `FUN` of
#' their own. So each spectrum wanted reaches `FUN` once.
#'
#' @section The order of the m/z:
#' Where `sort_mz` is `NA`, the m/z of every spectrum are looked at as
#' [split_peaks()] looks at them, and one warning at the end, of class
#' `velkora_warning_mz_order`, says in how many spectra of the whole table
#' they decrease.
#'
#' @param source Where the rows come from: see "Sources".
#' @param FUN The function called on the spectra of each piece, a list of
#'   peak matrices (or of `MassPeaks`) named by the spectra, with `...`.
#'   The default keeps them.
#' @param n The number of rows to read at a time from a result set or a
#'   function. A spectrum longer than a piece is read whole all the same.
#' @param ... Further arguments to `FUN`.
#' @param spectra,sort_mz,columns As in [split_peaks()]; `columns` may name
#'   `snr` too, for `MassPeaks`. See "Spectra wanted".
#' @param mass_peaks `TRUE` to make `MassPeaks` objects of each piece, with
#'   [as_mass_peaks()], their `snr` from the table's column `snr` where it
#'   has one; `FALSE`, the default, for peak matrices.
#' @param progress Whether to show, on one line, how many rows and spectra
#'   have been read; by default in interactive sessions only.
#' @returns The list of what `FUN` returned, one element for each piece
#'   that ended spectra (and one more for the spectra wanted that no row
#'   holds).
#' @seealso [split_peaks()], which reads a table whole; the vignette, "A
#'   table read in pieces".
#' @export
#' @examplesIf requireNamespace("RSQLite", quietly = TRUE)
#' con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
#' p <- pack_peaks(list(a = c(100, 200, 300), b = c(150, 250), c = 400),
#'                 list(c(1, 2, 3), c(4, 5), 6))
#' table <- peak_table(p)
#' table$spectrum <- as.character(table$spectrum)
#' DBI::dbWriteTable(con, "peaks", table)
#' res <- DBI::dbSendQuery(con, "SELECT * FROM peaks ORDER BY spectrum")
#' # two rows at a time: each spectrum whole, once
#' pieces <- read_peaks(res, lengths, n = 2, sort_mz = TRUE)
#' DBI::dbClearResult(res)
#' unlist(pieces)
#' DBI::dbDisconnect(con)
read_peaks <- function(source, FUN = identity, n = 1e6, ..., spectra = NULL, sort_mz = NA,
                       columns = NULL, mass_peaks = FALSE, progress = interactive()) {
    call <- sys.call()
    FUN <- match.fun(FUN)
    if (!is.numeric(n) || length(n) != 1L || is.na(n) || n < 1 || n != trunc(n))
        fail("'n' must be a whole number of rows from 1", call)
    if (!isTRUE(mass_peaks) && !isFALSE(mass_peaks))
        fail("'mass_peaks' must be TRUE or FALSE", call)
    if (!isTRUE(progress) && !isFALSE(progress))
        fail("'progress' must be TRUE or FALSE", call)
    if (mass_peaks)
        needs_maldiquant("read_peaks", call)
    next_piece <- piece_reader(source, n, call)
    wanted <- if (!is.null(spectra)) wanted_spectra(spectra, columns, call)
    extra <- if (mass_peaks) "snr"
    carry <- NULL
    taken <- NULL
    ended <- character()
    ended_in <- integer()
    values <- list()
    piece <- 0L
    falls <- 0L
    rows <- 0
    repeat {
        table <- next_piece()
        last <- is.null(table)
        if (last && is.null(carry))
            break
        if (!last) {
            piece <- piece + 1L
            if (!is.data.frame(table))
                fail(sprintf("piece %d of 'source' is %s, not a data frame", piece, a_kind_of(table)), call)
            if (!nrow(table))
                next
            part <- piece_columns(table, piece, taken, columns, extra, call)
            taken <- part$names
            table <- part$columns
            rows <- rows + length(table[[1L]])
            if (!is.null(carry))
                table <- Map(c, carry, table)
        } else {
            table <- carry
        }
        ids <- table[seq_along(taken$spectrum)]
        names(ids) <- taken$spectrum
        runs <- spectrum_runs(ids)
        refuse_regrouped(runs$key, ids, runs$start, ended, ended_in, piece, call)
        # the last spectrum of a piece may go on in the next
        done <- if (last) length(runs$key) else length(runs$key) - 1L
        size <- length(table[[1L]])
        through <- if (done < length(runs$key)) runs$start[done + 1L] - 1L else size
        carry <- if (!last) lapply(table, `[`, seq.int(through + 1L, size))
        if (done) {
            ended <- c(ended, runs$key[seq_len(done)])
            ended_in <- c(ended_in, rep.int(piece, done))
            whole <- if (through < size) lapply(table, `[`, seq_len(through)) else table
            names(whole) <- unlist(taken, use.names = FALSE)
            at <- if (!is.null(wanted)) wanted_among(wanted, lapply(ids, `[`, runs$start[seq_len(done)]), call)
            these <- if (!is.null(at)) wanted$spectra(sort(at))
            got <- cut_piece(list2DF(whole), these, sort_mz, taken, mass_peaks, call,
                             function(count) falls <<- falls + count)
            if (!is.null(at))
                wanted$used[at] <- TRUE
            values[[length(values) + 1L]] <- FUN(got, ...)
        }
        if (progress)
            cat(sprintf("\rread_peaks(): %.0f rows, %.0f spectra", rows, length(ended)), file = stderr())
        if (last)
            break
    }
    if (progress)
        cat("\n", file = stderr())
    if (!is.null(wanted) && !all(wanted$used)) {
        names <- wanted$names[!wanted$used]
        empty <- pack_peaks(vector("list", length(names)), NULL)
        names(empty) <- names
        if (mass_peaks)
            empty <- as_mass_peaks(empty, metaData = if (is.data.frame(spectra) && is.list(spectra$metaData))
                                       unserialized(spectra[!wanted$used, , drop = FALSE], columns, call))
        values[[length(values) + 1L]] <- FUN(empty, ...)
    }
    warn_mz_order(falls, call)
    values
}

# The columns of a piece that `columns` names, and their names; a piece
# whose columns are not those of the first (`taken`) is refused.
piece_columns <- function(table, piece, taken, columns, extra, call) {
    names <- table_columns(table, columns, call, extra, sprintf("piece %d of 'source'", piece))
    if (!is.null(taken) && !identical(names, taken))
        fail(sprintf("piece %d of 'source' has other columns than the first", piece), call)
    list(names = names, columns = lapply(unlist(names, use.names = FALSE), function(name) .subset2(table, name)))
}

# A function that gives the next piece of `source` as a data frame, and
# NULL at the end.
piece_reader <- function(source, n, call) {
    if (inherits(source, "DBIResult"))
        return(function() {
            rows <- DBI::dbFetch(source, n = n)
            if (nrow(rows)) rows
        })
    if (is.function(source))
        return(function() {
            rows <- if (length(formals(source))) source(n) else source()
            if (!is.null(rows) && (!is.data.frame(rows) || nrow(rows))) rows
        })
    if (is.character(source) && !anyNA(source) || is.list(source) && !is.data.frame(source) && !is.object(source)) {
        i <- 0L
        return(function() {
            if (i >= length(source))
                return(NULL)
            i <<- i + 1L
            if (is.character(source)) read_part(source[[i]], call) else source[[i]]
        })
    }
    fail(sprintf(paste("'source' must be a DBI result set, file names, a list of data frames or a",
                       "function that gives the next rows, not %s"), a_kind_of(source)), call)
}

# A part file: Parquet by its name, CSV otherwise.
read_part <- function(file, call) {
    if (!grepl("[.]parquet$", file, ignore.case = TRUE))
        return(utils::read.csv(file))
    if (!requireNamespace("nanoparquet", quietly = TRUE))
        fail(paste("read_peaks() reads Parquet files with the nanoparquet package:",
                   "install.packages(\"nanoparquet\")"), call, "velkora_error_package", package = "nanoparquet")
    as.data.frame(nanoparquet::read_parquet(file))
}

# The runs of rows of one spectrum: the first row of each, and a text that
# tells the spectra apart as split_peaks() does, for one id of each run
# (ids in several columns: their texts together). Neighbours are compared
# as R compares them, one text in two encodings alike; runs that the
# comparison keeps apart but the texts put together are one.
spectrum_runs <- function(ids) {
    apart <- Reduce(`|`, lapply(ids, neighbours_differ))
    start <- c(if (length(ids[[1L]])) 1L, which(apart) + 1L)
    key <- run_keys(lapply(ids, `[`, start))
    merged <- c(TRUE, key[-1L] != key[-length(key)])
    list(start = start[merged], key = key[merged])
}
run_keys <- function(ids) {
    texts <- lapply(ids, function(id) enc2utf8(as.character(id)))
    if (length(texts) == 1L) texts[[1L]] else do.call(paste, c(texts, sep = "\r"))
}

# Spectra whose rows are not together: a spectrum in two runs of a piece,
# or in a run of a piece after it ended in an earlier one.
refuse_regrouped <- function(key, ids, start, ended, ended_in, piece, call) {
    again <- anyDuplicated(key)
    before <- match(key, ended)
    if (!again && !any(!is.na(before)))
        return(invisible())
    at <- if (again) again else which(!is.na(before))[1L]
    id <- paste(vapply(ids, function(x) as.character(x[start[at]]), ""), collapse = " and ")
    where <- if (again) sprintf("twice in piece %d", piece)
             else sprintf("in piece %d after its rows ended in piece %d", piece, ended_in[before[at]])
    fail(sprintf(paste("the rows of spectrum \"%s\" come %s: read_peaks() takes the rows grouped",
                       "by spectrum, as ORDER BY spectrum gives them"), id, where),
         call, "velkora_error_ids", spectrum = id, piece = piece)
}

# The spectra wanted, checked as split_peaks() checks them, with what
# tells which of them have come. A data frame, a spectra table, is named
# by its id columns.
wanted_spectra <- function(spectra, columns, call) {
    if (!is.data.frame(spectra))
        spectra <- refuse_spectra(spectra, call)
    rows <- if (is.data.frame(spectra)) nrow(spectra) else length(spectra)
    wanted <- new.env(parent = emptyenv())
    wanted$table <- spectra
    wanted$used <- logical(rows)
    if (is.data.frame(spectra))
        refuse_absent_id_columns(spectra, id_columns(columns), call)
    wanted$names <- if (is.data.frame(spectra)) joined_ids(spectra[id_columns(columns)])
                    else spectrum_names(spectra, call)
    wanted$spectra <- function(at) if (is.data.frame(spectra)) spectra[at, , drop = FALSE] else spectra[at]
    wanted
}

# The place among the spectra wanted of each spectrum ended, given one id
# of each (a list of the id columns, named); one not among them is refused
# as split_peaks() refuses it.
wanted_among <- function(wanted, ids, call) {
    spectra <- wanted$table
    if (is.data.frame(spectra))
        return(as.integer(spectra_of_columns(ids, spectra, call)))
    if (length(ids) == 1L)
        return(spectra_among(ids[[1L]], spectra, call, sprintf("the column '%s'", names(ids))))
    joined_among(ids, joined_ids(ids), seq_along(ids[[1L]]), spectra, call)
}

# The spectra of a piece's whole rows, as split_peaks() or as_mass_peaks()
# makes them, in the name of read_peaks(); each m/z-order warning is
# counted by `count` and muffled, for one warning at the end.
cut_piece <- function(table, spectra, sort_mz, columns, mass_peaks, call, count) {
    withCallingHandlers(
        if (mass_peaks) as_mass_peaks(table, spectra = spectra, sort_mz = sort_mz, columns = columns)
        else split_peaks(table, spectra = spectra, sort_mz = sort_mz, columns = columns),
        velkora_warning_mz_order = function(w) {
            count(w$count)
            invokeRestart("muffleWarning")
        },
        velkora_error = function(e) {
            e$call <- short_call(call)
            stop(e)
        })
}
