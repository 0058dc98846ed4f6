#!/usr/bin/env bash
# The zip for Windows users, which the windows preset builds: exactly the program, the
# players' README.txt and LICENSE.txt, both with Windows line ends, and the program in it works
# (the end-to-end driver finds the KorlFix.exe that stands beside it, under Wine).
# Takes: build/windows (the zip, named as cmake/release-names.txt says, and
# korl_windows_e2e_tests.exe) and its Wine prefix, build/wine-prefix. Makes: build/windows/unzipped.
set -euo pipefail
cd "$(dirname "$0")/.."
. cmake/release-names.txt  # the release files' names, a * for the version
unzipped=build/windows/unzipped
rm -rf "$unzipped" && mkdir -p "$unzipped"
(cd "$unzipped" && cmake -E tar xf ../$windows_zip)
# Its entries are those the release files' test names, and no other.
python3 tests/release/release_files_test.py cmake/version.cmake zip-order build/windows/$windows_zip
for text in README.txt LICENSE.txt; do
  if LC_ALL=C grep -qv $'\r$' "$unzipped/$text"; then
    echo "package: $text in the zip has lines without Windows line ends" >&2; exit 1
  fi
done
tools/check-no-build-paths.sh "$unzipped/README.txt" "package: README.txt sends Windows players to build paths"
cp build/windows/bin/korl_windows_e2e_tests.exe "$unzipped/"
tools/with-display.sh cmake/wine-run.sh "$PWD/build/wine-prefix" "$unzipped/korl_windows_e2e_tests.exe" \
  --gtest_filter='Repairs/RepairRunTest.*' --gtest_brief=1
cmake/wine-env.sh "$PWD/build/wine-prefix" wineserver -w || true
echo "package: the zip's KorlFix.exe repairs, and its texts have Windows line ends"
