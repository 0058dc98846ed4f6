#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, making the prefix on first use.
# Usage: cmake/wine-run.sh PREFIX PROGRAM [ARG...]
set -euo pipefail
prefix=$1
shift

export WINEPREFIX=$prefix
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

if [ ! -e "$prefix/.made" ]; then
  mkdir -p "$(dirname "$prefix")"
  # Several programs may start at once (parallel tests): one makes the prefix, the rest wait.
  (
    flock 9
    if [ ! -e "$prefix/.made" ]; then
      wineboot -i >/dev/null 2>&1
      wineserver -w
      touch "$prefix/.made"
    fi
  ) 9>"$prefix.lock"
fi
exec wine "$@"
