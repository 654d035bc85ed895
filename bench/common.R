# Shared by the benchmark scripts: the workloads, the timing rounds, the
# result checks and the floor (bench/floor.c, built by make bench).
dyn.load(file.path("bench", paste0("floor", .Platform$dynlib.ext)))
has <- function(pkg) requireNamespace(pkg, quietly = TRUE)
cbind_peaks <- function(m, i) cbind(mz = m, intensity = i)
floor_pack <- function(mz, intensity) .Call("floor_pack", mz, intensity, NULL, PACKAGE = "floor")
floor_pack_named <- function(mz, intensity) {
    .Call("floor_pack", mz, intensity, list(NULL, c("mz", "intensity")), PACKAGE = "floor")
}
floor_column <- function(x) .Call("floor_column", x, FALSE, PACKAGE = "floor")
floor_column_hinted <- function(x) .Call("floor_column", x, TRUE, PACKAGE = "floor")
floor_split <- function(mz, intensity, lengths) {
    .Call("floor_split", mz, intensity, lengths, list(NULL, c("mz", "intensity")), PACKAGE = "floor")
}
floor_table <- function(peaks) .Call("floor_table", peaks, PACKAGE = "floor")

# BENCH_QUICK=1 shrinks every workload a hundredfold, to try the script
# out; its figures are then not worth keeping.
quick <- nzchar(Sys.getenv("BENCH_QUICK"))
n_of <- function(n) if (quick) max(10L, as.integer(n / 100)) else as.integer(n)
out <- Sys.getenv("BENCH_OUT", "bench")

# n spectra with peak counts drawn from 'peaks': m/z sorted within each
# spectrum, intensities exponential. Drawn all at once and split, since a
# million calls to sort() alone take minutes.
workload <- function(n, peaks) {
    k <- sample(peaks, n, replace = TRUE)
    spectrum <- factor(rep.int(seq_len(n), k), levels = seq_len(n))
    mz <- runif(sum(k), 100, 2000)
    mz <- mz[order(spectrum, mz)]
    list(mz = unname(split(mz, spectrum)),
         intensity = unname(split(rexp(sum(k)), spectrum)))
}

# Seconds of one run of expr, from a freshly collected heap: a collection
# set off by one expression's garbage is then not charged to the next.
run_once <- function(expr, env) {
    gc()
    m <- bench::mark(exprs = list(expr), env = env, iterations = 1L,
                     memory = FALSE, check = FALSE, filter_gc = FALSE)
    as.numeric(m$median)
}

# Median seconds of each expression; the expressions take turns within each
# round, so that all of them meet the same machine. Alternatives that are
# slow on large workloads get fewer rounds. In the first round the value of
# each expression named in 'checks' is compared with 'reference' by its
# check and dropped at once, so that no kept value weighs on the runs after
# it.
timings <- function(exprs, rounds, env, reference = NULL, checks = list()) {
    t <- matrix(NA_real_, length(exprs), max(rounds), dimnames = list(names(exprs)))
    verdict <- character()
    kept <- new.env()
    for (r in seq_len(max(rounds))) {
        for (e in names(exprs)[rounds >= r]) {
            expr <- exprs[[e]]
            check <- r == 1L && e %in% names(checks)
            if (check)
                expr <- bquote(assign("value", .(expr), envir = .(kept)))
            t[e, r] <- run_once(expr, env)
            if (check) {
                same <- checks[[e]](kept$value, reference)
                verdict[e] <- if (isTRUE(same)) "identical" else same
                rm("value", envir = kept)
            }
        }
    }
    list(seconds = apply(t, 1, median, na.rm = TRUE), verdict = verdict)
}
# all.equal() would take minutes over a million spectra
identical_check <- function(value, reference) {
    if (identical(value, reference)) TRUE
    else if (length(value) != length(reference))
        sprintf("DIFFERENT: %d elements, not %d", length(value), length(reference))
    else sprintf("DIFFERENT in %d elements", sum(!mapply(identical, value, reference)))
}

# The machine the results were made on, as their files name it.
machine <- function() {
    cpu <- grep("^model name", readLines("/proc/cpuinfo"), value = TRUE)[1]
    sprintf("%d cores, %s", parallel::detectCores(), sub(".*: ", "", cpu))
}

# A data frame as a Markdown table.
fmt <- function(df) {
    num <- vapply(df, is.numeric, NA)
    df[num] <- lapply(df[num], function(x) ifelse(is.na(x), "", formatC(x, digits = 3, format = "fg")))
    c(paste("|", paste(names(df), collapse = " | "), "|"),
      paste("|", paste(rep("---", ncol(df)), collapse = " | "), "|"),
      apply(df, 1, function(r) paste("|", paste(r, collapse = " | "), "|")))
}
