#!/usr/bin/env bash
# Builds the repair fuzzer and runs it for the given number of seconds (default 30) from the
# seeds the build makes of the table of repairs (build/fuzz/fuzz/seeds, fuzz/make_corpus.cpp);
# fails on any finding. Found inputs stay in build/fuzz/corpus.
# Takes: the checkout. Makes: build/fuzz.
# Usage: tools/fuzz.sh [SECONDS]   (default: KORLFIX_FUZZ_SECONDS, else 30)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${KORLFIX_FUZZ_SECONDS:-30}}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mkdir -p build/fuzz/corpus build/fuzz/findings build/fuzz/tmp
# The fuzzer's slot file lives in the build tree; it removes its folder when it ends, and a
# run that ends on a finding leaves it to the line after the run.
set +e
TMPDIR="$PWD/build/fuzz/tmp" build/fuzz/fuzz/korl_repair_fuzzer -max_total_time="$seconds" -max_len=64 -print_final_stats=1 \
  -artifact_prefix="$PWD/build/fuzz/findings/" "$PWD/build/fuzz/corpus" "$PWD/build/fuzz/fuzz/seeds" 2>&1 |
  grep -E '^(stat::|Done|==|SUMMARY|invariant)'
status=${PIPESTATUS[0]}
set -e
rm -rf build/fuzz/tmp
[ "$status" -eq 0 ] || { echo "fuzz: the fuzzer found a fault (see build/fuzz/findings)" >&2; exit 1; }
echo "fuzz: no finding in ${seconds}s"
