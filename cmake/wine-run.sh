#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, making the prefix on first use.
# Usage: cmake/wine-run.sh [--dpi DPI] PREFIX [PROGRAM [ARG...]]   (without a program: only
#          makes it; --dpi: a prefix made now has its screen at DPI, not Wine's 96)
#        cmake/wine-run.sh PREFIX --start-session KEEPER [ARG...]
#        cmake/wine-run.sh PREFIX --end-session
# A session is Wine's server, system processes and desktop kept up by KEEPER, an idle program
# (tools/wine_session.cpp) that writes "ready" once it runs; the programs run meanwhile share
# them. --start-session returns once the keeper is ready; --end-session ends them all.
set -euo pipefail
dpi=
if [ "$1" = --dpi ]; then
  dpi=$2
  shift 2
fi
prefix=$1
shift

# Each Wine command in the prefix's environment; this script's own files stay in TMPDIR.
wine_env=$(dirname "$0")/wine-env.sh
in_prefix() { "$wine_env" "$prefix" "$@"; }

if [ ! -e "$prefix/.made" ]; then
  mkdir -p "$(dirname "$prefix")"
  # Several programs may start at once (parallel tests): one makes the prefix, the rest wait.
  (
    flock 9
    if [ ! -e "$prefix/.made" ]; then
      in_prefix wineboot -i >/dev/null 2>&1
      # Windows in one virtual desktop of a fixed size: placement does not depend on the X
      # screen, and no X window manager is needed (without one, Wine waits for it in vain).
      desktop=$(mktemp --suffix=.reg)
      printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n"Desktop"="Default"\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n"Default"="1920x1080"\n' >"$desktop"
      # The user's setting, which Wine's programs read as the screen's DPI as they start.
      [ -z "$dpi" ] ||
        printf '\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:%08x\n' "$dpi" >>"$desktop"
      in_prefix wine regedit /S "$(in_prefix winepath -w "$desktop")" >/dev/null 2>&1
      rm -f "$desktop"
      in_prefix wineserver -w  # the registry is on disk once the server is gone
      touch "$prefix/.made"
    fi
  ) 9>"$prefix.lock"
fi
[ $# -gt 0 ] || exit 0

case "$1" in
  --start-session)
    shift
    # A session left by a run that was stopped, or a server still ending, goes first: its
    # desktop may be a window of another display.
    in_prefix wineserver -k 2>/dev/null || true
    in_prefix wineserver -w 2>/dev/null || true
    ready=$prefix.session
    rm -f "$ready"
    # In a session of its own and with none of our files open, so that whoever started this
    # script (CTest) neither waits for the keeper nor ends it with this script.
    setsid "$wine_env" "$prefix" wine "$@" >"$ready" 2>/dev/null </dev/null &
    keeper=$!
    for _ in $(seq 600); do
      grep -qx ready "$ready" 2>/dev/null && exit 0
      kill -0 "$keeper" 2>/dev/null || break  # it ended without being ready
      sleep 0.1
    done
    echo "wine-run: the Wine session did not start" >&2
    exit 1
    ;;
  --end-session)
    in_prefix wineserver -k 2>/dev/null || true
    in_prefix wineserver -w 2>/dev/null || true
    rm -f "$prefix.session"
    exit 0
    ;;
esac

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
