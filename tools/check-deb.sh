#!/usr/bin/env bash
# Checks the Debian package: lintian finds no error and no warning; the desktop entry and the
# AppStream data are valid; once installed, the desktop knows a slot file by its type and opens
# it with KORL Fix; the wrapper starts korlfix in the file's folder; and the end-to-end tests
# pass on the korlfix the package installs.
# Takes: build/deb's package (tools/build-deb.sh) and build/default built, whose test programs
# drive the packaged korlfix. Makes: build/deb/installed (the package unpacked), and the
# checks' files in build/deb.
# With --installed, checks PACKAGE, a package built elsewhere (on another Debian release) and
# installed on this system, instead: the same checks, in build/deb-installed, the end-to-end
# tests on the korlfix it installed.
# Usage: tools/check-deb.sh [--installed PACKAGE]
set -euo pipefail
package=
program=
if [ "${1:-}" = --installed ]; then
  package=$(realpath "${2:?the package}")
  program=/usr/bin/korlfix
fi
cd "$(dirname "$0")/.."
. cmake/release-names.txt  # the release files' names, a * for the version

if [ -z "$package" ]; then
  deb=$PWD/build/deb
  package=$(ls "$deb"/$debian_package 2>/dev/null) ||
    { echo "package: no build/deb/$debian_package: run tools/build-deb.sh first" >&2; exit 1; }
  rm -rf "$deb/tmp" "$deb/installed" "$deb/desktop"
else
  deb=$PWD/build/deb-installed
  rm -rf "$deb" && mkdir -p "$deb"
  installed=$(dpkg-query -W -f='${db:Status-Status} ${Version}' korlfix 2>/dev/null || true)
  [ "$installed" = "installed $(dpkg-deb -f "$package" Version)" ] ||
    { echo "package: $package is not the korlfix installed here (${installed:-none})" >&2; exit 1; }
fi

# Lintian as root says so on standard error; the tags go to standard output. Its scratch files
# stay in build/deb.
mkdir -p "$deb/tmp"
TMPDIR="$deb/tmp" lintian --pedantic --info --fail-on error,warning "$package" 2>/dev/null |
  tee "$deb/lintian.txt" ||
  { echo "package: lintian reports errors or warnings" >&2; exit 1; }
echo "package: lintian --pedantic: no errors, no warnings ($(wc -l <"$deb/lintian.txt") other tags)"

root=$deb/installed
dpkg -x "$package" "$root"
tools/check-no-build-paths.sh "$root/usr/share/doc/korlfix/README.md.gz" \
  "package: the installed README sends players to build paths"
desktop-file-validate "$root"/usr/share/applications/io.github.korlfix.korlfix.desktop
appstreamcli validate --pedantic --no-net "$root"/usr/share/metainfo/io.github.korlfix.korlfix.metainfo.xml

# The manual page and the metainfo give the package's upstream version (without the epoch
# and Debian revision its changelog may add).
version=$(dpkg-deb -f "$package" Version)
version=${version#*:}
version=${version%-*}
zgrep -q "^\.TH KORLFIX 1 [0-9-]* \"KORL Fix $version\"" "$root/usr/share/man/man1/korlfix.1.gz" ||
  { echo "package: the manual page does not give version $version" >&2; exit 1; }
grep -q "<release version=\"$version\"" "$root"/usr/share/metainfo/io.github.korlfix.korlfix.metainfo.xml ||
  { echo "package: the metainfo does not give version $version" >&2; exit 1; }
echo "package: the manual page and the metainfo give the package's version, $version"

# The desktop of a user who installed the package, in scratch folders: no display, so that
# xdg-mime takes its generic path (File::MimeInfo's mimetype), and GNOME's (gio) beside it.
desktop=$deb/desktop
mkdir -p "$desktop/home" "$desktop/data/mime/packages" "$desktop/data/applications"
cp "$root/usr/share/mime/packages/korlfix.xml" "$desktop/data/mime/packages/"
cp "$root/usr/share/applications/io.github.korlfix.korlfix.desktop" "$desktop/data/applications/"
as_user() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u DESKTOP_SESSION -u KDE_FULL_SESSION HOME="$desktop/home" \
    XDG_DATA_HOME="$desktop/data" XDG_CONFIG_HOME="$desktop/home/.config" \
    XDG_DATA_DIRS=/usr/share "$@"
}
as_user update-mime-database "$desktop/data/mime"
as_user update-desktop-database "$desktop/data/applications"
saves="$desktop/My saves"
build/default/tools/korl-demo-saves "$desktop/demo" >/dev/null
mkdir -p "$saves"
names="slot0.sav slot1.sav slot2.sav slot3.sav slot4.sav slot5.sav slot0.sav.bak"
for name in $names; do cp "$desktop/demo/slot0.sav" "$saves/$name"; done
for session in "" GNOME; do
  for name in $names; do
    type=$(as_user XDG_CURRENT_DESKTOP="$session" xdg-mime query filetype "$saves/$name")
    case "$name" in slot[0-4].sav) want=yes ;; *) want=no ;; esac
    is=no && [ "$type" = application/x-korl-save ] && is=yes
    [ "$is" = "$want" ] ||
      { echo "package: xdg-mime (${session:-generic}) says $name is $type" >&2; exit 1; }
  done
  handler=$(as_user XDG_CURRENT_DESKTOP="$session" xdg-mime query default application/x-korl-save)
  [ "$handler" = io.github.korlfix.korlfix.desktop ] ||
    { echo "package: xdg-mime (${session:-generic}) opens a slot file with '$handler'" >&2; exit 1; }
done
echo "package: slot0.sav ... slot4.sav are application/x-korl-save and open with KORL Fix"

# The entry's Exec is the wrapper the package installs; the wrapper changes to the folder of
# the file it is given (with a space in its name here) and runs korlfix with no arguments.
grep -qx 'Exec=/usr/libexec/korlfix/korlfix-open %f' \
  "$root/usr/share/applications/io.github.korlfix.korlfix.desktop"
[ -x "$root/usr/libexec/korlfix/korlfix-open" ]
printf '#!/bin/sh\npwd\necho $#\n' >"$desktop/korlfix" && chmod +x "$desktop/korlfix"
sed "s|^exec /usr/bin/korlfix\$|exec '$desktop/korlfix'|" "$root/usr/libexec/korlfix/korlfix-open" \
  >"$desktop/korlfix-open"
[ "$(cd / && sh "$desktop/korlfix-open" "$saves/slot2.sav")" = "$saves"$'\n'0 ] ||
  { echo "package: korlfix-open does not start korlfix in the slot file's folder" >&2; exit 1; }
echo "package: the desktop entry starts korlfix in the slot file's folder"

# The packaged program (as installed, with --installed), end to end, where no desktop can be
# reached, on Wayland with Qt's plugin and without it, on a session bus that does not answer,
# and when its X server ends under it.
tools/program-tests.sh "${program:-$root/usr/bin/korlfix}" display wayland session_bus desktop_end end_to_end
