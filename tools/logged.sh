#!/usr/bin/env bash
# Runs COMMAND with its output in LOG; where it fails, shows the log's last 40 lines and then
# MESSAGE on standard error, and fails with COMMAND's status.
# Takes: COMMAND. Makes: LOG.
# Usage: tools/logged.sh LOG MESSAGE COMMAND...
set -uo pipefail
log=$1 message=$2
shift 2
status=0
"$@" >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { tail -40 "$log" >&2; echo "$message" >&2; exit "$status"; }
