#!/usr/bin/env bash
# Tries the portable korlfix (tools/make-bundle.sh) as the players' systems would run it: what
# the .tar.xz holds and its launcher; that the check of the build refuses a file over the floor
# and a library taken from outside; on this system, which has Qt, that Steam's LD_LIBRARY_PATH
# and a session's QT_PLUGIN_PATH do not reach the bundle's own Qt; and in a fresh Debian 13
# root without any Qt package, with only what a desktop has and an X server outside it, the
# end-to-end and display tests on the bundle's korlfix, every Qt object it maps its own, and
# its window the same pixels as this system's build shows. The window's text is also measured
# with DejaVu and with Noto alone. Where no Debian 13 root can be made, it says so in one line
# and tries the rest; where no portable korlfix was made here, it says why and exits with 77.
# Takes: build/bundle's .tar.xz (tools/make-bundle.sh), build/deb (tools/check-deb.sh: the
# package's korlfix unpacked) and build/default built. Makes: build/portable.
set -euo pipefail

cd "$(dirname "$0")/.."
here=$PWD
. cmake/release-names.txt  # the release files' names, a * for the version
tools/install-deps.sh window package debian13

tarball=$(echo "$here"/build/bundle/$portable_tarball)
if [ ! -f "$tarball" ]; then
  [ ! -f build/bundle/none-made ] ||
    { echo "portable: none made on this system ($(cat build/bundle/none-made)), so none tried"; exit 77; }
  echo "portable: no portable korlfix in build/bundle: run tools/make-bundle.sh first" >&2; exit 1
fi
name=$(basename "$tarball" .tar.xz)
out=$here/build/portable
rm -rf "$out" && mkdir -p "$out"
export TMPDIR=$out/tmp
mkdir -p "$TMPDIR"

# What a player unpacks: one folder, the program, its launcher and README at its top.
mkdir "$out/unpacked"
tar -xJf "$tarball" -C "$out/unpacked"
[ "$(ls "$out/unpacked")" = "$name" ] ||
  { echo "portable: the .tar.xz should hold the one folder $name, not: $(ls "$out/unpacked")" >&2; exit 1; }
bundle=$out/unpacked/$name
want="KORL Fix.desktop|LICENSE|README.txt|korlfix|lib|licences|plugins|qt.conf|translations"
[ "$(ls "$bundle" | paste -sd '|')" = "$want" ] ||
  { echo "portable: $name holds $(ls "$bundle" | paste -sd ' '), not ${want//|/ }" >&2; exit 1; }
desktop-file-validate "$bundle/KORL Fix.desktop"
tools/check-no-build-paths.sh "$bundle/README.txt" "portable: README.txt sends players to build paths"
echo "portable: $(du -sm "$bundle" | cut -f1) MB unpacked; $(ls "$bundle/lib" | wc -l) libraries, $(find "$bundle/plugins" -name '*.so' | wc -l) plugins"

tools/check-bundle-launcher.sh "$bundle" "$out/launch"

# The build's check refuses a bundle with a library over the floor (Debian 12's libarchive
# needs glibc 2.36) and one that would take a library it needs from outside itself.
broken=$out/broken
refused() { # WHY FRAGMENT
  local said
  if said=$(python3 tools/linux_bundle.py check "$broken" 2>&1); then
    echo "portable: the build's check passes a bundle $1" >&2; exit 1
  fi
  grep -q "$2" <<<"$said" || { echo "portable: the build's check says, of a bundle $1: $said" >&2; exit 1; }
}
cp -a "$bundle" "$broken"
cp -L /usr/lib/x86_64-linux-gnu/libarchive.so.13 "$broken/lib/"
refused "with Debian 12's libarchive" "libarchive.so.13 needs GLIBC_2.36, newer than the floor GLIBC_2.35"
rm "$broken/lib/libarchive.so.13" "$broken/lib/libpcre2-16.so.0"
refused "without libpcre2-16" "lib/libQt6Core.so.6 takes libpcre2-16.so.0 from /.*, outside the bundle"
rm -rf "$broken"
echo "portable: the build refuses a library over the glibc 2.35 floor and one taken from outside"

