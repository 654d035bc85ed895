#!/usr/bin/env bash
# R CMD check --as-cran under the current R release (see release-r.sh):
# the tarball is built by that R, vignette included, and checked with only
# that R's own library, into DIR (default .check-release).
#   tools/release-check.sh [R build dir] [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
r=$(bash tools/release-r.sh "${1:-.r-release}")
out=$(realpath -m "${2:-.check-release}")
rm -rf "$out"
mkdir -p "$out"
cd "$out"
"$r" --version | head -n 1

# Only CRAN is reachable: without this, the check also asks other
# repositories about the dependencies and warns that it cannot reach them.
# The CRAN is the one this machine's R is set to use.
cran=${CRAN:-$(Rscript "$src/tools/cran-repos.R")} || exit 1
printf 'options(repos = c(CRAN = "%s"))\n' "$cran" >"$out/Rprofile"
# Every Suggests is installed in this R at CRAN's current version (see
# release-r.sh), as on CRAN's own check: one that is missing fails the check.
export R_PROFILE_USER="$out/Rprofile" R_LIBS_SITE= _R_CHECK_CRAN_INCOMING_REMOTE_=false \
    _R_CHECK_SYSTEM_CLOCK_=0 _R_CHECK_FORCE_SUGGESTS_=true VELKORA_STRICT_VIGNETTE=true
unset R_LIBS R_LIBS_USER

"$r" CMD build --no-manual "$src"
tarball=$(ls Velkora_*.tar.gz)
"$r" CMD check --as-cran --no-manual "$tarball"
grep -q '^Status: OK' Velkora.Rcheck/00check.log
