#!/usr/bin/env bash
# The Debian archives apt reads in APT_DIR (/etc/apt), one "URI SUITE COMPONENTS..." line
# each, for the suites of the release CODENAME (bookworm, bookworm-updates, bookworm-security),
# made the same suites of Debian 13 (trixie): the archives a Debian 13 root reads
# (tools/debian13-base.sh); from both the one-line and the deb822 forms of sources.
# Takes: APT_DIR. Makes: nothing (the lines on standard output; none for an empty CODENAME).
# Usage: tools/debian13-archives.sh APT_DIR CODENAME
set -euo pipefail
[ $# -eq 2 ] || { echo "Usage: tools/debian13-archives.sh APT_DIR CODENAME" >&2; exit 2; }
dir=$1 codename=$2 suite=trixie
[ -n "$codename" ] || exit 0
{
  for file in "$dir/sources.list" "$dir"/sources.list.d/*.list; do
    [ ! -f "$file" ] ||
      sed -E 's/#.*//; s/\[[^]]*\]//' "$file" | awk '$1 == "deb" { $1 = ""; print }'
  done
  for file in "$dir"/sources.list.d/*.sources; do
    [ ! -f "$file" ] ||
      awk 'function flush() {
             if (types ~ /(^| )deb( |$)/ && enabled != "no")
               for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uris[u], suites[s], components
             types = enabled = components = ""; nu = ns = 0
           }
           /^#/ { next }
           /^[ \t]*$/ { flush(); next }
           /^[ \t]/ { next }  # a field continued (an inline key): none of ours
           { i = index($0, ":"); key = tolower(substr($0, 1, i - 1)); value = substr($0, i + 1) }
           key == "types" { types = value }
           key == "enabled" { enabled = tolower(value); gsub(/[ \t]/, "", enabled) }
           key == "uris" { nu = split(value, uris) }
           key == "suites" { ns = split(value, suites) }
           key == "components" { components = value }
           END { flush() }' "$file"
  done
} | awk -v codename="$codename" -v suite="$suite" \
  '{ $1 = $1 } $2 == codename || index($2, codename "-") == 1 { $2 = suite substr($2, length(codename) + 1); print }'
