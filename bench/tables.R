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
    # back from a table whose ids are of the given kind ("factor",
    # "integer" or "text"), rows sorted, shuffled, or in intensity order
    # (a top-N query) and sorted back by m/z
    back <- function(kind, label, rows) {
        rows$spectrum <- switch(kind, factor = rows$spectrum, integer = as.integer(rows$spectrum),
                                text = sprintf("s%07d", as.integer(rows$spectrum)))
        env$rows <- rows
        env$ids <- rows$spectrum
        top <- label == "by intensity"
        # the base R way: order(), then split() and Map(cbind); the radix
        # sort, since order()'s default sorts text by the locale's rules a
        # comparison at a time, minutes on millions of rows
        idiom <- if (top) quote({
            o <- order(ids, rows$mz, method = "radix")
            Map(cbind_peaks, split(rows$mz[o], ids[o]), split(rows$intensity[o], ids[o]))
        }) else quote({
            o <- order(ids, method = "radix")
            Map(cbind_peaks, split(rows$mz[o], ids[o]), split(rows$intensity[o], ids[o]))
        })
        # the peers keep the rows' order, and so does this, without
        # looking at it; sorted ids pay for the look
        ours <- if (top) quote(split_peaks(rows, sort_mz = TRUE))
                else if (label == "sorted") quote(split_peaks(rows))
                else quote(split_peaks(rows, sort_mz = FALSE))
        exprs <- if (stock) list(
            "base: order(), split(), Map(cbind)" = idiom,
            "Velkora without collapse" = bquote(without_collapse(.(ours))))
        else if (top) list(
            "base: order(), split(), Map(cbind)" = idiom,
            # vctrs sorts text in time that grows faster than the rows,
            # minutes at these sizes
            "vctrs: vec_order(), vec_chop() x2, .mapply(cbind)" = if (has("vctrs") && kind != "text") quote({
                o <- vctrs::vec_order(data.frame(id = ids, mz = rows$mz))
                g <- vctrs::vec_locate_sorted_groups(ids)
                sizes <- lengths(g$loc)
                setNames(.mapply(cbind_peaks, list(vctrs::vec_chop(rows$mz[o], sizes = sizes),
                                                   vctrs::vec_chop(rows$intensity[o], sizes = sizes)), NULL),
                         as.character(g$key))
            }),
            "collapse: radixorder(), rsplit(cbind())" = if (has("collapse")) quote({
                o <- collapse::radixorder(ids, rows$mz)
                collapse::rsplit(cbind_peaks(rows$mz[o], rows$intensity[o]), ids[o])
            }))
        else list(
            "base: order(), split(), Map(cbind)" = idiom,
            "Velkora: split_peaks(lengths =), ids sorted" = if (label == "sorted" && kind == "factor")
                quote(split_peaks(flat$mz, flat$intensity, setNames(flat$lengths, seq_along(peaks)))),
            "vctrs: vec_split(cbind())" = if (has("vctrs"))
                quote(as.list(vctrs::vec_split(cbind_peaks(rows$mz, rows$intensity), ids)$val)),
            "collapse: rsplit(cbind())" = if (has("collapse"))
                quote(collapse::rsplit(cbind_peaks(rows$mz, rows$intensity), ids)),
            "collapse: GRP(), gsplit() x2, .mapply(cbind)" = if (has("collapse")) quote({
                g <- collapse::GRP(ids)
                setNames(.mapply(cbind_peaks, list(collapse::gsplit(rows$mz, g),
                                                   collapse::gsplit(rows$intensity, g)), NULL),
                         as.character(g$groups[[1L]]))
            }),
            # about 0.2 ms a group: minutes for a million spectra
            "data.table: split(by =)" = if (has("data.table") && length(peaks) <= 5e4)
                quote(split(data.table::as.data.table(rows), by = "spectrum", keep.by = FALSE)))
        compare(sprintf("back, %s ids %s: split_peaks(table)", kind, label), exprs, ours,
                split_check, quote(floor_split(flat$mz, flat$intensity, flat$lengths)))
    }
    kinds <- strsplit(Sys.getenv("BENCH_IDS", "factor integer text"), " ")[[1]]
    intensity_order <- table[order(-table$intensity), ]
    row.names(intensity_order) <- NULL
    jobs <- lapply(kinds, function(kind)
        rbind(back(kind, "sorted", table), back(kind, "shuffled", mixed),
              back(kind, "by intensity", intensity_order)))
    do.call(rbind, c(if (!stock) list(to_table), jobs))
}

