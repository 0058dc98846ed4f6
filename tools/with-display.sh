#!/usr/bin/env bash
# Runs a command on a private X server, as the window tests expect it: 1920x1080, as they
# place windows on it; one that does not start over when its last client goes, refusing
# clients meanwhile.
# Usage: tools/with-display.sh COMMAND...
exec xvfb-run -a -s "-noreset -screen 0 1920x1080x24 -nolisten tcp" "$@"
