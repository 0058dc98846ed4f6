#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, making the prefix on first use
# (cmake/wine-prefix.sh), and starts it again where Wine turned it away before it ran.
# Takes: PROGRAM. Makes: PREFIX, where it is missing.
# Usage: cmake/wine-run.sh [--dpi DPI] PREFIX [PROGRAM [ARG...]]   (without a program: only
#          makes it; --dpi: a prefix made now has its screen at DPI, not Wine's 96)
# A program may run in a Wine session (cmake/wine-session.sh), whose server and desktop it
# shares.
set -euo pipefail
make=("$(dirname "$0")/wine-prefix.sh")
if [ "$1" = --dpi ]; then
  make+=(--dpi "$2")
  shift 2
fi
prefix=$1
shift
"${make[@]}" "$prefix"
[ $# -gt 0 ] || exit 0

in_prefix() { "$(dirname "$0")/wine-env.sh" "$prefix" "$@"; }

# Wine's own background processes (the server, the desktop) inherit the program's output
# and outlive it by seconds; whoever reads that output (CTest) would wait for them. So the
# program writes to files, which are passed on once it has ended.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
# Debian's wineserver runs with -p0: it ends the moment its last process does, and a program
# whose start falls in that moment is turned away before it runs, with status 1 and either
# nothing written or only Wine's "wine client error: ... Connection reset by peer". Such a
# start is tried again, up to 3 times, and each try is told on the error output. Every
# program run here writes something once it runs (a test program names its tests), so a
# program that fails by itself fails every try.
turned_away() { [ "$status" -ne 0 ] && [ ! -s "$out" ] && ! grep -qv '^wine client error:' "$err"; }
for try in 1 2 3; do
  status=0
  in_prefix wine "$@" >"$out" 2>"$err" || status=$?
  turned_away || break
  echo "wine-run: Wine turned $1 away before it ran (status $status$(sed 's/^/; /' "$err" | tr -d '\n')), try $try of 3" >&2
  [ "$try" -eq 3 ] || sleep 1
done
cat "$out"
cat "$err" >&2
exit "$status"
