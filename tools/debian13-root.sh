#!/usr/bin/env bash
# A fresh Debian 13 (trixie) root, to try the project where a newcomer on Debian's current
# stable release would. The base is debootstrapped once (minbase, from the archive this
# machine's apt uses) into build/debian13/base and remade when that archive changes or after a
# week; each root is a clean copy of it. Commands run in a root as its root user, in a mount
# and PID namespace of their own whose root it is: /proc, /sys, /dev (its own pts and shm, and
# the loop devices), a tmpfs /tmp and apt's package cache (kept in build/debian13/archives) are
# mounted there only, so the kernel undoes every mount and ends every process left behind when
# the command ends, fails or is interrupted.
# Usage: tools/debian13-root.sh new ROOT            (ROOT emptied first)
#        tools/debian13-root.sh base                (only the base, made ahead of time)
#        tools/debian13-root.sh run ROOT COMMAND...
#        tools/debian13-root.sh archives APT_DIR CODENAME   (the archives a root would read)
# Where no root can be made here (not root, no debootstrap, no namespaces, the archive out of
# reach) it says so in one line and exits with 77.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=$here/../build/debian13
suite=trixie
cannot=77

cannot() { echo "debian13: no Debian 13 root here: $*" >&2; exit "$cannot"; }

# The Debian archives apt reads in APT_DIR (/etc/apt), one "URI SUITE COMPONENTS..." line
# each, for the suites of the release CODENAME (bookworm, bookworm-updates, bookworm-security),
# made the same suites of Debian 13; from both the one-line and the deb822 forms of sources.
archives() {  # APT_DIR CODENAME
  local dir=$1 codename=$2 file
  [ -n "$codename" ] || return 0
  {
    for file in "$dir/sources.list" "$dir"/sources.list.d/*.list; do
      [ ! -f "$file" ] ||
        sed -E 's/#.*//; s/\[[^]]*\]//' "$file" | awk '$1 == "deb" { $1 = ""; print }'
    done
    for file in "$dir"/sources.list.d/*.sources; do
      [ ! -f "$file" ] ||
        awk 'function flush() {
               if (types ~ /(^| )deb( |$)/ && enabled != "no")
                 for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uris[u], suites[s], components
               types = enabled = components = ""; nu = ns = 0
             }
             /^#/ { next }
             /^[ \t]*$/ { flush(); next }
             /^[ \t]/ { next }  # a field continued (an inline key): none of ours
             { i = index($0, ":"); key = tolower(substr($0, 1, i - 1)); value = substr($0, i + 1) }
             key == "types" { types = value }
             key == "enabled" { enabled = tolower(value); gsub(/[ \t]/, "", enabled) }
             key == "uris" { nu = split(value, uris) }
             key == "suites" { ns = split(value, suites) }
             key == "components" { components = value }
             END { flush() }' "$file"
    done
  } | awk -v codename="$codename" -v suite="$suite" \
    '{ $1 = $1 } $2 == codename || index($2, codename "-") == 1 { $2 = suite substr($2, length(codename) + 1); print }'
}

make_base() {
  local base=$cache/base sources mirror
  sources=$(archives /etc/apt "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")")
  mirror=$(echo "$sources" | awk -v suite="$suite" '$2 == suite { print $1; exit }')
  [ -n "$mirror" ] || cannot "this machine's apt reads no Debian archive"
  wget -q -T 20 -t 2 -O /dev/null "$mirror/dists/$suite/InRelease" ||
    cannot "the archive $mirror is out of reach"
  local stamp="$suite $mirror"
  # One maker of the base at a time: a root's copy waits for a base made ahead of time in
  # the background. The lock goes when this script ends, after the copy.
  mkdir -p "$cache"
  exec {lock}>"$cache/base.lock"
  flock "$lock"
  if [ -f "$base/.debian13-base" ] && [ "$(cat "$base/.debian13-base")" = "$stamp" ] &&
    [ -n "$(find "$base/.debian13-base" -mtime -7)" ]; then
    return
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
}

check_can() {
  [ "$(id -u)" -eq 0 ] || cannot "it needs root"
  command -v debootstrap >/dev/null || cannot "debootstrap is not installed (tools/install-deps.sh debian13)"
  command -v wget >/dev/null || cannot "wget is not installed"
  if ! unshare --mount --pid --fork true 2>/dev/null; then
    # In a plain chroot the namespaces may be made, but / is no mount point: its propagation
    # cannot be changed, and the root's pivot_root needs one.
    ! unshare --mount --pid --fork --propagation unchanged true 2>/dev/null ||
      cannot "/ is not a mount point (a plain chroot?): bind-mount the chroot onto itself (mount --bind DIR DIR) before entering it, or run this outside it"
    cannot "no mount and PID namespaces may be made here"
  fi
}

[ $# -ge 2 ] || [ "$*" = base ] ||
  { sed -n 's/^# Usage: /Usage: /p; s/^#        /       /p' "$0" >&2; exit 2; }
command=$1
root=${2:-}  # or, for archives, APT_DIR
shift "$(($# < 2 ? $# : 2))"
case "$command" in
  archives)
    [ $# -eq 1 ] || { echo "debian13: archives needs APT_DIR and CODENAME" >&2; exit 2; }
    archives "$root" "$1"
    ;;
  base)
    [ -z "$root" ] || { echo "debian13: base takes no arguments" >&2; exit 2; }
    check_can
    make_base
    ;;
  new)
    check_can
    make_base
    # Only a root made here is emptied, never a folder given by mistake.
    if [ -e "$root" ] && [ ! -f "$root/.debian13-base" ] && [ -n "$(ls -A "$root")" ]; then
      echo "debian13: $root is no root made by '$0 new' and not empty" >&2; exit 2
    fi
    rm -rf --one-file-system "$root"
    cp -a "$cache/base" "$root"
    # The roots share apt's package cache, whose lock apt takes without waiting: two roots'
    # runs side by side (the test command's steps) take turns at it instead of one failing.
    printf '#!/bin/sh\nexec flock /var/cache/apt/archives/.roots.lock /usr/bin/apt-get "$@"\n' \
      >"$root/usr/local/sbin/apt-get"
    chmod 0755 "$root/usr/local/sbin/apt-get"
    ;;
  run)
    check_can
    [ -f "$root/.debian13-base" ] || { echo "debian13: $root is no root made by '$0 new'" >&2; exit 2; }
    [ $# -gt 0 ] || { echo "debian13: run needs a command" >&2; exit 2; }
    # unshare waits through SIGINT and SIGTERM; killing it kills (--kill-child) the
    # namespace's first process, and with it every other process in the root and every mount.
    unshare --mount --pid --fork --kill-child --propagation private \
      "$0" inside "$(realpath "$root")" "$@" <&0 &
    namespace=$!
    trap 'kill -KILL "$namespace" 2>/dev/null' INT TERM HUP
    status=0
    wait "$namespace" || status=$?
    exit "$status"
    ;;
  inside)  # in the namespaces run makes
    # The root becomes the namespace's own root (pivot_root, not chroot), where the tests may
    # make namespaces of their own, which the kernel refuses to a chrooted process.
    mount --bind "$root" "$root"
    mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
    mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys"
    mount -t tmpfs -o nosuid,mode=0755 dev "$root/dev"
    for node in null zero full random urandom tty; do
      touch "$root/dev/$node"
      mount --bind "/dev/$node" "$root/dev/$node"
    done
    # The full-disk tests' loop devices: the control, and nodes for the devices it hands out,
    # which a devtmpfs would make as they come.
    touch "$root/dev/loop-control"
    mount --bind /dev/loop-control "$root/dev/loop-control"
    for number in $(seq 0 63); do mknod -m 0660 "$root/dev/loop$number" b 7 "$number"; done
    mkdir "$root/dev/pts" "$root/dev/shm"
    mount -t devpts -o newinstance,nosuid,noexec,gid=5,mode=0620,ptmxmode=0666 devpts "$root/dev/pts"
    ln -s pts/ptmx "$root/dev/ptmx"
    mount -t tmpfs -o nosuid,nodev,mode=1777 shm "$root/dev/shm"
    ln -s /proc/self/fd "$root/dev/fd"
    ln -s /proc/self/fd/0 "$root/dev/stdin"
    ln -s /proc/self/fd/1 "$root/dev/stdout"
    ln -s /proc/self/fd/2 "$root/dev/stderr"
    mount -t tmpfs -o nosuid,nodev,mode=1777 tmp "$root/tmp"
    mkdir -p "$cache/archives"
    mount --bind "$cache/archives" "$root/var/cache/apt/archives"
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
    cd "$root"
    pivot_root . .
    umount -l .  # this machine's tree, stacked on the root by pivot_root
    cd /
    # Not exec: the namespace's first process stays a shell, which reaps what is orphaned.
    status=0
    /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" || status=$?
    exit "$status"
    ;;
  *) echo "debian13: unknown command $command (new, base, run, archives)" >&2; exit 2 ;;
esac
