#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the Linux build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh build window

jobs=$(nproc)
run_preset() {
  echo "== $1"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  tools/with-xvfb.sh ctest --preset "$1" -j "$jobs"
}

run_preset default
run_preset asan
