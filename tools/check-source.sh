#!/usr/bin/env bash
# Builds the source as another distribution's packager would, with plain CMake, from the
# source tarball of the tree unpacked in build/source: once without debian/ (a Fedora, Arch or
# Flatpak build brings packaging of its own), korlfix and the tests of what the release files
# say of the release; once with a Debian revision and an epoch in debian/changelog's newest
# entry (as a distribution's package of it has), without CMakePresets.json, from a read-only
# tree into a build folder elsewhere, everything and its tests; then an entry of another
# upstream version must fail the changelog's test. (The release's own tarball is built by
# tools/release.sh, which tools/check-reproducible.sh runs.)
# Takes: build/source's tarball (tools/tree-tarball.sh). Makes: build/source's
# no-debian, revision and revision.build, and a log of each build.
set -euo pipefail
cd "$(dirname "$0")/.."

source=$PWD/build/source
version=$(cmake -P cmake/version.cmake)
tarball=$(echo "$source"/*.tar.gz)  # named by tools/tree-tarball.sh alone
[ -f "$tarball" ] || { echo "source: no tarball in build/source: run tools/tree-tarball.sh first" >&2; exit 1; }
for tree in no-debian revision; do
  [ ! -d "$source/$tree" ] || chmod -R u+w "$source/$tree"  # a read-only tree of a run that was stopped
  rm -rf "${source:?}/$tree" "$source/$tree.build" && mkdir -p "$source/$tree"
  tar -xzf "$tarball" -C "$source/$tree" --strip-components=1
done
rm -r "$source/no-debian/debian"

packaged() { # VERSION: debian/changelog of the revision tree with a newest entry of VERSION
  { printf 'korlfix (%s) unstable; urgency=medium\n\n  * Packaged.\n\n' "$1"
    printf ' -- A Packager <packager@example.org>  Mon, 21 Dec 2026 09:00:00 +0000\n\n'
    cat debian/changelog; } >"$source/revision/debian/changelog"
}
packaged "1:$version-1"

# The small build on half the processors, the read-only one, which builds everything, on all.
jobs=$((($(nproc) + 1) / 2))
logged() { # NAME FUNCTION: runs FUNCTION logged in $source/NAME.log, its end shown on a failure
  tools/logged.sh "$source/$1.log" "source: the build $1 failed ($source/$1.log)" bash -c "$2"
}

# The tree without debian/: korlfix and the tests of what the release files say of the release.
build_no_debian() {
  local tree=$source/no-debian
  cmake -S "$tree" -B "$tree/build/packager" -DKORLFIX_BENCH=OFF &&
    cmake --build "$tree/build/packager" --target korlfix -j "$jobs" &&
    ctest --test-dir "$tree/build/packager" -R '^ReleaseDates$' --no-tests=error --output-on-failure
}

# The tree with a revision, without CMakePresets.json, read-only and built elsewhere with plain
# CMake's defaults: everything, and every test but korlfix's end-to-end ones (which the test
# command runs on the package's korlfix), on a display of their own; nothing of the build or
# of its tests may write in the source tree. Root writes whatever a file's modes say, so for
# root the tree is a read-only bind mount, in a mount namespace of its own that goes with the
# build; for anyone else the tree's write bits are cleared meanwhile.
build_revision_read_only() {
  local tree=$source/revision build=$source/revision.build
  # shellcheck disable=SC2016  # expanded by the inner shell, from its arguments
  local steps='cmake -S "$1" -B "$2" && cmake --build "$2" -j "$3" &&
    tools/with-display.sh ctest --test-dir "$2" -LE program -j "$3" --no-tests=error --output-on-failure'
  if [ "$(id -u)" != 0 ]; then
    chmod -R a-w "$tree"
    local status=0
    bash -c "$steps" - "$tree" "$build" "$(nproc)" || status=$?
    chmod -R u+w "$tree"
    return "$status"
  elif unshare --mount true 2>/dev/null; then
    unshare --mount --propagation private \
      bash -c "mount --bind \"\$1\" \"\$1\" && mount -o remount,bind,ro \"\$1\" && $steps" - \
      "$tree" "$build" "$(nproc)"
  else
    echo "source: no mount namespace can be had here, so the tree is built writable"
    bash -c "$steps" - "$tree" "$build" "$(nproc)"
  fi
}
rm "$source/revision/CMakePresets.json"
export source jobs
export -f build_no_debian build_revision_read_only
logged no-debian build_no_debian &
without=$!
logged revision build_revision_read_only &
revision=$!
failed=0
wait "$without" || failed=1
wait "$revision" || failed=1
[ "$failed" = 0 ] || exit 1
echo "source: built no-debian ($(grep -c 'Passed' "$source/no-debian.log") test of the release files passed)"
grep -h '^source: no mount namespace' "$source/revision.log" || true
echo "source: built revision from a read-only tree elsewhere, all of it ($(grep -o 'out of [0-9]*' \
  "$source/revision.log" | tail -1 | cut -d' ' -f3) tests passed)"

packaged "9.9.9-1"
if ctest --test-dir "$source/revision.build" -R '^DebianChangelogVersion$' --output-on-failure \
  >"$source/other.log" 2>&1 || ! grep -q "upstream version is not the release's" "$source/other.log"; then
  cat "$source/other.log" >&2
  echo "source: a changelog entry of 9.9.9-1 does not fail the changelog's test for $version" >&2
  exit 1
fi
echo "source: a changelog entry of another upstream version fails its test"
