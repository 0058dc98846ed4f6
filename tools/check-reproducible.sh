#!/usr/bin/env bash
# Makes the release files a second time, as someone checking a release would: from a fresh
# repository of the checkout's files (committed or not, every file touched after the first
# builds) in another folder (build/repro), in another time zone and with umask 0077, after a
# Debian maintainer's build of the package in that very tree (dpkg-buildpackage -b). There
# tools/release.sh must not find the tree changed, must build from its source tarball and
# write every release file 0644, and fails unless KorlFix.exe, the zip, the .deb and the
# portable korlfix are byte-identical to the first builds' (build/windows, build/deb,
# build/bundle), as is the maintainer's .deb; for each that differs it shows the start of
# diffoscope's report.
# Takes: build/windows built, build/deb (tools/build-deb.sh) and build/bundle
# (tools/make-bundle.sh). Makes: build/repro.
#
# "$0 portable FIRST RELEASED" compares only the portable korlfix of the folder FIRST (the
# first build's) with that of the release in RELEASED, as below: the self-test
# (tools/check-reproducible-test.sh) feeds it folders of its own.
set -euo pipefail
. "$(dirname "$0")/../cmake/release-names.txt"  # the release files' names, a * for the version

differ=0
same() { # NAME FIRST SECOND
  if cmp -s "$2" "$3"; then
    echo "reproducible: $1 is byte-identical in both builds"
    return
  fi
  local report=$reports/$1.diffoscope.txt
  diffoscope --no-progress --text "$report" "$2" "$3" >/dev/null 2>&1 || true
  echo "reproducible: $1 differs between two builds of the same sources ($2, ${3#"$PWD"/});" \
    "diffoscope's report ($report) begins:" >&2
  head -n 60 "$report" >&2 2>/dev/null || true
  differ=1
}

# The portable korlfix: where the release's SHA256SUMS lists one, the first build made the
# same file, byte for byte; where it lists none, the first build made none either (a system
# over the portable korlfix's floor makes none, and tools/make-bundle.sh says so).
portable_same() { # FIRST RELEASED
  local listed made name=${portable_tarball//./\\.}  # the name as a pattern of sed's
  listed=$(sed -n "s/^[0-9a-f]\{64\} [ *]\(${name//\*/.*}\)\$/\1/p" "$2/$checksums")
  made=$(cd "$1" 2>/dev/null && find . -maxdepth 1 -name "$portable_tarball" -printf '%f\n' | sort)
  if [ -z "$listed" ] && [ -z "$made" ]; then
    echo "reproducible: no portable korlfix made here (tools/make-bundle.sh says why)"
  elif [ "$listed" != "$made" ]; then
    echo "reproducible: the release's $checksums lists the portable korlfix" \
      "${listed:-(none)}, and the first build made ${made:-none} in $1" >&2
    differ=1
  else
    same "$listed" "$1/$listed" "$2/$listed"
  fi
}

if [ "${1:-}" = portable ] && [ $# = 3 ]; then
  reports=$(dirname "$3")
  portable_same "$2" "$3"
  exit "$differ"
fi

cd "$(dirname "$0")/.."

for first in build/windows/bin/$windows_program build/windows/$windows_zip \
  build/deb/$debian_package; do
  [ -f "$first" ] ||
    { echo "reproducible: no $first: build the windows preset and run tools/check-deb.sh first" >&2; exit 1; }
done

again=$PWD/build/repro
tree=$again/korlfix-again
rm -rf "$again" && mkdir -p "$tree"

# The checkout's files as they are, committed or not, as the first builds had them.
tools/copy-checkout.sh --repository "$tree"
find "$tree" -path "$tree/.git" -prune -o -exec touch {} +

logged=$PWD/tools/logged.sh
in_tree() { # LOG COMMAND...
  local log=$again/$1
  shift
  (cd "$tree" && umask 077 && TZ=XST-14 "$logged" "$log" "reproducible: $* failed in $tree ($log)" "$@") ||
    exit 1
}
in_tree maintainer.log dpkg-buildpackage -b -us -uc -j"$(nproc)"
in_tree release.log tools/release.sh
released=$tree/build/release
(cd "$released" && sha256sum --quiet -c "$checksums")
for file in "$released"/*; do
  [ "$(stat -c %a "$file")" = 644 ] ||
    { echo "reproducible: release.sh wrote ${file#"$again"/} as $(stat -c %a "$file"), not 644" >&2; exit 1; }
done
echo "reproducible: release.sh after an in-tree Debian build, umask 0077: $(ls "$released" | wc -l) files, each 0644"

reports=$again
zip=$(basename build/windows/$windows_zip)
deb=$(basename build/deb/$debian_package)
same "$windows_program" "build/windows/bin/$windows_program" "$released/$windows_program"
same "$zip" "build/windows/$zip" "$released/$zip"
same "$deb" "build/deb/$deb" "$released/$deb"
same "in-tree-$deb" "build/deb/$deb" "$again/$deb"
portable_same build/bundle "$released"
exit "$differ"
