#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing, and
# generates the locales the tests start korlfix in. As root it runs apt-get (and locale-gen);
# otherwise it prints the one command that does it (this script under sudo) and fails.
# Usage: tools/install-deps.sh GROUP...   (groups: build, window, german, windows, fuzz, bench, desktop, package, debian13)
set -euo pipefail

packages_of() {
  case "$1" in
    # The full-disk tests make their file systems with Debian's mkfs tools, driven by Python.
    build) echo "cmake g++ make pkg-config git clang-format googletest libgtest-dev btrfs-progs xfsprogs e2fsprogs python3" ;;
    # The window, and what its tests drive it and read it with, a screen reader's view included;
    # a Wayland compositor and Qt's Wayland plugin, for the window on Wayland.
    window) echo "qt6-base-dev libx11-dev libxtst-dev libgl-dev fonts-dejavu-core xvfb xauth xdotool x11-utils imagemagick openbox dbus-daemon at-spi2-core python3-pyatspi weston qt6-wayland" ;;
    # The locales' data, for the German desktop the tests start korlfix on (not the demo).
    german) echo "locales" ;;
    # The cross build (CMake and make too, for a Windows build alone) and Wine; Python makes
    # the zip.
    windows) echo "cmake make g++-mingw-w64-x86-64-posix wine64 wine googletest python3 x11-utils" ;;
    # The release's own clang, whichever version that is (14 on Debian 12, 19 on 13), its
    # libFuzzer, and llvm-symbolizer, which names the functions and lines in a finding's stack.
    fuzz) echo "clang libclang-rt-dev llvm" ;;
    bench) echo "strace python3 patchelf valgrind dpkg-dev" ;;
    # The icon, drawn once as SVG, made into what each system shows (PNGs, a Windows .ico);
    # the X connection korlfix tries before Qt does; Qt's words for the box buttons.
    desktop) echo "librsvg2-bin icoutils libxcb1-dev qt6-translations-l10n" ;;
    # The release packages and what they carry for the desktop: the Debian build, lintian,
    # the validators of the desktop files and what they check with; diffoscope shows how two
    # builds of a release file differ; the portable korlfix's tools (its program's library
    # path, the libraries' symbol versions, its .tar.xz). dpkg-buildpackage checks
    # build-essential, which dpkg-dev only recommends.
    package) echo "build-essential debhelper dpkg-dev lintian desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin diffoscope-minimal patchelf binutils xz-utils" ;;
    # A fresh Debian 13 root to try the project in (tools/debian13-root.sh), checked with
    # Debian's archive keys.
    debian13) echo "debootstrap debian-archive-keyring" ;;
    *) echo "install-deps: unknown group $1" >&2; exit 2 ;;
  esac
}

locales_of() {
  case "$1" in
    german) echo "de_DE.UTF-8" ;;
  esac
}

missing=() missing_locales=() wanting=()
for group in "$@"; do
  wants=no
  for name in $(locales_of "$group"); do
    # locale -a names de_DE.UTF-8 as de_DE.utf8.
    if ! locale -a 2>/dev/null | grep -qix "${name%.UTF-8}.utf8"; then
      [[ " ${missing_locales[*]} " == *" $name "* ]] || missing_locales+=("$name")
      wants=yes
    fi
  done
  for package in $(packages_of "$group"); do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      # A package two groups name is installed once.
      [[ " ${missing[*]} " == *" $package "* ]] || missing+=("$package")
      wants=yes
    fi
  done
  [ "$wants" = no ] || wanting+=("$group")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  # One command that does all of it, from any folder: this script as root, for the groups that
  # lack something.
  what=()
  [ ${#missing[@]} -eq 0 ] || what+=("${#missing[@]} packages (${missing[*]})")
  [ ${#missing_locales[@]} -eq 0 ] || what+=("the locale ${missing_locales[*]}")
  echo "Missing: ${what[0]}${what[1]:+ and ${what[1]}}; install them with:" >&2
  echo "  sudo bash $(printf '%q' "$(realpath "$0")") ${wanting[*]}" >&2
  exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # Another install may be running (a second checkout's tests): wait for its lock.
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
# Each locale as Debian generates them: named in /etc/locale.gen, built by locale-gen.
if [ ${#missing_locales[@]} -gt 0 ]; then
  for name in "${missing_locales[@]}"; do
    grep -qx "$name UTF-8" /etc/locale.gen ||
      { sed -i "/^# *$name UTF-8\$/d" /etc/locale.gen && echo "$name UTF-8" >>/etc/locale.gen; }
  done
  locale-gen >/dev/null
fi
