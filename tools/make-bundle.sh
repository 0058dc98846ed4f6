#!/usr/bin/env bash
# The portable korlfix of the Debian package's program, made as a release makes it
# (tools/linux_bundle.py release): its .tar.xz, which tools/check-bundle.sh tries and
# tools/check-reproducible.sh compares with the release's. A system whose own Qt is over the
# portable korlfix's floor makes none: it says why in one line, and in build/bundle/none-made,
# and exits with 77.
# Takes: build/deb's package (tools/build-deb.sh). Makes: build/bundle (the .tar.xz).
set -euo pipefail
cd "$(dirname "$0")/.."
. cmake/release-names.txt  # the release files' names, a * for the version
tools/install-deps.sh package

out=$PWD/build/bundle
rm -rf "$out" && mkdir -p "$out/tmp"
status=0
TMPDIR=$out/tmp python3 tools/linux_bundle.py release build/deb/$debian_package "$out" \
  2>"$out/tmp/said" || status=$?
cat "$out/tmp/said" >&2
[ "$status" != 77 ] || tail -1 "$out/tmp/said" >"$out/none-made"
[ "$status" = 0 ] || { rm -rf "$out/tmp"; exit "$status"; }
rm -rf "$out/tmp"
# Only the .tar.xz stays: the folder it was packed of is not what a player unpacks.
tarball=$(echo "$out"/$portable_tarball)
rm -rf "${tarball%.tar.xz}"
echo "bundle: $(basename "$tarball"), $(du -m "$tarball" | cut -f1) MB"
