#!/usr/bin/env bash
# The release's source tarball: the last commit of REPOSITORY (git archive), in one folder named
# as the tarball is (korlfix-VERSION), the same bytes for the same commit.
# Takes: REPOSITORY. Makes: TARBALL.
# Usage: tools/source-tarball.sh REPOSITORY TARBALL   (TARBALL: .../korlfix-VERSION.tar.gz)
set -euo pipefail
git -C "$1" archive --format=tar.gz --prefix="$(basename "$2" .tar.gz)/" -o "$2" HEAD
