#!/usr/bin/env bash
# Runs a Wine command (wine, wineboot, wineserver) for the prefix PREFIX as every Wine start of
# this project does: 64-bit, quiet, without Mono or Gecko installers or menu entries, and a
# crash ends the program instead of waiting in the debugger.
# Usage: cmake/wine-env.sh PREFIX COMMAND [ARG...]
#        . cmake/wine-env.sh PREFIX   (sourced: the shell's own Wine starts, from then on)
set -euo pipefail
prefix=$1
shift

export WINEPREFIX=$prefix
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"

# Wine turns Windows file names into Unix ones by the locale's character set: without a UTF-8
# one (no LANG at all, as in a bare root or a CI container, or LANG=C) a folder named beyond
# ASCII cannot be made or opened. Windows itself has no such limit, so Wine gets UTF-8 for its
# characters, and the caller's language stays whatever it was.
utf8() { case "$1" in *.[Uu][Tt][Ff]-8 | *.[Uu][Tt][Ff]8) return 0 ;; *) return 1 ;; esac; }
if [ -n "${LC_ALL:-}" ]; then
  utf8 "$LC_ALL" || export LC_ALL=C.UTF-8
elif ! utf8 "${LC_CTYPE:-${LANG:-}}"; then
  export LC_CTYPE=C.UTF-8
fi

# Debian 13's Wine (10) aborts at once whenever TMPDIR is set ("free(): invalid pointer"), so
# Wine runs without it. Debian's Wine keeps its server's folder in /run/user/UID where that
# exists, else in /tmp, under the name that the prefix's file "wineserver" holds. Where the
# caller has a TMPDIR (the test command's is in the build tree), that name leads there, and the
# folder goes with the caller's other temporary files, as when Wine took TMPDIR itself.
server_name=$prefix/wineserver
if [ -n "${TMPDIR:-}" ]; then
  name=$(realpath -m --relative-to=/tmp "$TMPDIR")/wine
  if [ "$(cat "$server_name" 2>/dev/null)" != "$name" ]; then
    mkdir -p "$prefix" "$TMPDIR"
    # Replaced in one step, as a Wine start may read it meanwhile; readable by its owner
    # only, as Wine wants it, or Wine makes another.
    (umask 277 && printf '%s' "$name" >"$server_name.$$")
    mv -f "$server_name.$$" "$server_name"
  fi
  unset TMPDIR
elif [ -e "$server_name" ] && [ ! -d "$(dirname "/tmp/$(cat "$server_name")")" ]; then
  rm -f "$server_name"  # it leads into a TMPDIR that has gone: Wine makes a folder of its own
fi
if [ $# -gt 0 ]; then exec "$@"; fi
