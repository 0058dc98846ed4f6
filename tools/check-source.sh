#!/usr/bin/env bash
# Builds the source as another distribution's packager would, with plain CMake, from the
# source tarball of the tree's files as they are (committed or not) unpacked in build/source:
# once without debian/ (a Fedora, Arch or Flatpak build brings packaging of its own), once
# with a Debian revision and an epoch in debian/changelog's newest entry (as a distribution's
# package of it has). Each builds korlfix and passes the tests of what the release files say
# of the release; then an entry of another upstream version must fail the changelog's test.
# In the unpacked tarball, which has no repository, the test command's listing of the source
# files must give exactly the tarball's files, and its format check must pass. (The release's
# own tarball is built by tools/release.sh, which tools/check-reproducible.sh runs.)
set -euo pipefail
cd "$(dirname "$0")/.."

source=$PWD/build/source
version=$(cmake -P cmake/version.cmake)
rm -rf "$source" && mkdir -p "$source/repository" "$source/no-debian" "$source/revision"

# The tarball as tools/release.sh makes one, of a scratch repository's commit of the tree.
tools/copy-checkout.sh --repository "$source/repository"
tarball=$source/korlfix-$version.tar.gz
git -C "$source/repository" archive --format=tar.gz --prefix="korlfix-$version/" -o "$tarball" HEAD
for tree in no-debian revision; do tar -xzf "$tarball" -C "$source/$tree" --strip-components=1; done

listed=$(cd "$source/revision" && tools/source-files.sh | tr '\0' '\n' | sort)
packed=$(tar -tzf "$tarball" | sed -n "s|^korlfix-$version/\(.*[^/]\)\$|\1|p" | sort)
[ "$listed" = "$packed" ] ||
  { diff <(echo "$packed") <(echo "$listed") >&2
    echo "source: in the unpacked tarball, tools/source-files.sh lists other files than it holds" >&2; exit 1; }
(cd "$source/revision" && tools/source-files.sh '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror)
echo "source: the unpacked tarball's $(echo "$listed" | wc -l) files listed without git, formatted"
rm -r "$source/no-debian/debian"

packaged() { # VERSION: debian/changelog of the revision tree with a newest entry of VERSION
  { printf 'korlfix (%s) unstable; urgency=medium\n\n  * Packaged.\n\n' "$1"
    printf ' -- A Packager <packager@example.org>  Mon, 21 Dec 2026 09:00:00 +0000\n\n'
    cat debian/changelog; } >"$source/revision/debian/changelog"
}
packaged "1:$version-1"

jobs=$((($(nproc) + 1) / 2))
build() { # TREE: configure, build korlfix and run the release files' tests, logged beside it
  local tree=$source/$1 log=$source/$1.log
  { cmake -S "$tree" -B "$tree/build/packager" -DKORLFIX_BENCH=OFF &&
    cmake --build "$tree/build/packager" --target korlfix -j "$jobs" &&
    ctest --test-dir "$tree/build/packager" -R '^(ReleaseDates|DebianChangelogVersion)$' \
      --no-tests=error --output-on-failure; } >"$log" 2>&1 ||
    { tail -40 "$log" >&2; echo "source: the build $1 failed ($log)" >&2; return 1; }
  echo "source: built $1 ($(grep -c 'Passed' "$log") tests of the release files passed)"
}
build no-debian &
without=$!
build revision &
revision=$!
failed=0
wait "$without" || failed=1
wait "$revision" || failed=1
[ "$failed" = 0 ] || exit 1

packaged "9.9.9-1"
if ctest --test-dir "$source/revision/build/packager" -R '^DebianChangelogVersion$' --output-on-failure \
  >"$source/other.log" 2>&1 || ! grep -q "upstream version is not the release's" "$source/other.log"; then
  cat "$source/other.log" >&2
  echo "source: a changelog entry of 9.9.9-1 does not fail the changelog's test for $version" >&2
  exit 1
fi
echo "source: a changelog entry of another upstream version fails its test"
