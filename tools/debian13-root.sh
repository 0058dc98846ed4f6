#!/usr/bin/env bash
# A fresh Debian 13 (trixie) root in ROOT, to try the project where a newcomer on Debian's
# current stable release would: a clean copy of the base (tools/debian13-base.sh, made or
# renewed first where it is due; the copy waits for a base being made). Commands run in it with
# tools/debian13-run.sh. Only a root made here is emptied first, never a folder given by
# mistake. Where no root can be made here, says so in one line and exits with 77.
# Takes: the base. Makes: ROOT.
# Usage: tools/debian13-root.sh ROOT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { echo "Usage: tools/debian13-root.sh ROOT" >&2; exit 2; }
root=$1
cache=$here/../build/debian13
"$here/debian13-base.sh"

# Held shared until the copy is made, so that no maker of the base starts over meanwhile.
exec {lock}>"$cache/base.lock"
flock -s "$lock"
[ -f "$cache/base/.debian13-base" ] || { echo "debian13: no base in $cache/base" >&2; exit 1; }
if [ -e "$root" ] && [ ! -f "$root/.debian13-base" ] && [ -n "$(ls -A "$root")" ]; then
  echo "debian13: $root is no root made by $0 and not empty" >&2; exit 2
fi
rm -rf --one-file-system "$root"
cp -a "$cache/base" "$root"
# The roots share apt's package cache, whose lock apt takes without waiting: two roots'
# runs side by side (the test command's steps) take turns at it instead of one failing.
printf '#!/bin/sh\nexec flock /var/cache/apt/archives/.roots.lock /usr/bin/apt-get "$@"\n' \
  >"$root/usr/local/sbin/apt-get"
chmod 0755 "$root/usr/local/sbin/apt-get"
