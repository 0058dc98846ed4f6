#!/usr/bin/env bash
# The README's test command as a newcomer on Debian 13 runs it, and the package built here on
# Debian 12 installed there as a player installs it: in a fresh Debian 13 root
# (tools/debian13-root.sh, build/debian13/root, kept until the next run), as root, from a
# repository of the checkout's files (committed or not) in /root, tools/test.sh installs what
# it needs and runs the format check and the windows and default presets' tests (Wine 10,
# Qt 6.8, GCC 14); then `apt-get install ./korlfix_…deb` installs build/deb's package and
# tools/check-deb.sh --installed checks it there (lintian, the desktop files, the end-to-end
# tests on the korlfix apt installed).
# The other steps are left to Debian 12 as they prove nothing of the release: asan would
# rebuild everything for leaks that the same tests show; the release files, the source
# build and the bench are the same on either.
# Where no root can be made here, says so in one line and exits with 77.
# Needs tools/check-deb.sh run (build/deb/korlfix_*_amd64.deb).
set -euo pipefail

if [ "${1:-}" = --inside ]; then
  # In the root, from the checkout in /root. The install step needs the archive; the tests
  # run without a network, as the root shares this machine's and with it the abstract sockets
  # by which X servers, D-Bus and at-spi are found: the root's would meet the machine's.
  package=$2
  cd "$(dirname "$0")/.."
  tools/test.sh format
  unshare --net tools/test.sh windows default
  echo "== debian13: apt-get install ./$(basename "$package")"
  (cd "$(dirname "$package")" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$(basename "$package")")
  unshare --net tools/check-deb.sh --installed "$package"
  # What the archive no longer has goes from the package cache the roots share.
  apt-get autoclean -qq
  exit
fi

cd "$(dirname "$0")/.."
package=$(ls build/deb/korlfix_*_amd64.deb 2>/dev/null) ||
  { echo "debian13: no build/deb/korlfix_*_amd64.deb: run tools/check-deb.sh first" >&2; exit 1; }
root=build/debian13/root
tools/debian13-root.sh new "$root"
mkdir "$root/root/korlfix"
tools/copy-checkout.sh --repository "$root/root/korlfix"
cp "$package" "$root/root/"
tools/debian13-root.sh run "$root" bash /root/korlfix/tools/check-debian13.sh --inside \
  "/root/$(basename "$package")"
echo "debian13: the tests, and the package built on Debian 12, pass on Debian 13 (${SECONDS}s)"
