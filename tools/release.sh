#!/usr/bin/env bash
# Makes the release files of the last commit into build/release: the source tarball
# (git archive), the Windows zip and the KorlFix.exe it holds, the Debian package and the
# portable korlfix for other Linux systems, all built from that tarball, and SHA256SUMS over
# them, each readable by anyone (0644) whatever the umask. Builds of the same commit give the
# same bytes (the test command checks it), so anyone can rebuild a release and compare its
# SHA256SUMS.
# Takes: the last commit of the checkout. Makes: build/release, the files named as
# cmake/release-names.txt says.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh build window windows desktop package

if [ -n "$(git status --porcelain)" ]; then
  echo "release: the checkout has changes that are not committed; a release is made of the last commit alone" >&2
  exit 1
fi

# The release's version, and the package's: with the Debian revision its changelog may add,
# and without the epoch, which no file name carries.
version=$(cmake -P cmake/version.cmake)
package_version=$(dpkg-parsechangelog -S Version)
package_version=${package_version#*:}
release=$PWD/build/release
work=$PWD/build/release-build
rm -rf "$release" "$work" && mkdir -p "$release" "$work"

# The release files' names (cmake/release-names.txt), each with the version at its *.
. cmake/release-names.txt
tarball=${source_tarball/\*/$version}
zip=${windows_zip/\*/$version}
deb=${debian_package/\*/$package_version}
portable=${portable_tarball/\*/$version}
tools/source-tarball.sh . "$release/$tarball"
tar -xzf "$release/$tarball" -C "$work"
tree=$work/${tarball%.tar.*}
tools/build-release.sh "$tree"

windows=$tree/build/windows
[ -f "$work/$portable" ] || portable=''  # not made on a system newer than its floor
cp "$windows/$zip" "$windows/bin/$windows_program" "$work/$deb" ${portable:+"$work/$portable"} "$release/"
(cd "$release" && sha256sum "$tarball" "$zip" "$windows_program" "$deb" $portable >"$checksums")
# For download as they are: a umask of 0077 would leave them to their owner alone.
chmod 0644 "$release"/*
rm -rf "$work"
echo "release: korlfix $version of commit $(git rev-parse --short HEAD), in build/release:"
(cd "$release" && cat "$checksums")
