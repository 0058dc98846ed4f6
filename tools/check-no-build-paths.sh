#!/usr/bin/env bash
# A players' README (the package's, which Debian installs gzipped, the zip's, the portable
# korlfix's) sends no one to the project's build paths or scripts: fails with MESSAGE, after
# the lines that do, or where there is no FILE to read.
# Takes: FILE. Makes: nothing.
# Usage: tools/check-no-build-paths.sh FILE MESSAGE
set -euo pipefail
[ -f "$1" ] || { echo "$1: no such file; $2?" >&2; exit 1; }
if zgrep -n 'build/\|tools/\|\.sh\b' "$1"; then
  echo "$2" >&2
  exit 1
fi
