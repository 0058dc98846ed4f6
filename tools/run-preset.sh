#!/usr/bin/env bash
# The step of a CMake preset: configures and builds it with every core, then runs its tests
# on a display of their own (tools/with-display.sh), and prints each test skipped with what it
# said of why, one line each after ctest's own summary.
# Takes: the checkout, and build/windows/bin/KorlFix.exe where the windows preset made one,
# which the Linux builds' tests drive under Wine (without it they are left out).
# Makes: build/PRESET.
# Usage: tools/run-preset.sh PRESET [CTEST_ARGUMENT...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
configure=()
[ "$preset" = windows ] || [ ! -f build/windows/bin/KorlFix.exe ] ||
  configure=(-DKORLFIX_WINDOWS_PROGRAM="$PWD/build/windows/bin/KorlFix.exe")
jobs=$(nproc)
cmake --preset "$preset" "${configure[@]}" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
status=0 report=$PWD/build/$preset/ctest-report.xml
tools/with-display.sh ctest --preset "$@" -j "$jobs" --output-junit "$report" |
  tee "build/$preset/ctest.log" || status=$?
[ ! -f "$report" ] || tools/skipped-tests.py "$report"
# The step's last line: ctest's count.
echo "$preset: $(grep -E '^[0-9]+% tests passed' "build/$preset/ctest.log" || echo 'ctest gave no count')"
exit "$status"
