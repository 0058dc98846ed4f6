#!/usr/bin/env bash
# Builds the release files from the source tree TREE, as anyone who rebuilds a release does:
# the Windows program and its zip with the windows preset (in TREE/build/windows), the
# Debian package with dpkg-buildpackage, which writes it beside TREE, and the portable korlfix
# of the package's program, also beside TREE. The logs go beside TREE too; on a failure the
# end of the log is shown.
# Usage: tools/build-release.sh TREE
set -euo pipefail
. "$(dirname "$0")/../cmake/release-names.txt"  # the release files' names, a * for the version
tree=$(realpath "$1")
beside=$(dirname "$tree")
jobs=$(nproc)

in_tree() { # LOG COMMAND...
  local log=$beside/$1
  shift
  (cd "$tree" && "$@") >"$log" 2>&1 ||
    { tail -40 "$log" >&2; echo "release: $* failed in $tree ($log)" >&2; exit 1; }
}
in_tree windows-configure.log cmake --preset windows
in_tree windows-build.log cmake --build --preset windows --target zip -j "$jobs"
in_tree deb-build.log dpkg-buildpackage -b -us -uc -j"$jobs"
# A system whose Qt is newer than the portable korlfix's floor makes none, and says so.
status=0
(cd "$tree" && python3 tools/linux_bundle.py release "$(echo "$beside"/$debian_package)" \
  "$beside") >"$beside/bundle.log" 2>&1 || status=$?
case $status in
  0) ;;
  77) cat "$beside/bundle.log" >&2 ;;
  *) tail -40 "$beside/bundle.log" >&2; echo "release: the portable korlfix failed ($beside/bundle.log)" >&2; exit 1 ;;
esac
