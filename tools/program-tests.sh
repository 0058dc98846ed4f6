#!/usr/bin/env bash
# The tests that start korlfix itself (ctest's label "program"), on the korlfix PROGRAM (the
# package's, installed or unpacked, or the portable one's), each test program of build/default
# as a run of its own; the end-to-end one on a display of its own.
# Takes: build/default built, PROGRAM. Makes: nothing.
# Usage: tools/program-tests.sh PROGRAM TEST...   (display, wayland, session_bus, desktop_end,
#        end_to_end: korl_qt_TEST_tests)
set -euo pipefail
export KORLFIX_PROGRAM=$1
shift
cd "$(dirname "$0")/.."
for test in "$@"; do
  run=(build/default/tests/platform/qt/korl_qt_"$test"_tests --gtest_brief=1)
  [ "$test" != end_to_end ] || run=(tools/with-display.sh "${run[@]}")
  "${run[@]}"
done
