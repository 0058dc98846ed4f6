#!/usr/bin/env bash
# Runs COMMAND in the Debian 13 root ROOT (tools/debian13-root.sh) as its root user, in a mount
# and PID namespace of their own whose root it is (tools/debian13-enter.sh mounts it), so
# that the kernel undoes every mount and ends every process left behind when the command
# ends, fails or is interrupted. Where no root can be run here, says so in one line and exits
# with 77.
# Takes: ROOT. Makes: what COMMAND makes there; its exit status is COMMAND's.
# Usage: tools/debian13-run.sh ROOT COMMAND...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { echo "Usage: tools/debian13-run.sh ROOT COMMAND..." >&2; exit 2; }
root=$1
shift
"$here/debian13-can.sh"
[ -f "$root/.debian13-base" ] || { echo "debian13: $root is no root made by tools/debian13-root.sh" >&2; exit 2; }
# unshare waits through SIGINT and SIGTERM; killing it kills (--kill-child) the
# namespace's first process, and with it every other process in the root and every mount.
unshare --mount --pid --fork --kill-child --propagation private \
  "$here/debian13-enter.sh" "$(realpath "$root")" "$@" <&0 &
namespace=$!
trap 'kill -KILL "$namespace" 2>/dev/null' INT TERM HUP
status=0
wait "$namespace" || status=$?
exit "$status"
