#!/usr/bin/env bash
# Copies the source tree's files as they are, committed or not (tools/source-files.sh: from
# git in a clone, from the tree in an unpacked tarball), into DEST, for a build that must not
# happen in the tree itself. With --repository, DEST becomes a repository of its own whose one
# commit holds them, as a clone of the tree would be.
# Usage: tools/copy-checkout.sh [--repository] DEST
set -euo pipefail
repository=no
[ "$1" != --repository ] || { repository=yes; shift; }
dest=$(realpath "$1")
cd "$(dirname "$0")/.."
tools/source-files.sh | tar --null -T - -cf - | tar -xf - -C "$dest"
if [ "$repository" = yes ]; then
  git -C "$dest" init -q
  git -C "$dest" add -A
  git -C "$dest" -c user.name=Checker -c user.email=checker@example.org commit -q -m "The checkout's files"
fi
