#!/usr/bin/env bash
# Builds the source as another distribution's packager would, with plain CMake from a copy of
# the tree's files (as they are, committed or not) in build/source: once without debian/ (a
# Fedora, Arch or Flatpak build brings packaging of its own), once with a Debian revision and
# an epoch in debian/changelog's newest entry (as a distribution's package of it has). Each
# builds korlfix and passes the tests of what the release files say of the release; then an
# entry of another upstream version must fail the changelog's test. (The unpacked source
# tarball itself is built by tools/release.sh, which tools/check-reproducible.sh runs.)
set -euo pipefail
cd "$(dirname "$0")/.."

source=$PWD/build/source
rm -rf "$source" && mkdir -p "$source/no-debian" "$source/revision"
tools/copy-checkout.sh "$source/no-debian"
tools/copy-checkout.sh "$source/revision"
rm -r "$source/no-debian/debian"

version=$(cmake -P cmake/version.cmake)
packaged() { # VERSION: debian/changelog of the revision tree with a newest entry of VERSION
  { printf 'korlfix (%s) unstable; urgency=medium\n\n  * Packaged.\n\n' "$1"
    printf ' -- A Packager <packager@example.org>  Mon, 21 Dec 2026 09:00:00 +0000\n\n'
    cat debian/changelog; } >"$source/revision/debian/changelog"
}
packaged "1:$version-1"

jobs=$((($(nproc) + 1) / 2))
build() { # TREE: configure, build korlfix and run the release files' tests, logged beside it
  local tree=$source/$1 log=$source/$1.log
  { cmake -S "$tree" -B "$tree/obj" -DKORLFIX_BENCH=OFF &&
    cmake --build "$tree/obj" --target korlfix -j "$jobs" &&
    ctest --test-dir "$tree/obj" -R '^(ReleaseDates|DebianChangelogVersion)$' \
      --no-tests=error --output-on-failure; } >"$log" 2>&1 ||
    { tail -40 "$log" >&2; echo "source: the build $1 failed ($log)" >&2; return 1; }
  echo "source: built $1 ($(grep -c 'Passed' "$log") tests of the release files passed)"
}
build no-debian &
without=$!
build revision &
revision=$!
failed=0
wait "$without" || failed=1
wait "$revision" || failed=1
[ "$failed" = 0 ] || exit 1

packaged "9.9.9-1"
if ctest --test-dir "$source/revision/obj" -R '^DebianChangelogVersion$' --output-on-failure \
  >"$source/other.log" 2>&1 || ! grep -q "upstream version is not the release's" "$source/other.log"; then
  cat "$source/other.log" >&2
  echo "source: a changelog entry of 9.9.9-1 does not fail the changelog's test for $version" >&2
  exit 1
fi
echo "source: a changelog entry of another upstream version fails its test"
