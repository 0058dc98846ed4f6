#!/usr/bin/env bash
# A Wine session: Wine's server, system processes and desktop kept up by KEEPER, an idle program
# (tools/wine_session.cpp) that writes "ready" once it runs; the programs run meanwhile in the
# prefix share them. start returns once the keeper is ready; end ends them all.
# Takes: PREFIX, made here on first use (cmake/wine-prefix.sh). Makes: PREFIX.session.
# Usage: cmake/wine-session.sh PREFIX start KEEPER [ARG...]
#        cmake/wine-session.sh PREFIX end
set -euo pipefail
prefix=$1
command=$2
shift 2
wine_env=$(dirname "$0")/wine-env.sh
in_prefix() { "$wine_env" "$prefix" "$@"; }
"$(dirname "$0")/wine-prefix.sh" "$prefix"

case "$command" in
  start)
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
    echo "wine-session: the Wine session did not start" >&2
    exit 1
    ;;
  end)
    in_prefix wineserver -k 2>/dev/null || true
    in_prefix wineserver -w 2>/dev/null || true
    rm -f "$prefix.session"
    exit 0
    ;;
  *) echo "wine-session: start or end, not $command" >&2; exit 2 ;;
esac
