#!/usr/bin/env bash
# The test command: installs what is missing, then runs the steps of tools/steps.txt (the
# format check, the Windows build under Wine, the Linux build, as a normal user, the package,
# the portable korlfix, the source as other distributions build it, the sanitizers, the zip,
# the release files built again to the same bytes, the benchmark's smoke run, the fuzzer and
# Debian 13), side by side where they do not depend on each other (tools/run-steps.py).
# Usage: tools/test.sh [STEP...]     (every step, or those given and the steps they need)
#        tools/test.sh --from STEP   (that step and every one after it in the table)
# Takes: the checkout. Makes: build/ (each step's output in build/test-logs/STEP.log).
set -euo pipefail
cd "$(dirname "$0")/.."

# The names first (the table alone, before anything is installed), so that a typo costs nothing.
names=" $(sed -n 's/^\([a-z0-9]\+\) .*/\1/p' tools/steps.txt | tr '\n' ' ')"
if [ "${1:-}" = --from ]; then
  [ $# -eq 2 ] && [[ $names == *" $2 "* ]] ||
    { echo "test: --from takes one step (steps:$names)" >&2; exit 2; }
else
  for step in "$@"; do
    [[ $names == *" $step "* ]] || { echo "test: no step $step (steps:$names)" >&2; exit 2; }
  done
fi

# One install of everything: the builds, the window tests, the Windows build, the fuzzer, the
# benchmark's smoke run, the icon's tools and Qt's translations, and the Debian build with
# the checks of what the packages carry.
tools/install-deps.sh build window german windows fuzz bench desktop package debian13

# What the tests make for a while (working folders, Wine's server folder, xvfb-run's
# authority file) stays in the build tree and goes at the end.
export TMPDIR=$PWD/build/tmp
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
status=0
python3 tools/run-steps.py "$@" || status=$?
[ "$status" -ne 0 ] || rm -rf "$TMPDIR"
exit "$status"
