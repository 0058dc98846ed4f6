#!/usr/bin/env bash
# Builds the program, fills a fresh demo folder in the build tree with generated slot files
# and starts korlfix there, the way a new user first tries it.
#   slot0.sav  in the Central Hall, stuck: each repair has something to do
#   slot2.sav  in the Surveillance Room
#   slot3.sav  in another room
#   slot4.sav  too short to be a save
set -euo pipefail
cd "$(dirname "$0")/.."

no_display() {
  echo "run: no display to open the window on (DISPLAY is ${DISPLAY:-not set}); run this from a desktop session" >&2
  # On a machine without one, a picture of the window: the README's, or one taken here, on an
  # Xvfb that does not start over when the poll for the window, its last client, goes, which
  # would refuse korlfix's connection meanwhile.
  echo "run: without one, docs/korlfix-window.png shows the window; or take a picture of it on a virtual screen:" \
    "xvfb-run -a -s -noreset bash -c 'bash $(printf '%q' "$(realpath "$0")") & until xdotool search --name \"^KORL Fix\$\" >/dev/null; do kill -0 \$! || exit; sleep 1; done; sleep 1; import -window root korlfix.png; kill \$!'" >&2
  exit 1
}
# What is missing first, so that a newcomer learns it at once; the window group brings what the
# line for a machine without a display uses.
tools/install-deps.sh build window desktop
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || no_display

cmake --preset default >/dev/null
cmake --build --preset default --target korlfix korl-demo-saves -j "$(nproc)"

# An X display that is set but cannot be reached is no display either.
if [ -z "${WAYLAND_DISPLAY:-}" ] && ! xdpyinfo >/dev/null 2>&1; then no_display; fi

demo=build/default/demo
rm -rf "$demo"
build/default/tools/korl-demo-saves "$demo"
cd "$demo"
exec ../window/korlfix
