# Benchmarks of peak tables, one row per peak with its spectrum: to a table
# with peak_table() and back with split_peaks(), against base R, vctrs,
# collapse and data.table and the floor, on the workloads of bench/run.R,
# with ids sorted and shuffled. Run from the project root with
# `make bench`; writes bench/TABLES.md.
suppressPackageStartupMessages({
    library(Velkora)
    library(bench)
})
source(file.path("bench", "common.R"))

spectrum_of <- function(peaks) {
    factor(rep.int(seq_along(peaks), vapply(peaks, nrow, 1L)), levels = seq_along(peaks))
}
# How another tool's table differs from peak_table()'s, if it does.
table_check <- function(value, reference) {
    value <- as.data.frame(value)
    if (identical(value, reference)) return(TRUE)
    same <- identical(unname(as.numeric(value$mz)), reference$mz) &&
        identical(unname(as.numeric(value$intensity)), reference$intensity)
    if (!same) return("DIFFERENT peaks")
    sprintf("same peaks; spectrum is %s%s", class(value$spectrum)[1L],
            if (is.factor(value$spectrum) && nlevels(value$spectrum) < nlevels(reference$spectrum))
                " without the spectra that have no peaks" else ", not a factor")
}
# How another tool's split differs from split_peaks()'s, if it does.
split_check <- function(value, reference) {
    if (identical(value, reference)) return(TRUE)
    kept <- reference[vapply(reference, nrow, 1L) > 0L]
    as_matrices <- function(x) lapply(x, function(d) cbind_peaks(d[[1]], d[[2]]))
    if (identical(unname(value), unname(kept)))
        return("drops spectra without peaks, identical on the others")
    if (is.list(value) && length(value) && is.data.frame(value[[1]]) &&
        identical(unname(as_matrices(value)), unname(kept)))
        return("data frames, not matrices; drops spectra without peaks")
    identical_check(value, reference)
}

measure <- function(name, w, rounds, alt_rounds) {
    message("workload ", name)
    env <- environment()
    peaks <- pack_peaks(w$mz, w$intensity)
    flat <- flatten_peaks(peaks)
    table <- peak_table(peaks)
    mixed <- table[sample(nrow(table)), ]
    row.names(mixed) <- NULL
    both <- cbind_peaks(flat$mz, flat$intensity)
    compare <- function(job, exprs, ours, check, floor) {
        exprs <- exprs[!vapply(exprs, is.null, NA)]
        alternatives <- names(exprs)
        exprs <- c(exprs, list(ours = ours, floor = floor))
        n_rounds <- ifelse(names(exprs) %in% alternatives, alt_rounds, rounds)
        reference <- eval(ours, env)
        timed <- timings(exprs, n_rounds, env, reference,
                         setNames(rep(list(check), length(alternatives)), alternatives))
        t <- timed$seconds
        data.frame(workload = name, job = job, alternative = c(alternatives, "floor"),
                   ms = 1e3 * t[c(alternatives, "floor")],
                   times_velkora = t[c(alternatives, "floor")] / t[["ours"]],
                   result = c(timed$verdict[alternatives], ""), velkora_ms = 1e3 * t[["ours"]],
                   row.names = NULL)
    }
    to_table <- compare("to a table: peak_table()", list(
        "base: data.frame(rep(), do.call(rbind))" =
            quote(data.frame(spectrum = spectrum_of(peaks), do.call(rbind, peaks))),
        "vctrs: list_unchop()" = if (has("vctrs")) quote({
            m <- vctrs::list_unchop(peaks)
            data.frame(spectrum = spectrum_of(peaks), mz = m[, 1], intensity = m[, 2])
        }),
        "collapse: unlist2d(idcols =)" = if (has("collapse"))
            quote(collapse::unlist2d(peaks, idcols = "spectrum")),
        "data.table: rbindlist(idcol =)" = if (has("data.table"))
            quote(data.table::rbindlist(lapply(peaks, function(x)
                list(mz = x[, 1], intensity = x[, 2])), idcol = "spectrum"))),
        quote(peak_table(peaks)), table_check, quote(floor_table(peaks)))
    back <- function(label, rows) {
        env$rows <- rows
        compare(sprintf("back, %s ids: split_peaks(table)", label), list(
            "base: split(), Map(cbind)" = quote(Map(cbind_peaks, split(rows$mz, rows$spectrum),
                                                    split(rows$intensity, rows$spectrum))),
            "Velkora: split_peaks(lengths =), ids sorted" = if (label == "sorted")
                quote(split_peaks(flat$mz, flat$intensity, setNames(flat$lengths, seq_along(peaks)))),
            "vctrs: vec_split(cbind())" = if (has("vctrs"))
                quote(as.list(vctrs::vec_split(cbind_peaks(rows$mz, rows$intensity), rows$spectrum)$val)),
            "collapse: rsplit(cbind())" = if (has("collapse"))
                quote(collapse::rsplit(cbind_peaks(rows$mz, rows$intensity), rows$spectrum)),
            # about 0.2 ms a group: minutes for a million spectra
            "data.table: split(by =)" = if (has("data.table") && length(peaks) <= 1e5)
                quote(split(data.table::as.data.table(rows), by = "spectrum", keep.by = FALSE))),
            # the peers keep the rows' order, and so does this, without
            # looking at it; sorted ids pay for the look
            if (label == "sorted") quote(split_peaks(rows)) else quote(split_peaks(rows, sort_mz = FALSE)),
            split_check,
            quote(floor_split(flat$mz, flat$intensity, flat$lengths)))
    }
    rbind(to_table, back("sorted", table), back("shuffled", mixed))
}

