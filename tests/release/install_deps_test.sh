#!/usr/bin/env bash
# tools/install-deps.sh on a machine that lacks every package and the German locale: as a
# normal user, from another folder, it changes nothing, fails, and prints one command that does
# all of it (itself under sudo, by its full path, for the groups given), naming each package
# once; as root, that command installs each package once. apt-get, locale-gen, sudo, id,
# dpkg-query and locale are stand-ins here, which note how they were called.
# Usage: install_deps_test.sh SOURCE_DIR WORK_DIR   (WORK_DIR is made anew and removed)
set -euo pipefail
script=$(realpath "$1/tools/install-deps.sh")
work=$2
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/elsewhere"

# The stand-ins: nothing is installed, no locale but C, the user FAKE_UID.
stand_in() { printf '#!/bin/sh\n%s\n' "$2" >"$work/bin/$1" && chmod +x "$work/bin/$1"; }
stand_in dpkg-query 'exit 1'
stand_in locale 'echo C; echo C.utf8; [ -z "$FAKE_GERMAN" ] || echo de_DE.utf8'
stand_in id '[ "$1" = -u ] && echo "$FAKE_UID" || exec /usr/bin/id "$@"'
for tool in apt-get locale-gen sudo; do
  stand_in "$tool" "echo $tool \"\$@\" >>\"$work/called\""
done

groups="build window german windows fuzz bench desktop package debian13"
failed=0
fail() { echo "install-deps: $*" >&2; failed=1; }

status=0
(cd "$work/elsewhere" && PATH=$work/bin:$PATH FAKE_UID=1000 bash "$script" $groups \
  >"$work/out" 2>"$work/err") || status=$?
[ "$status" -eq 1 ] || fail "as a user it ended with $status, not 1"
[ ! -s "$work/out" ] || fail "as a user it wrote to standard output: $(cat "$work/out")"
[ ! -e "$work/called" ] || fail "as a user it ran: $(cat "$work/called")"
[ "$(wc -l <"$work/err")" -eq 2 ] || fail "as a user it wrote not two lines but: $(cat "$work/err")"
command=$(sed -n 2p "$work/err")
[ "$command" = "  sudo bash $script $groups" ] ||
  fail "as a user its command is [$command], not [  sudo bash $script $groups]"
names=$(sed -n '1s/^Missing: [0-9]* packages (\([^)]*\)) and the locale de_DE.UTF-8; install them with:$/\1/p' "$work/err")
[ -n "$names" ] || fail "its first line names no packages and the locale: $(sed -n 1p "$work/err")"
twice=$(echo "$names" | tr ' ' '\n' | sort | uniq -d | tr '\n' ' ')
[ -z "$twice" ] || fail "it names more than once: $twice"
count=$(sed -n '1s/^Missing: \([0-9]*\) packages.*/\1/p' "$work/err")
[ "$count" = "$(echo "$names" | wc -w)" ] || fail "it counts $count packages and names $(echo "$names" | wc -w)"

# That command as root, with the locale there: one apt-get install with each package once.
(cd "$work/elsewhere" && PATH=$work/bin:$PATH FAKE_UID=0 FAKE_GERMAN=yes bash "$script" $groups \
  >/dev/null 2>&1) || fail "as root it failed"
installed=$(sed -n 's/^apt-get .* install -y -qq --no-install-recommends //p' "$work/called")
[ "$installed" = "$names" ] ||
  fail "as root it installed [$installed], not the packages it named [$names]"

[ "$failed" = 0 ] &&
  echo "install-deps: as a user, one command for $count packages and the locale; as root, each installed once"
exit "$failed"