# BENCH_STOCK=1: only the way back, against base R and split_peaks()
# without collapse, with whichever collapse the library path has (make
# bench runs it with Debian's alone); its results go to bench/stock.csv,
# which the full run puts in TABLES.md.
stock <- nzchar(Sys.getenv("BENCH_STOCK"))
without_collapse <- function(expr) {
    old <- options(Velkora.use_collapse = FALSE)
    on.exit(options(old))
    expr
}

# The stock run's cells, if make bench made them before this run.
stock_section <- function(file) {
    if (!file.exists(file))
        return(character())
    cells <- read.csv(file, check.names = FALSE)
    c("## With the collapse a stock R has, and without collapse", "",
      sprintf(paste("A run of its own on the same workloads, with collapse %s (Debian's) and with",
                    "`options(Velkora.use_collapse = FALSE)`, which is `factor()` and `split()`:",
                    "each against the base R idiom of the same run."), cells$collapse[1]), "",
      fmt(cells[c("workload", "job", "base_idiom_ms", "velkora_ms", "without_collapse_ms",
                  "speedup_vs_base_idiom", "without_collapse_speedup_vs_base_idiom", "results")]), "")
}

peers <- c("vctrs", "collapse", "data.table")
versions <- vapply(peers[vapply(peers, has, NA)], function(p) as.character(packageVersion(p)), "")
# peak counts as picking gives them: most spectra near the median, a long
# tail of large ones
lognormal <- function(n) pmax(1L, as.integer(rlnorm(n, log(120), 0.8)))
set.seed(2027)
workloads <- list(
    typical = quote(measure("typical: 50,000 spectra of 50-500 peaks", workload(n_of(5e4), 50:500), 5L, 2L)),
    lognormal = quote(measure("lognormal: 100,000 spectra, 164 peaks on average",
                              workload(n_of(1e5), lognormal(1e6)), 5L, 2L)),
    small = quote(measure("many small: 1,000,000 spectra of 0-20 peaks", workload(n_of(1e6), 0:20), 3L, 2L)),
    huge = quote(measure("few huge: 10 spectra of 2,000,000 peaks", workload(10L, n_of(2e6)), 5L, 3L)))
