#!/usr/bin/env bash
# Builds the current R release into DIR (default .r-release), installs into
# its own library from CRAN what the package's checks need, and prints the
# path of its R. The source is Debian's: the newest r-base whose upstream
# tarball the archive serves, from the unstable suite or, failing that, the
# stable one. An existing build in DIR is reused, and so are the packages
# it has.
#   tools/release-r.sh [DIR] [CRAN mirror]
#
# This one R serves two checks. It is built with the strict write barrier,
# under which R checks at every write into an object and at every
# collection that nothing it reaches has been freed, so an object a routine
# forgot to protect fails at once instead of sometimes (strict-barrier.sh).
# The barrier changes no result, so the same R also runs R CMD check
# --as-cran on the release users have (release-check.sh); it is built with
# cairo, which the vignette's figures need.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$(realpath -m "${1:-.r-release}")
# the CRAN that this machine's R is set to use; an R built from source has
# no such setting of its own
cran=${2:-$(Rscript "$here/cran-repos.R")} || exit 1
r="$dir/build/bin/R"
log="$dir/build.log"
apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }

# Everything the package suggests, at CRAN's current versions, as CRAN's
# own check has them, and what R CMD check itself uses (codetools).
packages=$(sed -n '/^Suggests:/,/^[A-Z]/p' "$here/../DESCRIPTION" | sed '1s/^Suggests://;$d' \
    | tr ',' '\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep -vx 'methods' | grep . | tr '\n' ' ')
packages="$packages codetools"
install_packages() {
    # only this R's own library, whatever the caller's R has set
    env -u R_LIBS -u R_LIBS_USER R_LIBS_SITE= "$dir/build/bin/Rscript" \
        "$here/cran-packages.R" "$dir/build/library" "$cran" $packages >>"$log" 2>&1
    env -u R_LIBS -u R_LIBS_USER R_LIBS_SITE= "$dir/build/bin/Rscript" -e "
        missing <- setdiff(strsplit('$packages', '[[:space:]]+')[[1]], rownames(installed.packages()))
        if (length(missing)) stop('not installed: ', paste(missing, collapse = ', '))" >&2 \
        || { tail -n 40 "$log" >&2; exit 1; }
}

if [ -x "$r" ] && [ -f "$dir/build/.built" ]; then
    install_packages
    echo "$r"
    exit 0
fi
mkdir -p "$dir"
: >"$log"

if ! ls "$dir"/R-*/configure >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ]; then
        # Source indexes of the unstable and stable suites from the machine's
        # own mirror, beside its binaries; only sources, so nothing the
        # machine installs changes
        src=/etc/apt/sources.list.d/velkora-release-src.sources
        if [ ! -f "$src" ]; then
            uris=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
            [ -n "$uris" ] || { echo "apt has no Debian source in /etc/apt/sources.list.d/debian.sources" \
                "to take the R sources from" >&2; exit 1; }
            printf '%s\n' "Types: deb-src" "URIs: $uris" \
                "Suites: unstable stable" "Components: main" \
                "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" >"$src"
            apt_get update -qq >>"$log" 2>&1
        fi
        # what configure below needs; Debian's full build-dep list also
        # pulls in TeX, Java, Tcl/Tk and X11, which this build switches off
        # (and the packages below: fs wants libuv, XML libxml2)
        DEBIAN_FRONTEND=noninteractive apt_get install -y -qq --no-install-recommends \
            gfortran libpcre2-dev liblzma-dev libbz2-dev zlib1g-dev \
            libcurl4-openssl-dev libcairo2-dev xz-utils libuv1-dev libxml2-dev >>"$log" 2>&1
    fi
    # Newest first. A version can be listed while its files are gone from
    # the pool, or only its upstream tarball is left: that tarball, checked
    # by apt against the signed index, is all a build needs.
    mkdir -p "$dir/src"
    tarball=
    listed=$(apt-cache showsrc r-base 2>/dev/null | sed -n 's/^Version: *//p' | sort -Vru)
    [ -n "$listed" ] || { echo "no source of r-base is listed; is deb-src set up?" >&2; exit 1; }
    newest=$(head -n 1 <<<"$listed")
    for version in $listed; do
        upstream=${version#*:}
        upstream=${upstream%-*}
        (cd "$dir/src" && apt_get source --download-only -qq "r-base=$version") >>"$log" 2>&1 || true
        tarball=$(ls "$dir/src/r-base_$upstream".orig.tar.* 2>/dev/null | head -n 1) || true
        [ -n "$tarball" ] && break
        echo "r-base $version is listed, but its source is not served; trying an older one" >&2
    done
    [ -n "$tarball" ] || { echo "no listed r-base has its source served" >&2; exit 1; }
    [ "$version" = "$newest" ] || echo "building R $upstream, not the newest listed ($newest)" >&2
    tar -xf "$tarball" -C "$dir"
fi
srcdir=$(ls -d "$dir"/R-*/ | sort -V | tail -n 1)
# R 4.6.1's serialize.c uses a mask that its headers define only for builds
# without the strict barrier; give it the headers' own definition
mask=$(grep -m 1 '^#define GROWABLE_MASK' "$srcdir/src/include/Defn.h" || true)
if [ -n "$mask" ] && grep -q GROWABLE_MASK "$srcdir/src/main/serialize.c" \
    && ! grep -q '^#ifndef GROWABLE_MASK' "$srcdir/src/main/serialize.c"; then
    sed -i "/^#include <Defn.h>/a #ifndef GROWABLE_MASK\\n$mask\\n#endif" "$srcdir/src/main/serialize.c"
fi

rm -rf "$dir/build"
mkdir -p "$dir/build"
cd "$dir/build"
{
    "$srcdir/configure" --enable-strict-barrier --without-recommended-packages \
        --with-x=no --with-tcltk=no --with-cairo --without-libtiff \
        --without-jpeglib --disable-java --with-readline=no --enable-memory-profiling=no \
        CFLAGS="-g -O2" CXXFLAGS="-g -O2" FFLAGS="-g -O2"
    make -j"$(nproc)"
} >>"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "building R failed; see $log" >&2; exit 1; }
"$r" --vanilla --no-echo -e 'stopifnot(capabilities("cairo"))' >>"$log" 2>&1 \
    || { echo "R was built without cairo; see $log" >&2; exit 1; }
touch .built
install_packages
echo "$r"
