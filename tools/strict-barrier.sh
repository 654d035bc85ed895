#!/usr/bin/env bash
# The memory checks under R built with the strict write barrier (see
# release-r.sh): the test suite, and every routine and wrapper under
# gctorture(TRUE) on lists of 1, 2, 3, 17 and 100 spectra, one R process
# per list size, each under a time limit of its own so that a fault which
# makes R loop shows as a failure. With STRICT_SUITE=false the suite is
# left out, for a caller that runs R CMD check under this same R, whose
# run of the suite is under the barrier too.
#   tools/strict-barrier.sh [R build dir] [package library]
set -euo pipefail
cd "$(dirname "$0")/.."
r=$(bash tools/release-r.sh "${1:-.r-release}")
lib=$(realpath -m "${2:-.lib-strict}")
# Each run of the calls under torture is interrupted after this long (a
# sound run of 100 spectra takes about 4 minutes), and its R process
# stopped outright a little later if that did not help.
export VELKORA_TORTURE_SECONDS=${TORTURE_SECONDS:-900}

# The package from its own library, the test tools from that R's own (the
# machine's site libraries hold packages built by another R)
export R_LIBS="$lib" R_LIBS_USER="$lib" R_LIBS_SITE=
# Compiling closures allocates so much that gctorture(TRUE) would spend
# hours on it.
export R_ENABLE_JIT=0 NOT_CRAN=true

# Built from a copy of the sources, so that other builds in the tree can
# go on beside this one.
mkdir -p "$lib"
copy=$(mktemp -d)
tar -cf - DESCRIPTION NAMESPACE NEWS.md LICENSE R src man | (mkdir "$copy/Velkora" && tar -xf - -C "$copy/Velkora")
rm -f "$copy"/Velkora/src/*.o "$copy"/Velkora/src/*.so
"$r" CMD INSTALL --no-test-load --library="$lib" "$copy/Velkora" >"$lib/install.log" 2>&1 \
    || { cat "$lib/install.log"; exit 1; }
rm -rf "$copy"
echo "R: $r"

# The runs under torture take longest, each on one core: they start first,
# the longest first, and the suite runs beside them. They go ahead whatever
# the suite finds, so that a fault is reported for every list size.
logs=$(mktemp -d)
run_shape() {
    local status=0
    timeout --kill-after=10 $((VELKORA_TORTURE_SECONDS + 120)) \
        "$r" --vanilla --no-echo -f tools/torture.R --args "$1" >"$logs/$1" 2>&1 || status=$?
    echo "$status" >"$logs/$1.status"
}
export -f run_shape
export r logs
printf '%s\n' 100 17 3 2 1 | xargs -P "$(nproc)" -I{} bash -c 'run_shape {}' &
shapes=$!

suite=0
if [ "${STRICT_SUITE:-true}" != false ]; then
    echo "== the test suite, but for its gctorture test"
    # That test takes minutes a list size under this R, and the runs beside
    # it make the same calls under torture on more list sizes.
    VELKORA_TESTS_SKIP=gctorture "$r" --vanilla --no-echo -f tools/run-tests.R || suite=$?
fi

echo "== every routine and wrapper under gctorture(TRUE)"
wait "$shapes"
failed=$suite
for n in 1 2 3 17 100; do
    status=$(cat "$logs/$n.status")
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
        echo "$n spectra: R did not stop when interrupted; killed"
    else
        cat "$logs/$n"
    fi
    [ "$status" = 0 ] || failed=1
done
rm -rf "$logs"
[ "$suite" = 0 ] || echo "the test suite failed under this R"
exit $((failed != 0))
