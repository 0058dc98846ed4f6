#!/usr/bin/env bash
# The test command as a newcomer on Debian 13 runs it, and the package built here (on Debian
# 12, where the release is made) installed there as a player installs it: in a fresh Debian 13 root (tools/debian13-root.sh,
# build/debian13/root), as root, from a repository of the checkout's files (committed or not)
# in /root, tools/test.sh installs what it needs and runs the format check, the windows,
# default and asan presets' tests (Wine 10, GCC 14, Qt 6.8), the README's commands as a normal
# user made there (tools/check-user.sh), the benchmark's smoke run and
# the fuzzer for 10 seconds (clang 19); then `apt-get install` installs
# build/deb's package, and the test command's package step checks it as installed (lintian,
# the desktop files, the end-to-end tests on the korlfix apt installed: tools/check-deb.sh).
# asan runs there for what only Qt 6.8 shows (its leaks, which the sanitizer's suppressions
# must name narrowly); the bench as it starts Wine its own way; the fuzzer as it builds with
# the release's clang. The release files' steps stay on Debian 12, where the release is made:
# the zip and the source tarball are the windows build's and the tree's, the same on either,
# and a second build of them on Debian 13 would only be compared with itself.
# The root goes when all passes and stays for a look when not. Where no root can be made
# here, says so in one line and exits with 77.
# Takes: build/deb's package (tools/build-deb.sh), and the base of the roots
# (tools/debian13-base.sh), made here where it is missing. Makes: build/debian13.
set -euo pipefail

cd "$(dirname "$0")/.."
. cmake/release-names.txt  # the release files' names, a * for the version
package=$(ls build/deb/$debian_package 2>/dev/null) ||
  { echo "debian13: no build/deb/$debian_package: run tools/build-deb.sh first" >&2; exit 1; }
root=$PWD/build/debian13/root
tools/debian13-root.sh "$root"
mkdir "$root/root/korlfix"
tools/copy-checkout.sh --repository "$root/root/korlfix"
cp "$package" "$root/root/"
status=0
tools/debian13-run.sh "$root" bash /root/korlfix/tools/debian13-inside.sh \
  "/root/$(basename "$package")" || status=$?

# Whatever the run's end, it leaves no mount and no process behind: the namespaces' first
# process, which names the root, is gone, and the kernel ends the rest with it.
left=$(findmnt -rn -o TARGET | grep -F "$root" || true)
for process in /proc/[0-9]*; do
  if { tr '\0' ' ' <"$process/cmdline"; } 2>/dev/null | grep -qF " $root "; then left+=" process ${process#/proc/}"; fi
done
[ -z "$left" ] || { echo "debian13: the root's run left behind: $left" >&2; exit 1; }
[ "$status" -eq 0 ] || { echo "debian13: failed (the root stays in $root)" >&2; exit "$status"; }
rm -rf --one-file-system "$root"
built_on=$(. /etc/os-release && echo "${PRETTY_NAME:-$ID}")
echo "debian13: the tests, as root and as a normal user, and the package built here on $built_on, pass on Debian 13 (${SECONDS}s)"
