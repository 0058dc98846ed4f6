#!/usr/bin/env bash
# In the namespaces tools/debian13-run.sh makes: mounts ROOT's /proc, /sys, /dev (its own pts
# and shm, and the loop devices), a tmpfs /tmp and apt's package cache (build/debian13/archives),
# makes ROOT the namespace's own root (pivot_root, not chroot: there the tests may make
# namespaces of their own, which the kernel refuses to a chrooted process) and runs COMMAND.
# Takes: ROOT (an absolute path). Makes: the mounts, which go with the namespace.
# Usage: (by tools/debian13-run.sh) tools/debian13-enter.sh ROOT COMMAND...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=$here/../build/debian13
root=$1
shift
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
