#!/usr/bin/env bash
# The portable korlfix's window, for tools/check-bundle.sh, on the display it is given
# (tools/with-display.sh).
# Takes: PROGRAM, BUNDLE, the demo saves in TMPDIR/saves. Makes: PICTURE.
# Usage: tools/bundle-window.sh PROGRAM PICTURE BUNDLE [ENVIRONMENT...]
set -euo pipefail

# On a display: starts PROGRAM in the demo saves in TMPDIR, takes a picture of its window
# and ends it; says which Qt objects it mapped from outside BUNDLE, one a line, or that it
# mapped no Qt core of BUNDLE's, or that it wrote into the save folder.
window_check() { # PROGRAM PICTURE BUNDLE [ENVIRONMENT...]
  local program=$1 picture=$2 own=$3 pid window maps before
  shift 3
  before=$(cd "$TMPDIR/saves" && find . -printf '%p %s %T@\n' | sort)
  (cd "$TMPDIR/saves" && exec env "$@" "$program") >/dev/null 2>&1 &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -1)
  sleep 1  # its first paint
  import -window "$window" "$picture"
  maps=$(grep -o '/[^ ]*$' "/proc/$pid/maps" | sort -u)
  grep -qx "$own/lib/libQt6Core.so.6" <<<"$maps" || echo "no Qt core of $own"
  grep -E 'Qt6|qt6|/plugins/' <<<"$maps" | grep -v "^$own/" || true
  kill "$pid"
  wait "$pid" || true
  [ "$(cd "$TMPDIR/saves" && find . -printf '%p %s %T@\n' | sort)" = "$before" ] ||
    echo "wrote into the save folder"
}
window_check "$@"
