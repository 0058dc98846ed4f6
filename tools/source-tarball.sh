#!/usr/bin/env bash
# The release's source tarball: the last commit of REPOSITORY (git archive), in one folder named
# as the tarball is without .tar.gz, the same bytes for the same commit.
# Takes: REPOSITORY. Makes: TARBALL (named as cmake/release-names.txt's source_tarball says).
# Usage: tools/source-tarball.sh REPOSITORY TARBALL
set -euo pipefail
git -C "$1" archive --format=tar.gz --prefix="$(basename "$2" .tar.gz)/" -o "$2" HEAD
