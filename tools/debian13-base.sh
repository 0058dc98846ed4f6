#!/usr/bin/env bash
# The base of the Debian 13 (trixie) roots (tools/debian13-root.sh copies it): debootstrapped
# (minbase) from the archive this machine's apt uses (tools/debian13-archives.sh), and made
# anew only when that archive changed or after a week. One maker at a time: a second waits
# for the first and then finds the base made; a root's copy waits for a base being made.
# Where no root can be made here, says so in one line and exits with 77.
# Takes: this machine's /etc/apt, and the archive. Makes: build/debian13/base (its stamp
# .debian13-base) and build/debian13/archives (the packages fetched, kept for the next base).
# Usage: tools/debian13-base.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 0 ] || { echo "Usage: tools/debian13-base.sh   (no arguments)" >&2; exit 2; }
"$here/debian13-can.sh"
cache=$here/../build/debian13
base=$cache/base
suite=trixie

cannot() { echo "debian13: no Debian 13 root here: $*" >&2; exit 77; }

sources=$("$here/debian13-archives.sh" /etc/apt "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")")
mirror=$(echo "$sources" | awk -v suite="$suite" '$2 == suite { print $1; exit }')
[ -n "$mirror" ] || cannot "this machine's apt reads no Debian archive"
wget -q -T 20 -t 2 -O /dev/null "$mirror/dists/$suite/InRelease" ||
  cannot "the archive $mirror is out of reach"
stamp="$suite $mirror"
# The lock goes when this script ends; a root's copy holds it shared meanwhile.
mkdir -p "$cache"
exec {lock}>"$cache/base.lock"
flock "$lock"
if [ -f "$base/.debian13-base" ] && [ "$(cat "$base/.debian13-base")" = "$stamp" ] &&
  [ -n "$(find "$base/.debian13-base" -mtime -7)" ]; then
  echo "debian13: the base in build/debian13/base is this week's, from $mirror"
  exit 0
fi
echo "debian13: debootstrapping Debian 13 ($suite, minbase) from $mirror into build/debian13/base"
rm -rf --one-file-system "$base" "$base.new"
mkdir -p "$cache/archives"
# debootstrap keeps the packages it fetched beside apt's own cache, for the next base. In a
# mount namespace of its own, the /proc it mounts in the base goes even if it is killed.
unshare --mount --propagation private debootstrap --variant=minbase \
  --cache-dir="$(realpath "$cache/archives")" "$suite" "$base.new" "$mirror" \
  >"$cache/debootstrap.log" 2>&1 ||
  { tail -20 "$cache/debootstrap.log" >&2; echo "debian13: debootstrap failed ($cache/debootstrap.log)" >&2; exit 1; }
echo "$sources" | awk '{ print "deb", $0 }' >"$base.new/etc/apt/sources.list"
# A root lives for one run: dpkg need not sync every file it unpacks.
echo force-unsafe-io >"$base.new/etc/dpkg/dpkg.cfg.d/unsafe-io"
echo "$stamp" >"$base.new/.debian13-base"
mv "$base.new" "$base"
echo "debian13: the base made in build/debian13/base"
