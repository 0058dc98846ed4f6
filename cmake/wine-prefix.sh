#!/usr/bin/env bash
# Makes a Wine prefix on first use: Wine's files, and its windows in one virtual desktop.
# Takes: nothing. Makes: PREFIX (with --dpi, a prefix made now has its screen at DPI, not
# Wine's 96).
# Usage: cmake/wine-prefix.sh [--dpi DPI] PREFIX
set -euo pipefail
dpi=
if [ "$1" = --dpi ]; then
  dpi=$2
  shift 2
fi
prefix=$1

# Each Wine command in the prefix's environment; this script's own files stay in TMPDIR.
in_prefix() { "$(dirname "$0")/wine-env.sh" "$prefix" "$@"; }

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
