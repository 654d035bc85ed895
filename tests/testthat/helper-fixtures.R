# Fixtures shared by the tests.

# Random packed spectra: n spectra of 0 to max_peaks peaks, some NULL.
random_peaks <- function(n, max_peaks = 40L, null_rate = 0.1) {
    peaks <- lapply(seq_len(n), function(i) {
        nr <- sample.int(max_peaks + 1L, 1L) - 1L
        pack_peaks(list(sort(runif(nr, 100, 1000))), list(rexp(nr)))[[1L]]
    })
    peaks[runif(n) < null_rate] <- list(NULL)
    peaks
}

# A copy of x whose dim claims whatever 'dim' says, set past R's own checks
# the way an S4 slot assignment (or a tampered saved file) does. The slot
# setter changes its argument in place, hence the fresh copy.
forge_dim <- function(x, dim) {
    methods::`slot<-`(unserialize(serialize(x, NULL)), "dim", check = FALSE,
                      value = dim)
}

# Evaluates .Call on the routine's registered symbol in the interpreter (not
# byte-compiled, so R checks the protection stack) and fails the test on any
# "stack imbalance" warning.
call_balanced <- function(routine, ...) {
    # the arguments are bound to names, not spliced into the call, so that
    # symbols and calls among them are passed as they are, not evaluated
    args <- list(...)
    names(args) <- paste0("arg", seq_along(args))
    env <- list2env(args, parent = environment())
    env$routine <- getFromNamespace(routine, "Velkora")
    expr <- as.call(c(list(as.name(".Call"), as.name("routine")), lapply(names(args), as.name)))
    withCallingHandlers(eval(expr, env), warning = function(w) {
        if (grepl("stack imbalance", conditionMessage(w)))
            stop("protection stack left unbalanced by ", routine)
    })
}

# What .Internal(inspect()) prints for x, to tell compact and wrapped
# vectors from materialised ones; reference counts, which any binding
# changes, and the collector's mark and generation, which any collection
# may change, are left out.
inspect <- function(x) {
    printed <- capture.output(.Internal(inspect(x)))
    gsub("REF\\([0-9]+\\)|MARK,| g[0-9]+c", "", printed)
}

# Has a child process send SIGINT to this R process after 'seconds' and, if
# 'kill_after' is given, SIGKILL that many seconds later. Returns the
# child's pid (killing the child calls off what it has not sent yet) and the
# file in which it notes when it sent the interrupt.
interrupt_later <- function(seconds, kill_after = NULL) {
    stamp <- tempfile()
    pid <- Sys.getpid()
    script <- sprintf("sleep %s; date +%%s.%%N >%s; kill -INT %d", seconds, stamp, pid)
    if (!is.null(kill_after))
        script <- sprintf("%s; sleep %d; kill -KILL %d", script, kill_after, pid)
    child <- system(sprintf("sh -c '%s' >/dev/null 2>&1 & echo $!", script), intern = TRUE)
    list(pid = as.integer(child), stamp = stamp)
}

# MALDIquant's 16 serum spectra, trimmed to m/z 1000 to 9000 and their
# peaks picked as the vignette picks them: one MassPeaks object each.
picked_serum_peaks <- function() {
    data("fiedler2009subset", package = "MALDIquant", envir = environment())
    spectra <- MALDIquant::trim(fiedler2009subset, c(1000, 9000))
    spectra <- MALDIquant::transformIntensity(spectra, method = "sqrt")
    spectra <- MALDIquant::smoothIntensity(spectra, method = "SavitzkyGolay",
                                           halfWindowSize = 10)
    spectra <- MALDIquant::removeBaseline(spectra, method = "SNIP", iterations = 100)
    picked <- MALDIquant::detectPeaks(spectra, method = "MAD", SNR = 5,
                                      halfWindowSize = 20)
    setNames(picked, sprintf("serum%02d", seq_along(picked)))
}

# split_peaks groups ids with collapse and cuts runs with vctrs when it
# can, and with factor() and split() otherwise; the two must not be told
# apart by anything but speed. Evaluates expr on one of the two, returning
# its value or what it raised.
with_split_path <- function(fast, expr) {
    old <- options(Velkora.use_collapse = fast, Velkora.use_vctrs = fast)
    on.exit(options(old))
    tryCatch(expr, error = function(e) paste("error:", conditionMessage(e)),
             warning = function(w) paste("warning:", conditionMessage(w)))
}

# A reordering of the rows of a peak table that mixes its spectra but keeps
# the peaks of each in their order, as rows can come back from a database.
interleaved <- function(table) {
    rows <- sample(nrow(table))
    spectrum <- table$spectrum[rows]
    unsplit(lapply(split(rows, spectrum), sort), spectrum)
}

# What a peak list gives back from flat columns or a table: NULL spectra
# as 0 x 2 matrices.
packed_again <- function(p) {
    p[vapply(p, is.null, NA)] <- list(pack_peaks(list(NULL), NULL)[[1]])
    p
}

# What a peak list gives back from a table: NULL spectra as 0 x 2 matrices,
# and unnamed spectra named by their positions.
named_again <- function(p) {
    p <- packed_again(p)
    if (is.null(names(p))) names(p) <- seq_along(p)
    p
}

# Peak lists of real spectra, from whichever data packages are installed:
# MALDIquant's picked serum peaks with a spectrum without peaks among them,
# and readMzXmlData's two example spectra, named and not.
real_peak_lists <- function() {
    lists <- list()
    if (requireNamespace("MALDIquant", quietly = TRUE)) {
        picked <- picked_serum_peaks()
        serum <- pack_peaks(lapply(picked, MALDIquant::mass), lapply(picked, MALDIquant::intensity))
        lists$serum <- c(serum[1:8], list(blank = serum$serum01[0, ]), serum[9:16])
    }
    if (requireNamespace("readMzXmlData", quietly = TRUE)) {
        raw <- readMzXmlData::readMzXmlDir(system.file("Examples", package = "readMzXmlData"))
        lists$mzxml <- pack_peaks(lapply(raw, function(s) s$spectrum$mass),
                                  lapply(raw, function(s) s$spectrum$intensity))
        lists$mzxml_unnamed <- c(unname(lists$mzxml), list(NULL))
    }
    lists
}

# identical() takes -0 for 0 and cannot tell one NaN from another: spectra
# that went through a database or a file are compared by the bytes of their
# columns too.
expect_same_peaks <- function(got, want, label = NULL) {
    expect_identical(got, want, label = label)
    for (column in c("mz", "intensity"))
        expect_identical(writeBin(concat_peaks(got, column), raw()),
                         writeBin(concat_peaks(want, column), raw()), label = paste(label, column))
}

# A test that needs something of the machine's (a locale) is skipped
# without it, saying how to have it, but fails in CI, which makes it.
skip_unless_made <- function(ok, what, how) {
    if (ok)
        return(invisible())
    if (identical(Sys.getenv("CI"), "true"))
        stop(sprintf("%s is missing, which .ci/run makes", what))
    skip(sprintf("%s is missing: %s, as .ci/run does", what, how))
}
