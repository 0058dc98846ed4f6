#!/usr/bin/env bash
# Builds the release files a second time, as someone checking a release would: from a copy of
# the checkout in another folder (build/repro), every file of it touched after the first
# build, in another time zone and with another umask, with the same preset and the same
# Debian build. Fails unless KorlFix.exe, the zip and the .deb are byte-identical to the first
# builds' (build/windows, build/deb); for each that differs it shows the start of diffoscope's
# report.
# Needs build/windows built and tools/check-deb.sh run.
set -euo pipefail
cd "$(dirname "$0")/.."

for first in build/windows/bin/KorlFix.exe build/windows/KorlFix-*-windows.zip \
  build/deb/korlfix_*_amd64.deb; do
  [ -f "$first" ] ||
    { echo "reproducible: no $first: build the windows preset and run tools/check-deb.sh first" >&2; exit 1; }
done

again=$PWD/build/repro
tree=$again/korlfix-again
rm -rf "$again" && mkdir -p "$tree"

# The checkout's files as they are, committed or not, as the first builds had them.
tools/copy-checkout.sh "$tree"
find "$tree" -exec touch {} +
(umask 002 && TZ=XST-14 tools/build-release.sh "$tree")

differ=0
same() { # NAME FIRST SECOND
  if cmp -s "$2" "$3"; then
    echo "reproducible: $1 is byte-identical in both builds"
    return
  fi
  local report=$again/$1.diffoscope.txt
  diffoscope --no-progress --text "$report" "$2" "$3" >/dev/null 2>&1 || true
  echo "reproducible: $1 differs between two builds of the same sources ($2, ${3#"$PWD"/});" \
    "diffoscope's report ($report) begins:" >&2
  head -n 60 "$report" >&2
  differ=1
}
zip=$(basename build/windows/KorlFix-*-windows.zip)
deb=$(basename build/deb/korlfix_*_amd64.deb)
same KorlFix.exe build/windows/bin/KorlFix.exe "$tree/build/windows/bin/KorlFix.exe"
same "$zip" "build/windows/$zip" "$tree/build/windows/$zip"
same "$deb" "build/deb/$deb" "$again/$deb"
exit "$differ"
