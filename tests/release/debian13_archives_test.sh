#!/usr/bin/env bash
# tools/debian13-archives.sh takes the Debian 13 root's archives from what this machine's apt
# reads: the suites of its release, from the one-line and the deb822 forms of apt's sources,
# and nothing of another archive, a source archive or a disabled one. A machine whose apt
# reads none gives none (and the Debian 13 step then says it cannot make a root).
# Usage: debian13_archives_test.sh SOURCE_DIR WORK_DIR   (WORK_DIR is made anew and removed)
set -euo pipefail
script=$1/tools/debian13-archives.sh
work=$2
rm -rf "$work"
trap 'rm -rf "$work"' EXIT

failed=0
expect() { # WHAT EXPECTED_LINE... : the archives read in $work/apt, as the root would read them
  local what=$1 read
  shift
  read=$("$script" "$work/apt" bookworm)
  if [ "$read" != "$(printf '%s\n' "$@" | sed '/^$/d')" ]; then
    echo "debian13 archives: $what: read [$(echo "$read" | tr '\n' ';')], not [$(printf '%s;' "$@")]" >&2
    failed=1
  fi
}

# deb822, as Debian 12 installs it, with a key inline, a disabled stanza, a source archive and
# another vendor's archive beside it.
mkdir -p "$work/apt/sources.list.d"
cat >"$work/apt/sources.list.d/debian.sources" <<'SOURCES'
# The main archive
Types: deb
URIs: http://mirror.example.org/debian https://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

types: deb deb-src
uris: http://security.example.org/debian-security
suites: bookworm-security
components: main
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 Suites: sid
 .
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
URIs: http://old.example.org/debian
Suites: bookworm-backports
Components: main
Enabled: no

Types: deb-src
URIs: http://mirror.example.org/debian
Suites: bookworm
Components: main
SOURCES
cat >"$work/apt/sources.list.d/vendor.sources" <<'SOURCES'
Types: deb
URIs: https://vendor.example.com/apt
Suites: nodistro
Components: main
SOURCES
expect "deb822" \
  "http://mirror.example.org/debian trixie main contrib" \
  "http://mirror.example.org/debian trixie-updates main contrib" \
  "https://deb.debian.org/debian trixie main contrib" \
  "https://deb.debian.org/debian trixie-updates main contrib" \
  "http://security.example.org/debian-security trixie-security main"

# The one-line form, with options and comments, in sources.list and in sources.list.d.
rm "$work/apt/sources.list.d/"*
cat >"$work/apt/sources.list" <<'SOURCES'
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example.org/debian bookworm main # the main one
# deb http://commented.example.org/debian bookworm main
deb-src http://mirror.example.org/debian bookworm main
deb http://mirror.example.org/debian sid main
SOURCES
echo "deb http://security.example.org/debian-security bookworm-security main" \
  >"$work/apt/sources.list.d/security.list"
expect "one-line" \
  "http://mirror.example.org/debian trixie main" \
  "http://security.example.org/debian-security trixie-security main"

# Only another vendor's archive, or none at all.
rm -r "$work/apt" && mkdir -p "$work/apt/sources.list.d"
echo "deb https://vendor.example.com/apt nodistro main" >"$work/apt/sources.list"
expect "another vendor's archive alone" ""
rm -r "$work/apt" && mkdir -p "$work/apt"
expect "no sources" ""

[ "$failed" = 0 ] && echo "debian13 archives: the suites of this machine's release, in either form"
exit "$failed"
