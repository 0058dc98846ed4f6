#!/usr/bin/env bash
# The portable korlfix's launcher, as a desktop opens it, for tools/check-bundle.sh (or alone).
# Takes: BUNDLE, the bundle's unpacked folder. Makes: WORK, removed at the end.
# Usage: tools/check-bundle-launcher.sh BUNDLE WORK
set -euo pipefail

# The launcher, opened as a desktop opens it (GLib's launcher here, as GNOME's and Xfce's),
# with a kdialog in PATH that notes the line it was to show.
launch() { # LAUNCHER WORK
  (cd / && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$2/tell:$PATH" /usr/bin/python3 -c 'import sys
from gi.repository import Gio
Gio.DesktopAppInfo.new_from_filename(sys.argv[1]).launch([], None)' "$1") 2>>"$2/stderr"
}
# Whether FILE has something in it within 5 s.
written() { # FILE
  for _ in $(seq 50); do [ -s "$1" ] && return; sleep 0.1; done
  return 1
}
# Checks that the launcher's run told the line with TEXT, in the box and on standard error,
# and started nothing.
told() { # WORK TEXT WHERE
  written "$1/told" && grep -q "^--title KORL Fix --error $2" "$1/told" &&
    grep -q "^korlfix: $2" "$1/stderr" && [ ! -e "$1/started" ] ||
    { echo "portable: the launcher $3 did not say \"$2\" (it said: $(cat "$1/told" "$1/stderr" 2>/dev/null))" >&2; exit 1; }
  rm "$1/told" "$1/stderr"
}

# From the folder put into a save folder with a space in its name, the launcher starts
# korlfix in the save folder, with no arguments (a stand-in korlfix says where and with how
# many). Where korlfix cannot run (a file system without the mode bit, as FAT sticks are
# mounted; a drive mounted noexec), or the launcher has been copied away from it (to the
# desktop), it says so in one line and starts nothing.
launcher_check() { # BUNDLE WORK
  local bundle=$1 work=$2 name saves
  name=$(basename "$bundle")
  saves="$work/My saves"
  rm -rf "$work" && mkdir -p "$saves" "$work/tell"
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/told"\n' "$work" >"$work/tell/kdialog"
  chmod +x "$work/tell/kdialog"
  cp -a "$bundle" "$saves/"
  printf '#!/bin/sh\n{ pwd; echo $#; } >"%s/started"\n' "$work" >"$saves/$name/korlfix"
  launch "$saves/$name/KORL Fix.desktop" "$work"
  written "$work/started" && [ "$(cat "$work/started")" = "$saves"$'\n'0 ] ||
    { echo "portable: the launcher does not start korlfix in the folder that holds the bundle's" >&2; exit 1; }
  rm "$work/started"
  echo "portable: the launcher starts korlfix in the save folder the bundle's folder was put in"

  chmod -x "$saves/$name/korlfix"
  launch "$saves/$name/KORL Fix.desktop" "$work"
  told "$work" "KORL Fix cannot start from this folder" "beside a korlfix without its mode bit"
  chmod +x "$saves/$name/korlfix"
  mkdir "$work/Desktop"
  cp "$saves/$name/KORL Fix.desktop" "$work/Desktop/"
  launch "$work/Desktop/KORL Fix.desktop" "$work"
  told "$work" "This launcher starts only the KORL Fix in its own folder" "copied to the desktop"
  # A drive mounted noexec, in a mount namespace of its own (a namespace of users as well,
  # which needs no root).
  mkdir "$work/stick"
  if unshare --mount --map-root-user true 2>/dev/null; then
    export -f launch
    unshare --mount --map-root-user bash -c 'set -e; mount -t tmpfs -o noexec tmpfs "$1"
      cp -a "$2" "$1/"; launch "$1/$(basename "$2")/KORL Fix.desktop" "$3"; sleep 1' \
      sh "$work/stick" "$saves/$name" "$work"
    told "$work" "KORL Fix cannot start from this folder" "on a drive mounted noexec"
    echo "portable: the launcher says in one line why korlfix cannot start on a drive that runs no program, without its mode bit, and copied away from it"
  else
    echo "portable: the launcher says in one line why korlfix cannot start without its mode bit and copied away from it; no mount namespace here to try a drive mounted noexec"
  fi
  rm -rf "$work"
}
launcher_check "$1" "$2"
