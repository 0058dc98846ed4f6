#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the Linux build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build under Wine, and the
# repair fuzzer for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh build window windows fuzz bench

echo "== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
echo "format: every source file as .clang-format has it"

jobs=$(nproc)
run_preset() {
  echo "== $1"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  tools/with-xvfb.sh ctest --preset "$1" -j "$jobs"
}

run_preset default

# The Debian package, unpacked into a scratch root, and the end-to-end test on what it installs.
echo "== package: deb"
(cd build/default && cpack -G DEB >/dev/null)
rm -rf build/default/installed
dpkg -x build/default/korlfix_*_amd64.deb build/default/installed
KORLFIX_PROGRAM="$PWD/build/default/installed/usr/bin/korlfix" \
  tools/with-xvfb.sh build/default/tests/qt/korl_qt_end_to_end_tests --gtest_brief=1

run_preset asan

# KorlFix.exe and its tests, cross-built and run under Wine in build/wine-prefix.
run_preset windows

# The zip for Windows users: exactly the program and the README, and the program in it works
# (the end-to-end driver finds the KorlFix.exe that stands beside it).
echo "== package: zip"
(cd build/windows && cpack -G ZIP >/dev/null)
unzipped=build/windows/unzipped
rm -rf "$unzipped" && mkdir -p "$unzipped"
(cd "$unzipped" && cmake -E tar xf ../KorlFix-*-windows.zip)
[ "$(ls "$unzipped" | tr '\n' ' ')" = "KorlFix.exe README.md " ] ||
  { echo "package: the zip should hold KorlFix.exe and README.md, not: $(ls "$unzipped")" >&2; exit 1; }
cp build/windows/bin/korl_windows_e2e_tests.exe "$unzipped/"
tools/with-xvfb.sh cmake/wine-run.sh "$PWD/build/wine-prefix" "$unzipped/korl_windows_e2e_tests.exe" \
  --gtest_filter='Repairs/RepairRunTest.*' --gtest_brief=1
WINEPREFIX="$PWD/build/wine-prefix" wineserver -w || true

# The benchmark is slow and noisy, so it is not a test; three rounds of it show that every
# probe and floor still works (it starts a display of its own).
echo "== bench smoke"
tools/bench.sh --smoke | tail -n 1

echo "== fuzz"
tools/fuzz.sh "${KORLFIX_FUZZ_SECONDS:-30}"
