#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
# As root it runs apt-get; otherwise it prints the one line to run and fails.
# Usage: tools/install-deps.sh GROUP...   (groups: build, window, windows, fuzz, bench, desktop, package, debian13)
set -euo pipefail

packages_of() {
  case "$1" in
    # The full-disk tests make their file systems with Debian's mkfs tools, driven by Python.
    build) echo "cmake g++ make pkg-config git clang-format googletest libgtest-dev btrfs-progs xfsprogs e2fsprogs python3" ;;
    # The window, and what its tests drive it and read it with, a screen reader's view included;
    # a Wayland compositor and Qt's Wayland plugin, for the window on Wayland.
    window) echo "qt6-base-dev libx11-dev libxtst-dev libgl-dev fonts-dejavu-core xvfb xauth xdotool x11-utils imagemagick openbox dbus-daemon at-spi2-core python3-pyatspi weston qt6-wayland" ;;
    # The cross build and Wine; Python makes the zip.
    windows) echo "g++-mingw-w64-x86-64-posix wine64 wine googletest python3 x11-utils" ;;
    fuzz) echo "clang-14 libclang-rt-14-dev" ;;
    bench) echo "strace python3 patchelf" ;;
    # The icon, drawn once as SVG, made into what each system shows (PNGs, a Windows .ico);
    # the X connection korlfix tries before Qt does; Qt's words for the box buttons.
    desktop) echo "librsvg2-bin icoutils libxcb1-dev qt6-translations-l10n" ;;
    # The release packages and what they carry for the desktop: the Debian build, lintian,
    # the validators of the desktop files and what they check with; diffoscope shows how two
    # builds of a release file differ; the portable korlfix's tools (its program's library
    # path, the libraries' symbol versions, its .tar.xz).
    package) echo "debhelper dpkg-dev lintian desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin diffoscope-minimal patchelf binutils xz-utils" ;;
    # A fresh Debian 13 root to try the project in (tools/debian13-root.sh), checked with
    # Debian's archive keys.
    debian13) echo "debootstrap debian-archive-keyring" ;;
    *) echo "install-deps: unknown group $1" >&2; exit 2 ;;
  esac
}

missing=()
for group in "$@"; do
  for package in $(packages_of "$group"); do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # Another install may be running (a second checkout's tests): wait for its lock.
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages; install them with:" >&2
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
