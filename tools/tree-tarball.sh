#!/usr/bin/env bash
# The source tarball of the tree's files as they are (committed or not): the release's recipe
# (tools/source-tarball.sh, which tools/release.sh runs on the release's commit) on a scratch
# repository's commit of the tree.
# Takes: the checkout. Makes: build/source's source tarball (build/source made anew).
set -euo pipefail
cd "$(dirname "$0")/.."
. cmake/release-names.txt  # the release files' names, a * for the version

source=$PWD/build/source
version=$(cmake -P cmake/version.cmake)
[ ! -d "$source" ] || chmod -R u+w "$source"  # a read-only tree of a run that was stopped
rm -rf "$source" && mkdir -p "$source/repository"
tools/copy-checkout.sh --repository "$source/repository"
tarball=$source/${source_tarball/\*/$version}
tools/source-tarball.sh "$source/repository" "$tarball"
rm -rf "$source/repository"
echo "tarball: build/source/$(basename "$tarball"), $(tar -tzf "$tarball" | grep -vc '/$') files"
