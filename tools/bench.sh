#!/usr/bin/env bash
# The startup and memory benchmark and the I/O footprint of each repair.
# Usage: tools/bench.sh [RUNS]   (default 15 runs of each program, alternating)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}

tools/install-deps.sh build window bench
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" \
  --target korlfix korl-baseline-window korl-startup-probe korl-repair-once korl-demo-saves >/dev/null
bin=$PWD/build/default
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime  # Qt warns on every start without one

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure_startup() {
  "$bin/tools/korl-demo-saves" "$work/saves" >/dev/null
  cd "$work/saves"
  for _ in $(seq "$runs"); do
    "$bin/bench/korl-startup-probe" "KORL Fix" "$bin/window/korlfix" >>"$work/korlfix"
    "$bin/bench/korl-startup-probe" "KORL Fix" "$bin/bench/korl-baseline-window" slot?.sav >>"$work/baseline"
  done
  cd - >/dev/null
  local k_map k_drawn k_kb b_map b_drawn b_kb
  k_map=$(cut -d' ' -f1 "$work/korlfix" | median); k_drawn=$(cut -d' ' -f2 "$work/korlfix" | median)
  k_kb=$(cut -d' ' -f3 "$work/korlfix" | median)
  b_map=$(cut -d' ' -f1 "$work/baseline" | median); b_drawn=$(cut -d' ' -f2 "$work/baseline" | median)
  b_kb=$(cut -d' ' -f3 "$work/baseline" | median)
  echo "Start-up and peak resident memory, medians of $runs alternating runs under Xvfb:"
  echo
  echo "| program | start to window mapped (ms) | start to text drawn (ms) | peak RSS (MiB) |"
  echo "|---|---:|---:|---:|"
  awk -v km="$k_map" -v kd="$k_drawn" -v kk="$k_kb" -v bm="$b_map" -v bd="$b_drawn" -v bk="$b_kb" 'BEGIN {
    printf "| korlfix | %.1f | %.1f | %.1f |\n", km, kd, kk / 1024
    printf "| bare Qt window, same four widgets | %.1f | %.1f | %.1f |\n", bm, bd, bk / 1024
    printf "| ratio korlfix / bare | %.2f | %.2f | %.2f |\n", km / bm, kd / bd, kk / bk
  }'
}

# Each repair once under strace: the calls made on the slot file and the bytes moved.
measure_footprint() {
  echo
  echo "I/O footprint on the slot file, one run of each repair (answered Yes):"
  echo
  echo "| repair | calls on the slot file | bytes read / minimum | bytes written / minimum |"
  echo "|---|---|---:|---:|"
  local repair slot min_read min_written
  while read -r repair slot min_read min_written; do
    "$bin/tools/korl-demo-saves" "$work/io" >/dev/null
    (cd "$work/io" && strace -qq -f -y -o "$work/trace" "$bin/bench/korl-repair-once" "$repair" "$slot" >/dev/null)
    grep -F "$slot" "$work/trace" | sed -E "s/^[0-9]+ +//" | grep -v "^execve" >"$work/calls"
    awk -v repair="$repair" -v minr="$min_read" -v minw="$min_written" '
      { name = $0; sub(/\(.*/, "", name); names = names (NR > 1 ? " " : "") name
        result = $NF
        if (name ~ /^pread/) read += result
        if (name ~ /^pwrite/) written += result }
      END { printf "| %s | %s | %d / %d | %d / %d |\n", repair, names, read, minr, written, minw }
    ' "$work/calls"
  done <<'LIST'
fix slot0.sav 6 6
swap slot0.sav 8 8
doubleh slot2.sav 8 4
LIST
}

tools/with-xvfb.sh bash -c "$(declare -f median measure_startup); bin='$bin' work='$work' runs='$runs' measure_startup"
measure_footprint
