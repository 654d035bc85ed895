#!/usr/bin/env bash
# Builds R with the strict write barrier into DIR (default .r-strict), from
# Debian's source package of the R this machine runs, and prints the path of
# its R. Under the strict barrier R checks, at every write into an object
# and at every collection, that nothing it reaches has been freed, so an
# object a routine forgot to protect fails at once instead of sometimes.
# An existing build in DIR is reused.
set -euo pipefail
dir=$(realpath -m "${1:-.r-strict}")
r="$dir/build/bin/R"
if [ -x "$r" ] && [ -f "$dir/build/.built" ]; then
    echo "$r"
    exit 0
fi
mkdir -p "$dir"
log="$dir/build.log"
: >"$log"

# The source, its patches applied, come from the same suites as the
# binaries: add their deb-src twin once.
if ! ls "$dir"/r-base-*/configure >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ]; then
        src=/etc/apt/sources.list.d/velkora-deb-src.sources
        if [ ! -f "$src" ]; then
            sed -n '/^Types:/,$p' /etc/apt/sources.list.d/debian.sources \
                | sed 's/^Types: deb$/Types: deb-src/' >"$src"
            apt-get update -qq >>"$log" 2>&1
        fi
        # what configure below needs; Debian's full build-dep list also
        # pulls in TeX, Java, Tcl/Tk and X11, which this build switches off
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            dpkg-dev gfortran libpcre2-dev liblzma-dev libbz2-dev \
            zlib1g-dev libcurl4-openssl-dev >>"$log" 2>&1
    fi
    version=$(dpkg-query -W -f='${Version}' r-base-core)
    (cd "$dir" && apt-get source -qq "r-base=$version") >>"$log" 2>&1 \
        || { tail -n 20 "$log" >&2; echo "cannot fetch the source of r-base $version" >&2; exit 1; }
fi
srcdir=$(ls -d "$dir"/r-base-*/ | head -n 1)

rm -rf "$dir/build"
mkdir -p "$dir/build"
cd "$dir/build"
{
    "$srcdir/configure" --enable-strict-barrier --without-recommended-packages \
        --with-x=no --with-tcltk=no --without-cairo --without-libtiff \
        --without-jpeglib --disable-java --with-readline=no --enable-memory-profiling=no \
        CFLAGS="-g -O2" CXXFLAGS="-g -O2" FFLAGS="-g -O2"
    make -j"$(nproc)"
} >>"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "building R failed; see $log" >&2; exit 1; }
touch .built
echo "$r"
