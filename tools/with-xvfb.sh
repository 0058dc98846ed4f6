#!/usr/bin/env bash
# Runs a command against a private Xvfb display, then stops it.
# Usage: tools/with-xvfb.sh COMMAND [ARG...]
set -euo pipefail

# Xvfb picks a free display number itself and writes it to the pipe: no race with another
# run starting at the same time.
fifo=$(mktemp -u)
mkfifo -m 600 "$fifo"
Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r -t 10 display <"$fifo" || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
rm -f "$fifo"
DISPLAY=":$display" "$@"
