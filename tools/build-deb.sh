#!/usr/bin/env bash
# Builds the Debian package the Debian way (dpkg-buildpackage over debian/), from a copy of the
# checkout's files (as they are, committed or not), as dpkg-buildpackage writes the package
# beside the source tree.
# Takes: the checkout. Makes: build/deb's package, named as cmake/release-names.txt's
# debian_package says (its log in build/deb/build.log).
set -euo pipefail
cd "$(dirname "$0")/.."
. cmake/release-names.txt  # the release files' names, a * for the version
deb=$PWD/build/deb
rm -rf "$deb" && mkdir -p "$deb/src"
tools/copy-checkout.sh "$deb/src"
logged=$PWD/tools/logged.sh
(cd "$deb/src" && "$logged" "$deb/build.log" "package: dpkg-buildpackage failed ($deb/build.log)" \
  dpkg-buildpackage -b -us -uc -j"$(nproc)")
echo "package: built $(basename "$deb"/$debian_package)"
