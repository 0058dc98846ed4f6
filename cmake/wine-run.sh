#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, making the prefix on first use.
# Usage: cmake/wine-run.sh PREFIX [PROGRAM [ARG...]]   (without a program: only makes it)
set -euo pipefail
prefix=$1
shift

export WINEPREFIX=$prefix
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installers, no menu entries, and a crash ends the program instead of
# waiting in the debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"

if [ ! -e "$prefix/.made" ]; then
  mkdir -p "$(dirname "$prefix")"
  # Several programs may start at once (parallel tests): one makes the prefix, the rest wait.
  (
    flock 9
    if [ ! -e "$prefix/.made" ]; then
      wineboot -i >/dev/null 2>&1
      # Windows in one virtual desktop of a fixed size: placement does not depend on the X
      # screen, and no X window manager is needed (without one, Wine waits for it in vain).
      desktop=$(mktemp --suffix=.reg)
      printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n"Desktop"="Default"\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n"Default"="1920x1080"\n' >"$desktop"
      wine regedit /S "$(winepath -w "$desktop")" >/dev/null 2>&1
      rm -f "$desktop"
      wineserver -w  # the registry is on disk once the server is gone
      touch "$prefix/.made"
    fi
  ) 9>"$prefix.lock"
fi
[ $# -gt 0 ] || exit 0

# Wine's own background processes (the server, the desktop) inherit the program's output
# and outlive it by seconds; whoever reads that output (CTest) would wait for them. So the
# program writes to files, which are passed on once it has ended.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
# Now and then on a busy machine Wine fails to start a program at all: it ends at once with
# nothing written. Every program run here writes something when it runs (a test program names
# its tests), so such an end is tried again, up to 3 times, and each try is told on the error
# output; a program that fails by itself fails every try.
for try in 1 2 3; do
  status=0
  wine "$@" >"$out" 2>"$err" || status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ]; then break; fi
  echo "wine-run: $1 ended with status $status before writing anything (try $try of 3)" >&2
  [ "$try" -eq 3 ] || sleep 1
done
cat "$out"
cat "$err" >&2
exit "$status"