peers <- c("vctrs", "collapse", "data.table")
versions <- vapply(peers[vapply(peers, has, NA)], function(p) as.character(packageVersion(p)), "")
set.seed(2027)
field <- rbind(
    measure("typical: 50,000 spectra of 50-500 peaks", workload(n_of(5e4), 50:500), 5L, 3L),
    measure("many small: 1,000,000 spectra of 0-20 peaks", workload(n_of(1e6), 0:20), 3L, 2L),
    measure("few huge: 10 spectra of 2,000,000 peaks", workload(10L, n_of(2e6)), 5L, 3L))
summary <- do.call(rbind, lapply(split(field, list(field$workload, field$job), drop = TRUE), function(d) {
    peers_only <- d[d$alternative != "floor" & !startsWith(d$alternative, "Velkora"), ]
    best <- peers_only[which.min(peers_only$ms), ]
    data.frame(workload = d$workload[1], job = d$job[1], velkora_ms = d$velkora_ms[1],
               best_alternative = best$alternative, best_ms = best$ms,
               speedup_vs_best = best$times_velkora,
               ratio_to_floor = 1 / d$times_velkora[d$alternative == "floor"],
               row.names = NULL)
}))
summary <- summary[order(match(summary$workload, unique(field$workload)),
                         match(summary$job, unique(field$job))), ]

cpu <- grep("^model name", readLines("/proc/cpuinfo"), value = TRUE)[1]
writeLines(c("# Peak tables: benchmark results", "",
             sprintf("Made by `make bench` on %s: %d cores, %s; %s; peers: %s.", format(Sys.Date()),
                     parallel::detectCores(), sub(".*: ", "", cpu), R.version.string,
                     paste(names(versions), versions, collapse = ", ")), "",
             "Medians of single runs from a freshly collected heap, the expressions taking turns.",
             "To a table, the floor fills the three columns (spectrum codes and both values by",
             "block copies) and nothing more; back, it is bench/run.R's splitting floor on the",
             "sorted columns. Shuffled ids are the rows of the table in random order.",
             "`ratio_to_floor` is Velkora's time over the floor's; `speedup_vs_best` the fastest",
             "alternative's time over Velkora's. Each alternative's result is checked",
             "`identical()` to Velkora's, or how it differs is stated; `vctrs::vec_split()` puts",
             "the spectra in the order in which their first peaks come, which for shuffled ids",
             "is not the order of the levels. `data.table`'s `split(by =)` takes about 0.2 ms a",
             "spectrum, minutes on many small, where it is left out.", "",
             "## Velkora against the best of the field", "", fmt(summary), "",
             "## Every alternative", "", fmt(field[names(field) != "velkora_ms"])),
           file.path(out, "TABLES.md"))
print(summary[-1], digits = 3)
