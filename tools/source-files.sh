#!/usr/bin/env bash
# Lists the source tree's files as they are, committed or not, NUL-separated and relative to
# its top: in a clone, what git tracks and what it does not ignore; in an unpacked source
# tarball, which has no repository, every file the tree's .gitignore does not ignore (read by
# git on a scratch repository of its own). PATHSPECs (as git reads them, '*.cpp') narrow it.
# Usage: tools/source-files.sh [PATHSPEC...]
set -euo pipefail
cd "$(dirname "$0")/.."

exists() { while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done; }

# A tarball unpacked inside another clone (as tools/release.sh does, in build/) is no clone.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  git ls-files -z --cached --others --exclude-standard -- "$@" | exists
else
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  git init -q --bare "$scratch"
  git --git-dir="$scratch" --work-tree=. ls-files -z --others --exclude-standard -- "$@" | exists
fi
