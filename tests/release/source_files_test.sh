#!/usr/bin/env bash
# tools/source-files.sh lists a tree's own files, both as a clone and as an unpacked source
# tarball, each lying inside another repository (as a tarball unpacked in a clone's build/ does),
# whose files and ignore rules are not the tree's.
# Usage: source_files_test.sh SOURCE_DIR WORK_DIR   (WORK_DIR is made anew and removed)
set -euo pipefail
source=$1
work=$2
rm -rf "$work"
trap 'rm -rf "$work"' EXIT

git() { command git -c user.name=Test -c user.email=test@example.org -c init.defaultBranch=main "$@"; }
failed=0
expect() { # WHAT EXPECTED... : the tree's listing (sorted, one a line) must be EXPECTED
  local what=$1 listed
  shift
  listed=$(cd "$tree" && tools/source-files.sh "${pathspec[@]}" | tr '\0' '\n' | sort)
  if [ "$listed" != "$(printf '%s\n' "$@")" ]; then
    echo "source-files: $what: listed [$(echo "$listed" | tr '\n' ' ')], not [$*]" >&2
    failed=1
  fi
}

# The enclosing repository ignores its build/, where the tree lies, and tracks a file of its own.
outer=$work/outer
tree=$outer/build/tree
mkdir -p "$tree/tools" "$tree/sub" "$tree/generated"
git init -q "$outer"
echo "/build/" >"$outer/.gitignore"
git -C "$outer" add .gitignore && git -C "$outer" commit -q -m outer
cp "$source/tools/source-files.sh" "$tree/tools/"
printf '*.o\n/generated/\n' >"$tree/.gitignore"
touch "$tree/main.cpp" "$tree/sub/part.h" "$tree/main.o" "$tree/generated/made.cpp"

pathspec=()
expect "an unpacked tarball" .gitignore main.cpp sub/part.h tools/source-files.sh
pathspec=('*.cpp')
expect "an unpacked tarball's *.cpp" main.cpp

# A clone: what it tracks and what it does not ignore, without a tracked file deleted since.
git init -q "$tree"
git -C "$tree" add -A && git -C "$tree" commit -q -m tree
rm "$tree/sub/part.h"
touch "$tree/new.cpp"
pathspec=()
expect "a clone" .gitignore main.cpp new.cpp tools/source-files.sh
pathspec=('*.cpp')
expect "a clone's *.cpp" main.cpp new.cpp

[ "$failed" = 0 ] && echo "source-files: each tree's own files, as a clone and as a tarball"
exit "$failed"
