#!/usr/bin/env bash
# The Debian 13 step's run inside the root (tools/check-debian13.sh makes the root and runs this
# there, from the checkout in /root): the test command's steps as a newcomer runs them, then
# the package built on Debian 12 installed with apt-get and checked as installed.
# Takes: PACKAGE, the .deb. Makes: the root's build/ (the root goes after the run).
# Usage: tools/debian13-inside.sh PACKAGE
set -euo pipefail
# Installing needs the archive; the tests run without a network, as the root shares this
# machine's and with it the abstract sockets by which X servers, D-Bus and at-spi are found:
# the root's would meet the machine's.
package=$1
cd "$(dirname "$0")/.."
tools/test.sh format
KORLFIX_FUZZ_SECONDS=10 unshare --net tools/test.sh windows default user asan bench fuzz
echo "== debian13: apt-get install ./$(basename "$package")"
(cd "$(dirname "$package")" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$(basename "$package")")
echo "== debian13: tools/check-deb.sh --installed $(basename "$package")"
mkdir -p build/tmp
TMPDIR=$PWD/build/tmp unshare --net tools/check-deb.sh --installed "$package"
rm -rf build/tmp
# What the archive no longer has goes from the package cache the roots share.
apt-get autoclean -qq
