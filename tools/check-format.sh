#!/usr/bin/env bash
# The format check: every C++ file of the tree (tools/source-files.sh) as the checked-in
# .clang-format has it, by the release's own clang-format (14 on Debian 12, 19 on Debian 13).
# Takes: the tree it is in (a checkout, or an unpacked source tarball). Makes: nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/source-files.sh '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
# The one form Debian 12's clang-format (14) and Debian 13's (19) are known to write apart: a
# zeroed C struct with its braces after the name (19 drops the space). Written "= {}", both
# leave it alone.
zeroed=$(tools/source-files.sh '*.cpp' '*.h' | xargs -0 grep -nE 'struct [a-z_]+ [A-Za-z_]+ ?\{\};' || true)
if [ -n "$zeroed" ]; then
  echo "$zeroed" >&2
  echo "format: write these as 'struct NAME Variable = {};', which clang-format 14 and 19 agree on" >&2
  exit 1
fi
echo "format: every source file as .clang-format has it"
