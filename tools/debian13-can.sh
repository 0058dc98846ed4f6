#!/usr/bin/env bash
# Whether a Debian 13 root (tools/debian13-root.sh) can be made and run here: root, debootstrap
# and wget, and mount and PID namespaces. Where not, says why in one line and exits with 77.
# Takes: nothing. Makes: nothing.
set -euo pipefail

cannot() { echo "debian13: no Debian 13 root here: $*" >&2; exit 77; }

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
