#!/usr/bin/env bash
# In the source tarball unpacked, which has no repository, the test command's listing of the
# source files (tools/source-files.sh) must give exactly the tarball's files, and its format
# check (tools/check-format.sh) must pass.
# Takes: build/source's tarball (tools/tree-tarball.sh). Makes: build/source/listing.
set -euo pipefail
cd "$(dirname "$0")/.."

tarball=$(echo "$PWD"/build/source/*.tar.gz)  # named by tools/tree-tarball.sh alone
[ -f "$tarball" ] || { echo "listing: no tarball in build/source: run tools/tree-tarball.sh first" >&2; exit 1; }
tree=$PWD/build/source/listing
rm -rf "$tree" && mkdir -p "$tree"
tar -xzf "$tarball" -C "$tree" --strip-components=1

listed=$(cd "$tree" && tools/source-files.sh | tr '\0' '\n' | sort)
packed=$(tar -tzf "$tarball" | sed -n "s|^$(basename "$tarball" .tar.gz)/\(.*[^/]\)\$|\1|p" | sort)
[ "$listed" = "$packed" ] ||
  { echo "listing: in the unpacked tarball, tools/source-files.sh lists other files than it holds (<: only held, >: only listed)" >&2
    diff <(echo "$packed") <(echo "$listed") >&2 || true; exit 1; }
"$tree/tools/check-format.sh" >/dev/null
echo "listing: the unpacked tarball's $(echo "$listed" | wc -l) files listed without git, formatted"
