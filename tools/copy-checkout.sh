#!/usr/bin/env bash
# Copies the source tree's files as they are, committed or not (tools/source-files.sh: from
# git in a clone, from the tree in an unpacked tarball), into DEST, for a build that must not
# happen in the tree itself.
# Usage: tools/copy-checkout.sh DEST
set -euo pipefail
dest=$(realpath "$1")
cd "$(dirname "$0")/.."
tools/source-files.sh | tar --null -T - -cf - | tar -xf - -C "$dest"
