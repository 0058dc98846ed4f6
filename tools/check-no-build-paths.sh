#!/usr/bin/env bash
# A players' README (the package's, the zip's, the portable korlfix's) sends no one to the
# project's build paths or scripts: fails with MESSAGE, after the lines that do.
# Takes: FILE. Makes: nothing.
# Usage: tools/check-no-build-paths.sh FILE MESSAGE
set -euo pipefail
if grep -n 'build/\|tools/\|\.sh\b' "$1"; then
  echo "$2" >&2
  exit 1
fi