# Steam starts a program with LD_LIBRARY_PATH at its runtime's libraries. The loader reads the
# program's DT_RPATH before LD_LIBRARY_PATH (and only where it has no DT_RUNPATH, which
# it reads after): a Qt core of someone else's there stays unused. The same program with its
# path made a DT_RUNPATH takes it, which shows that the test can tell.
decoy=$out/decoy
mkdir -p "$decoy"
printf '#include <unistd.h>\n__attribute__((constructor)) static void Taken(void) { write(2, "decoy\\n", 6); _exit(99); }\n' >"$decoy/decoy.c"
cc -shared -fPIC -Wl,-soname,libQt6Core.so.6 -o "$decoy/libQt6Core.so.6" "$decoy/decoy.c"
steam_path=$decoy:/usr/lib/x86_64-linux-gnu
status=0
said=$(env -u DISPLAY -u WAYLAND_DISPLAY LD_LIBRARY_PATH=$steam_path "$bundle/korlfix" 2>&1) || status=$?
[ "$status" = 1 ] && [[ $said == "korlfix: needs a graphical desktop"* ]] ||
  { echo "portable: under LD_LIBRARY_PATH=$steam_path korlfix ended with $status: $said" >&2; exit 1; }
cp "$bundle/korlfix" "$bundle/korlfix-runpath"
patchelf --set-rpath '$ORIGIN/lib' "$bundle/korlfix-runpath"
# (The loader names the decoy it took, or the decoy's constructor says so.)
said=$(env -u DISPLAY -u WAYLAND_DISPLAY LD_LIBRARY_PATH=$steam_path "$bundle/korlfix-runpath" 2>&1) || true
rm "$bundle/korlfix-runpath"
grep -q "^decoy$\|$decoy/libQt6Core.so.6" <<<"$said" ||
  { echo "portable: with a DT_RUNPATH korlfix did not take the Qt of LD_LIBRARY_PATH: $said" >&2; exit 1; }
echo "portable: under LD_LIBRARY_PATH korlfix keeps its own Qt (DT_RPATH); with DT_RUNPATH it would not"

# On a display: the Qt objects a running korlfix maps, and a picture of its window.
"$here/build/default/tools/korl-demo-saves" "$TMPDIR/saves" >/dev/null
mkdir -m 700 "$TMPDIR/runtime"
export XDG_RUNTIME_DIR=$TMPDIR/runtime
outside=$(tools/with-display.sh tools/bundle-window.sh "$bundle/korlfix" "$out/steam.png" "$bundle" \
  LD_LIBRARY_PATH=/usr/lib/x86_64-linux-gnu)
[ -z "$outside" ] ||
  { echo "portable: under LD_LIBRARY_PATH korlfix mapped Qt of the system's:" "$outside" >&2; exit 1; }
echo "portable: on a display, under LD_LIBRARY_PATH at this system's Qt, korlfix maps only its own"
# Some desktops set QT_PLUGIN_PATH for the session, at the system's Qt plugins: the bundle's Qt
# still takes its own alone, the platform's and the compose input's among them.
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
outside=$(tools/with-display.sh tools/bundle-window.sh "$bundle/korlfix" "$out/plugin-path.png" "$bundle" \
  QT_PLUGIN_PATH="$plugins" QT_QPA_PLATFORM_PLUGIN_PATH="$plugins/platforms")
[ -z "$outside" ] ||
  { echo "portable: with QT_PLUGIN_PATH at this system's plugins korlfix mapped:" "$outside" >&2; exit 1; }
echo "portable: on a display, with QT_PLUGIN_PATH and QT_QPA_PLATFORM_PLUGIN_PATH at this system's plugins, korlfix maps only its own"
# With this system's libdbus, which the bundle leaves to the system: no session bus started
# where none runs, and its window at once on one that does not answer.
tools/program-tests.sh "$bundle/korlfix" session_bus
echo "portable: korlfix starts no session bus and does not wait on one that does not answer"

# The Debian 13 root: the libraries left to the system (tools/linux-bundle.txt), fonts, the
# bundle in /opt, and no Qt. The X server and the tests' drivers stay outside; korlfix runs
# inside (chroot), in the folder each test starts it in, which the root shares.
root=$out/root
status=0
tools/debian13-root.sh "$root" || status=$?
if [ "$status" = 77 ]; then
  echo "portable: no Debian 13 root here, so the bundle was not tried where no Qt is installed"
  rm -rf "$out/unpacked" "$decoy" "$TMPDIR"
  exit 0
fi
[ "$status" = 0 ] || exit "$status"
desktop_packages="libgl1 libegl1 libglx0 libopengl0 libgl1-mesa-dri libegl-mesa0 libx11-6 \
  libx11-xcb1 libx11-data libxcb1 libxcb-randr0 libxcb-render0 libxcb-shape0 libxcb-shm0 \
  libxcb-sync1 libxcb-xfixes0 libxcb-xkb1 libice6 libsm6 xkb-data libfontconfig1 \
  libfreetype6 libharfbuzz0b libglib2.0-0t64 libdbus-1-3 zlib1g libwayland-client0 \
  libwayland-cursor0 libwayland-egl1 fonts-dejavu-core"
