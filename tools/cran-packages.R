# Installs the named CRAN packages into a library of the project's own,
# each unless a current enough version is found there or elsewhere on the
# library path. A package that cannot be had is reported, not fatal: what
# needs it says so and goes on without it.
#   Rscript tools/cran-packages.R LIB REPOS PACKAGE...
args <- commandArgs(trailingOnly = TRUE)
lib <- args[1]
repos <- args[2]
wanted <- args[-(1:2)]
.libPaths(c(lib, .libPaths()))
minimum <- c(vctrs = "0.6.0")
have <- function(pkg) {
    found <- suppressWarnings(requireNamespace(pkg, lib.loc = .libPaths(), quietly = TRUE))
    found && (is.na(minimum[pkg]) || packageVersion(pkg) >= minimum[pkg])
}
missing <- wanted[!vapply(wanted, have, NA)]
if (length(missing)) {
    # packages side by side, and each package's files side by side too:
    # install.packages() clears MAKEFLAGS for packages it installs side by
    # side, but R CMD INSTALL runs the make that MAKE names
    cores <- max(1L, parallel::detectCores())
    options(Ncpus = cores)
    if (!nzchar(Sys.getenv("MAKE")))
        Sys.setenv(MAKE = paste0("make -j", cores))
    install.packages(missing, lib = lib, repos = repos, quiet = TRUE)
}
for (pkg in wanted)
    cat(sprintf("%-12s %s\n", pkg,
                if (have(pkg)) as.character(packageVersion(pkg)) else "not available"))