# BENCH_WORKLOADS="lognormal huge" runs only those
chosen <- strsplit(Sys.getenv("BENCH_WORKLOADS", paste(names(workloads), collapse = " ")), " ")[[1]]
# BENCH_PART=FILE keeps this run's cells in FILE, for workloads run side by
# side; BENCH_PARTS=DIR makes the tables of the parts kept in DIR.
parts <- Sys.getenv("BENCH_PARTS")
field <- if (nzchar(parts)) {
    do.call(rbind, lapply(sort(list.files(parts, "^part-", full.names = TRUE)), readRDS))
} else {
    do.call(rbind, lapply(workloads[chosen], eval))
}
if (nzchar(Sys.getenv("BENCH_PART"))) {
    saveRDS(field, Sys.getenv("BENCH_PART"))
    quit(save = "no")
}
idiom <- "base: order(), split(), Map(cbind)"
if (stock) {
    cells <- do.call(rbind, lapply(split(field, list(field$workload, field$job), drop = TRUE), function(d) {
        at <- function(name) d$ms[d$alternative == name]
        data.frame(workload = d$workload[1], job = d$job[1],
                   collapse = if (has("collapse")) as.character(packageVersion("collapse")) else "none",
                   base_idiom_ms = at(idiom), velkora_ms = d$velkora_ms[1],
                   without_collapse_ms = at("Velkora without collapse"),
                   speedup_vs_base_idiom = at(idiom) / d$velkora_ms[1],
                   without_collapse_speedup_vs_base_idiom = at(idiom) / at("Velkora without collapse"),
                   results = paste(unique(d$result[nzchar(d$result)]), collapse = "; "), row.names = NULL)
    }))
    cells <- cells[order(match(cells$workload, unique(field$workload)), match(cells$job, unique(field$job))), ]
    write.csv(cells, file.path(out, "stock.csv"), row.names = FALSE)
    print(cells[c("job", "speedup_vs_base_idiom", "without_collapse_speedup_vs_base_idiom")], digits = 3)
    quit(save = "no")
}
summary <- do.call(rbind, lapply(split(field, list(field$workload, field$job), drop = TRUE), function(d) {
    peers_only <- d[d$alternative != "floor" & !startsWith(d$alternative, "Velkora"), ]
    best <- peers_only[which.min(peers_only$ms), ]
    # the targets are set against the peers whose result is Velkora's
    same <- peers_only[peers_only$result == "identical" & !startsWith(peers_only$alternative, "base"), ]
    same <- same[which.min(same$ms), ]
    data.frame(workload = d$workload[1], job = d$job[1], velkora_ms = d$velkora_ms[1],
               best_alternative = best$alternative, best_ms = best$ms,
               speedup_vs_best = best$times_velkora,
               best_identical_peer = c(same$alternative, "")[1],
               speedup_vs_identical_peer = c(same$times_velkora, NA)[1],
               ratio_to_floor = 1 / d$times_velkora[d$alternative == "floor"],
               speedup_vs_base_idiom = c(d$times_velkora[d$alternative == idiom], NA)[1],
               row.names = NULL)
}))
summary <- summary[order(match(summary$workload, unique(field$workload)),
                         match(summary$job, unique(field$job))), ]

writeLines(c("# Peak tables: benchmark results", "",
             sprintf("Made by `make bench` on %s: %s; %s; peers: %s.", format(Sys.Date()),
                     machine(), R.version.string,
                     paste(names(versions), versions, collapse = ", ")), "",
             "Medians of single runs from a freshly collected heap, the expressions taking turns.",
             "To a table, the floor fills the three columns (spectrum codes and both values by",
             "block copies) and nothing more; back, it is bench/run.R's splitting floor on the",
             "sorted columns. Shuffled ids are the rows of the table in random order; \"by",
             "intensity\" the rows as a query sorted by intensity gives them, read back with",
             "`sort_mz = TRUE` against the peers' sort by id and m/z. Ids are the table's",
             "factor, its codes as integers, or text (`\"s0000001\"`, ...). The base R idiom is",
             "`order(method = \"radix\")` of the ids (and m/z), then `split()` and `Map(cbind)`;",
             "`speedup_vs_base_idiom` is its time over Velkora's.",
             "`ratio_to_floor` is Velkora's time over the floor's; `speedup_vs_best` the fastest",
             "alternative's time over Velkora's, and `speedup_vs_identical_peer` that of the",
             "fastest of vctrs, collapse and data.table whose result is identical to",
             "Velkora's. Each alternative's result is checked",
             "`identical()` to Velkora's, or how it differs is stated; `vctrs::vec_split()` puts",
             "the spectra in the order in which their first peaks come, which for shuffled ids",
             "is not the order of the levels. `data.table`'s `split(by =)` takes about 0.2 ms a",
             "spectrum, minutes on many small: it is timed only up to 50,000 spectra.", "",
             "## Velkora against the best of the field", "", fmt(summary), "",
             stock_section(file.path(out, "stock.csv")),
             "## Every alternative", "", fmt(field[names(field) != "velkora_ms"])),
           file.path(out, "TABLES.md"))
print(summary[-1], digits = 3)
