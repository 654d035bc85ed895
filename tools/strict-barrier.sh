#!/usr/bin/env bash
# The memory checks under R built with the strict write barrier (see
# strict-r.sh): the whole test suite, gctorture test included, and every
# routine and wrapper under gctorture(TRUE) on lists of 1, 2, 3, 17 and 300
# spectra, one R process per list size, each under a time limit of its own
# so that a fault which makes R loop shows as a failure.
#   tools/strict-barrier.sh [R build dir] [package library] [CRAN library]
set -euo pipefail
cd "$(dirname "$0")/.."
r=$(bash tools/strict-r.sh "${1:-.r-strict}")
lib=$(realpath -m "${2:-.lib-strict}")
cran=$(realpath -m "${3:-.lib-cran}")
shape_limit=${TORTURE_SECONDS:-900}

# Debian's R looks in the system's site libraries, whose packages were built
# by the other R; this one must take the package from its own library, and
# only the test tools from Debian's.
export R_LIBS="$lib:$cran:/usr/lib/R/site-library" R_LIBS_USER="$lib" \
    R_LIBS_SITE=/usr/lib/R/site-library
# Compiling closures allocates so much that gctorture(TRUE) would spend
# hours on it.
export R_ENABLE_JIT=0 NOT_CRAN=true

mkdir -p "$lib"
"$r" CMD INSTALL --preclean --no-test-load --library="$lib" . >"$lib/install.log" 2>&1 \
    || { cat "$lib/install.log"; exit 1; }
rm -f src/*.o src/*.so
echo "R: $r"

echo "== the test suite"
"$r" --vanilla --no-echo -f tools/run-tests.R

echo "== every routine and wrapper under gctorture(TRUE)"
logs=$(mktemp -d)
pids=()
for n in 1 2 3 17 300; do
    timeout --kill-after=10 "$shape_limit" \
        "$r" --vanilla --no-echo -f tools/torture.R --args "$n" >"$logs/$n" 2>&1 &
    pids+=("$n:$!")
done
failed=0
for entry in "${pids[@]}"; do
    n=${entry%%:*}
    status=0
    wait "${entry#*:}" || status=$?
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
        echo "$n spectra: no result within $shape_limit s"
        failed=1
    elif [ "$status" != 0 ]; then
        cat "$logs/$n"
        failed=1
    else
        cat "$logs/$n"
    fi
done
rm -rf "$logs"
exit "$failed"
