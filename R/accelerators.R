#' Which packages speed up split_peaks()
#'
#' [split_peaks()] gives the same result whichever packages are installed,
#' but two of them make it faster, and it says nothing when they are
#' missing or too old: this function tells. collapse finds the rows of equal
#' ids in one pass of its hash, gathers shuffled rows into their spectra and
#' sorts rows by spectrum and m/z, where base R's [duplicated()], [match()]
#' and `order(method = "radix")` are used otherwise; vctrs cuts rows in
#' spectrum order into spectra, several times faster than [split()].
#' Neither is needed: both are suggested packages, and without them
#' `split_peaks()` takes base R's ways. Which ids are one spectrum, and in
#' what order the spectra come, are decided by R's own rules either way.
#' See "Speed" in [split_peaks()].
#'
#' A package is used when its namespace loads and is recent enough: one
#' whose own imports are too old to load is reported as not used. Telling
#' loads the namespaces, as `split_peaks()` would, quietly; it is found
#' once for each time a namespace is loaded.
#'
#' @returns A data frame with one row for each package: `package`; `job`,
#'   what `split_peaks()` does with it; `needs`, the oldest version it uses;
#'   `installed`, the version installed (`NA` for none); `used`, whether
#'   `split_peaks()` uses it; and `advice`, what to do for it to be used
#'   (`""` when it is), such as `install.packages("vctrs")`.
#' @seealso [split_peaks()]; the options `Velkora.use_collapse` and
#'   `Velkora.use_vctrs`, which keep either package unused when `FALSE`.
#' @export
#' @examples
#' velkora_accelerators()
#' velkora_accelerators()[, c("package", "used", "advice")]
velkora_accelerators <- function() accelerator_rows(installed_version, usable)

# The rows of velkora_accelerators(), given how to find a package's
# version as installed and whether its namespace loads at a version from
# `needed` on.
accelerator_rows <- function(installed_version, usable) {
    rows <- lapply(accelerator_table, function(k) {
        installed <- installed_version(k$package)
        wanted <- isTRUE(getOption(k$option, TRUE))
        used <- wanted && !is.na(installed) && usable(k$package, k$needs)
        install <- sprintf("install.packages(\"%s\")", k$package)
        instead <- sprintf("%s %s used", k$instead, k$verb)
        advice <- if (used) ""
                  else if (!wanted) sprintf("options(%s = FALSE) keeps it unused: %s instead",
                                            k$option, instead)
                  else if (is.na(installed)) sprintf("%s; without it, %s", install, instead)
                  else if (package_version(installed) < k$needs)
                      sprintf("%s, since %s is older than %s; until then, %s", install,
                              installed, k$needs, instead)
                  else sprintf("its namespace does not load (loadNamespace(\"%s\") says why): %s",
                               k$package, instead)
        list2DF(list(package = k$package, job = k$job, needs = k$needs, installed = installed,
                     used = used, advice = advice))
    })
    do.call(rbind, unname(rows))
}

accelerator_table <- list(
    collapse = list(package = "collapse", needs = "1.9.0", option = "Velkora.use_collapse",
                    job = "groups the ids, gathers shuffled rows and sorts them by m/z",
                    instead = "base R's duplicated(), match() and order(method = \"radix\")", verb = "are"),
    vctrs = list(package = "vctrs", needs = "0.6.0", option = "Velkora.use_vctrs",
                 job = "cuts rows in spectrum order into spectra", instead = "split()", verb = "is"))

# Which of them split_peaks() uses. collapse before 2.0 gathers shuffled
# rows into their groups in one pass only along the order of the rows by
# group, and takes twice as long without it (12.6M rows, 300,000 groups:
# 0.09 s a column with it, 0.22 s without). What was found is kept with
# the options and the namespaces it was found under, and looked for again
# when one of them changes (or, while a package is not loaded, the library
# path): looking costs 4 us of a 3-row call, and comparing them 2.
accelerators_used <- function() {
    seen <- accelerators$used
    loaded <- !is.null(seen$under[[3L]]) && !is.null(seen$under[[4L]])
    if (identical(seen$under, accelerators_under()) && (loaded || identical(seen$paths, .libPaths())))
        return(seen$fast)
    collapse <- use_collapse()
    fast <- list(collapse = collapse, vctrs = use_vctrs(),
                 gather_in_order = collapse && isTRUE(accelerators$collapse$major < 2L))
    # looking loads the namespaces: what it was found under is taken after
    accelerators$used <- list(under = accelerators_under(), paths = .libPaths(), fast = fast)
    fast
}
# The options, and the namespaces of collapse and vctrs (NULL where not loaded).
accelerators_under <- function() {
    list(getOption("Velkora.use_collapse", TRUE), getOption("Velkora.use_vctrs", TRUE),
         .getNamespace("collapse"), .getNamespace("vctrs"))
}

# Whether split_peaks() uses collapse, and vctrs.
use_collapse <- function() {
    isTRUE(getOption("Velkora.use_collapse", TRUE)) && usable("collapse", "1.9.0")
}
use_vctrs <- function() {
    isTRUE(getOption("Velkora.use_vctrs", TRUE)) && usable("vctrs", "0.6.0")
}

# Whether a package's namespace loads at a version from `needed` on. Each
# is looked for once for each time its namespace is loaded, and again when
# it is unloaded or loaded anew, at another version perhaps, or, while it
# is not loaded, when the library path changes.
usable <- function(package, needed) {
    loaded <- .getNamespace(package)
    seen <- accelerators[[package]]
    if (!is.null(seen) && identical(seen$namespace, loaded) &&
        (!is.null(loaded) || identical(seen$paths, .libPaths())))
        return(seen$usable)
    if (is.null(loaded) && requireNamespace(package, quietly = TRUE))
        loaded <- asNamespace(package)
    version <- if (!is.null(loaded)) package_version(getNamespaceVersion(loaded))
    ok <- !is.null(loaded) && version >= needed
    accelerators[[package]] <- list(namespace = loaded, paths = .libPaths(), usable = ok,
                                    major = if (ok) unclass(version)[[1L]][1L])
    ok
}
accelerators <- new.env(parent = emptyenv())

# NULL where split_peaks() uses the package, else the advice of
# velkora_accelerators() for it.
accelerator_missing <- function(package) {
    row <- velkora_accelerators()
    row <- row[row$package == package, ]
    if (!row$used) sprintf("%s is not used: %s", package, row$advice)
}

# The version of a package as installed, NA for none, without loading it.
installed_version <- function(package) {
    path <- find.package(package, quiet = TRUE)
    if (!length(path))
        return(NA_character_)
    unname(read.dcf(file.path(path[1L], "DESCRIPTION"), "Version")[1L, 1L])
}
