#' Which packages speed up split_peaks()
#'
#' [split_peaks()] gives the same result whichever packages are installed,
#' but two of them make it faster, and it says nothing when they are
#' missing or too old: this function tells. collapse sorts the rows by
#' their ids (and m/z) with its radix sort, where base R's
#' `order(method = "radix")` is used otherwise; vctrs cuts the sorted
#' columns into spectra, several times faster than [split()]. Neither is
#' needed: both are suggested packages, and without them `split_peaks()`
#' takes base R's ways. See "Speed" in [split_peaks()].
#'
#' Nothing is loaded to tell: the versions are read from the installed
#' packages' `DESCRIPTION` files, so the call is cheap and prints no
#' startup message of theirs. collapse is loaded by `split_peaks()` only
#' for ids of 10,000 rows or more, where loading it pays; once loaded, it
#' sorts ids of any length.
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
velkora_accelerators <- function() accelerator_rows(installed_version)

# The rows of velkora_accelerators(), given how to find a package's version.
accelerator_rows <- function(installed_version) {
    known <- list(
        list(package = "collapse", job = "sorts the rows by their ids", needs = "1.9.0",
             option = "Velkora.use_collapse", instead = "base R's order(method = \"radix\")"),
        list(package = "vctrs", job = "cuts the sorted columns into spectra", needs = "0.6.0",
             option = "Velkora.use_vctrs", instead = "split()"))
    rows <- lapply(known, function(k) {
        installed <- installed_version(k$package)
        wanted <- isTRUE(getOption(k$option, TRUE))
        used <- wanted && !is.na(installed) && package_version(installed) >= k$needs
        install <- sprintf("install.packages(\"%s\")", k$package)
        advice <- if (used) ""
                  else if (!wanted) sprintf("options(%s = FALSE) keeps it unused: %s is used instead",
                                            k$option, k$instead)
                  else if (is.na(installed)) sprintf("%s; without it, %s is used", install, k$instead)
                  else sprintf("%s, since %s is older than %s; until then, %s is used", install,
                               installed, k$needs, k$instead)
        list2DF(list(package = k$package, job = k$job, needs = k$needs, installed = installed,
                     used = used, advice = advice))
    })
    do.call(rbind, rows)
}

# The version of a package as installed, NA for none, without loading it.
installed_version <- function(package) {
    path <- find.package(package, quiet = TRUE)
    if (!length(path))
        return(NA_character_)
    unname(read.dcf(file.path(path[1L], "DESCRIPTION"), "Version")[1L, 1L])
}
