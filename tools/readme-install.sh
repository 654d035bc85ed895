#!/usr/bin/env bash
# The README's install lines, run as written in a fresh clone, into a
# user library of their own: they must install this version, whatever it
# is, and the installed package must load.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$root" "$work/clone"
# the indented block under "From the sources", continuation lines joined
lines=$(awk '/^From the sources/ { on = 1; next }
             on && /^    / { sub(/^    /, ""); print; seen = 1; next }
             on && seen { exit }' "$root/README.md" | sed -e ':a' -e '/\\$/N; s/\\\n//; ta')
[ -n "$lines" ] || { echo "no install lines found in README.md"; exit 1; }
printf '%s\n' "$lines"
cd "$work/clone"
export R_LIBS_USER="$work/library"
bash -euo pipefail -c "$lines"
version=$(sed -n 's/^Version: *//p' DESCRIPTION)
Rscript -e "library(Velkora); stopifnot(packageVersion('Velkora') == '$version'); cat('installed', format(packageVersion('Velkora')), 'from the README\n')"
