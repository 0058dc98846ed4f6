#!/usr/bin/env bash
# The self-test of tools/check-reproducible.sh's comparison of the portable korlfix: a first
# build's folder and a release's, made here of small tarballs. It must fail where the
# release's SHA256SUMS lists a portable korlfix the first build did not make (a glob that
# matches nothing must not pass), where the first build made one the release lacks and where
# the two differ; and pass where they are the same and where neither made one.
set -euo pipefail
check=$(dirname "$0")/check-reproducible.sh
. "$(dirname "$0")/../cmake/release-names.txt"  # the release files' names, a * for the version
work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
name=${portable_tarball/\*/1.0}
folder_name=${name%.tar.*}

# A tarball of one folder holding one file with TEXT in it.
tarball() { # FILE TEXT
  local folder
  folder=$(mktemp -d "$work/folder.XXXXXX")
  mkdir "$folder/$folder_name"
  printf '%s\n' "$2" >"$folder/$folder_name/korlfix"
  tar --create --xz --mtime=@0 --sort=name -C "$folder" -f "$1" "$folder_name"
  rm -rf "$folder"
}

failed=0
# CASE FIRST RELEASED EXPECTED: FIRST and RELEASED each "none", "a" or "b" (two tarballs that
# differ in one byte); EXPECTED "pass" or "fail".
try() {
  local case=$1 first=$work/$1/first released=$work/$1/released status=0 said
  mkdir -p "$first" "$released"
  [ "$2" = none ] || tarball "$first/$name" "$2"
  [ "$3" = none ] || tarball "$released/$name" "$3"
  printf '%064d  %s\n' 0 "${source_tarball/\*/1.0}" >"$released/$checksums"  # the release's other files
  [ "$3" = none ] || (cd "$released" && sha256sum "$name" >>"$checksums")
  said=$(bash "$check" portable "$first" "$released" 2>&1) || status=$?
  if { [ "$4" = pass ] && [ "$status" != 0 ]; } || { [ "$4" = fail ] && [ "$status" = 0 ]; }; then
    echo "check-reproducible-test: $case: expected it to $4, it ended with $status: $said" >&2
    failed=1
  else
    echo "check-reproducible-test: $case: it ${4/pass/passe}s: $said" | head -n 1
  fi
}
try listed-but-not-made none a fail
try made-but-not-listed a none fail
try the-two-differ a b fail
try the-same a a pass
try neither-made-one none none pass
exit "$failed"
