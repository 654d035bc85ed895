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
# the benchmarks' peers as CRAN has had them for a while, since Debian's
# can be years older
minimum <- c(vctrs = "0.6.0", collapse = "2.0.0", data.table = "1.15.0")
# read from the libraries, not loaded, so that a package installed here
# is seen though an older one was looked at before
have <- function(pkg) {
    length(find.package(pkg, lib.loc = .libPaths(), quiet = TRUE)) > 0L &&
        (is.na(minimum[pkg]) || packageVersion(pkg, lib.loc = .libPaths()) >= minimum[pkg])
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
                if (have(pkg)) as.character(packageVersion(pkg, lib.loc = .libPaths()))
                else "not available"))