# and, for the Wayland tests, which run inside: a compositor, an X server beside it, xdotool.
wayland_packages="weston xvfb xdotool"
tools/debian13-run.sh "$root" sh -c "apt-get -qq update && DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends $desktop_packages $wayland_packages >/dev/null 2>&1"
qt=$(tools/debian13-run.sh "$root" dpkg-query -W -f='${Package}\n' | grep -i 'qt' || true)
[ -z "$qt" ] || { echo "portable: the Debian 13 root has Qt packages: $qt" >&2; exit 1; }
mkdir -p "$root/opt/tests"
tar -xJf "$tarball" -C "$root/opt"
# The Wayland tests' program reads the bundle's qt.conf with Qt's core: the bundle's, through a
# path of its own (LD_LIBRARY_PATH would also reach the compositor it starts).
cp build/default/tests/platform/qt/korl_qt_wayland_tests "$root/opt/tests/"
patchelf --force-rpath --set-rpath "/opt/$name/lib" "$root/opt/tests/korl_qt_wayland_tests"
in_root=$out/korlfix-in-root
cat >"$in_root" <<EOF
#!/bin/sh
# The bundle's korlfix in the Debian 13 root, in the folder it is started in, as this process.
exec chroot '$root' /bin/sh -c 'cd "\$1" && exec /opt/$name/korlfix' sh "\$PWD"
EOF
chmod +x "$in_root"

# In a mount namespace of its own, which takes the mounts with it when it ends: the root's
# /proc and /dev, the X servers' sockets and the tests' temporary folder, at the same paths.
in_namespace() {
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mkdir -p "$root/tmp/.X11-unix" "$root$TMPDIR"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  mount --bind "$TMPDIR" "$root$TMPDIR"
  "$here/tools/program-tests.sh" "$in_root" display desktop_end end_to_end
  local system_build=$here/build/deb/installed/usr/bin/korlfix outside
  outside=$(tools/with-display.sh "$here/tools/bundle-window.sh" "$in_root" "$out/root.png" \
    "$root/opt/$name")
  tools/with-display.sh "$here/tools/bundle-window.sh" "$system_build" "$out/system.png" / >/dev/null
  [ -z "$outside" ] ||
    { echo "portable: in the Debian 13 root korlfix mapped Qt from outside the bundle:" "$outside" >&2; exit 1; }
  local differ
  differ=$(compare -metric AE "$out/system.png" "$out/root.png" "$out/difference.png" 2>&1) || true
  [ "$differ" = 0 ] ||
    { echo "portable: the window in the Debian 13 root differs from the system build's in $differ pixels ($out/difference.png)" >&2; exit 1; }
}
export root TMPDIR in_root here name out
export -f in_namespace
unshare --mount --propagation private bash -c 'set -euo pipefail; in_namespace'

# On Weston inside the root, with the bundle's Wayland plugin and with it hidden, which needs a
# namespace of users: none may be made in a chroot, but one may where the root is its
# namespace's own (tools/debian13-run.sh).
tools/debian13-run.sh "$root" env KORLFIX_PROGRAM="/opt/$name/korlfix" \
  /opt/tests/korl_qt_wayland_tests --gtest_brief=1
echo "portable: in a Debian 13 root without Qt, korlfix passes its end-to-end, display and Wayland tests, maps only its own Qt and shows the system build's window, pixel for pixel"

# The window's text with another distribution's fonts alone (the root's DejaVu, and Noto,
# the default of Fedora and KDE's Plasma): every caption and row has its room.
tools/debian13-run.sh "$root" sh -c "DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends fonts-noto-core >/dev/null 2>&1"
for fonts in dejavu noto; do
  cat >"$out/$fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$root/usr/share/fonts/truetype/$fonts</dir>
  <cachedir>$out/fonts-cache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
EOF
  measured=$(FONTCONFIG_FILE=$out/$fonts.conf QT_QPA_PLATFORM=offscreen \
    build/default/tests/platform/qt/korl_qt_window_tests \
    --gtest_filter=WindowTest.HasRoomForEveryTextInTheDesktopsFont --gtest_brief=1 2>&1) ||
    { echo "$measured" >&2; echo "portable: the window's text has no room with $fonts alone" >&2; exit 1; }
  echo "portable: with $fonts alone: $(sed -n 's/^\[ font     \] //p' <<<"$measured"), every text with its room"
done
rm -rf "$root" "$out/unpacked" "$decoy" "$TMPDIR"
