#!/usr/bin/env bash
# Copies the checkout's files as they are, committed or not (what git tracks and what it does
# not ignore), into DEST, for a build that must not happen in the checkout itself.
# Usage: tools/copy-checkout.sh DEST
set -euo pipefail
dest=$(realpath "$1")
cd "$(dirname "$0")/.."
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xf - -C "$dest"
