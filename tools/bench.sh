#!/usr/bin/env bash
# The benchmark: start-up of korlfix beside its floors (a bare Qt window with the same
# widgets, an empty Qt window, a raw Xlib window), with no window manager and under openbox,
# and against the portable korlfix made of it (its own copy of Qt);
# the same for KorlFix.exe under Wine beside a minimal Win32 window with and without the
# program's manifest, with the instructions each Windows program and Wine's server run to its
# first frame; the time from a click to the answer for each repair; and the calls
# each repair makes on its slot file. Prints docs/benchmark.md's tables; the last line is the
# korlfix / bare Qt ratio of time to mapped and to text shown, with each one's time from
# mapped to text shown. The measures behind them stay in build/bench-results.
# Usage: tools/bench.sh [PAIRS]   (default 30 rounds of each program after one warm-up)
#        tools/bench.sh --smoke   (3 rounds: that it all works; the test command runs this)
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-30}
[ "$pairs" = --smoke ] && pairs=3
[[ "$pairs" =~ ^[1-9][0-9]*$ ]] || { echo "usage: tools/bench.sh [PAIRS | --smoke]" >&2; exit 2; }

tools/install-deps.sh build window windows bench
# A display of our own with a white root: a window that is mapped but not painted yet shows
# white, so the probe's dark pixels are the window's own text. It does not start over when its
# last client goes (-noreset), which would refuse the next program meanwhile.
if [ -z "${KORLFIX_BENCH_DISPLAY:-}" ]; then
  exec env KORLFIX_BENCH_DISPLAY=1 \
    xvfb-run -a -s "-noreset -wr -screen 0 1920x1080x24 -nolisten tcp" bash "$0" "$@"
fi
jobs=$(nproc)
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target korlfix korl-baseline-window korl-empty-window \
  korl-raw-window korl-startup-probe korl-click-probe korl-repair-once korl-demo-saves >/dev/null
# korlfix and its floors as the Debian package builds korlfix (debian/rules): Debian's flags
# with every hardening (RELRO with BIND_NOW, PIE, fortify, the stack protector), as debhelper
# hands them to CMake (the preprocessor's with the compiler's), and no build type of CMake's
# own; the probes are the default build's.
package_build=$PWD/build/bench-package
(
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
  cmake -S . -B "$package_build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$package_build" -j "$jobs" --target korlfix korl-baseline-window \
    korl-empty-window korl-box-window korl-raw-window >/dev/null
)
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" \
  --target KorlFix korl-bench-win32-manifest korl-bench-win32-plain korl-wine-session >/dev/null
here=$PWD
bin=$PWD/build/default
# The programs measured: the package's korlfix where the test command's package step has made
# the package here (build/deb), else the same build of it; the floors built alike.
floors=$package_build/bench
player_korlfix=$package_build/window/korlfix
korlfix_is="korlfix built as the package builds it"
deb=$(. cmake/release-names.txt && ls build/deb/$debian_package 2>/dev/null | head -n 1 || true)
# The instructions of a start are counted by the processor's counter where the kernel gives us
# one, else by Valgrind's callgrind, which counts the same ones run after run: a few rounds do
# (and one in the smoke run, where a start under it takes seconds, under Wine tens of them).
counter=$("$bin/bench/korl-startup-probe" --counter)
if [ "$counter" = perf ]; then
  counted_pairs=$((pairs < 20 ? pairs : 20))
else
  counter=callgrind counted_pairs=$((pairs < 5 ? 1 : 5))
fi
win=$PWD/build/windows/bin
report() { python3 "$here/bench/report.py" "$@"; }

# Everything of a run stays in one folder of the build tree: the demo saves are on the disk of
# the build folder (where a repair's fsync really goes to the disk, unlike a tmpfs), and the
# folder goes at the end.
work=$(mktemp -d "$PWD/build/bench.XXXXXX")
if [ -n "$deb" ]; then
  dpkg-deb -x "$deb" "$work/deb"
  player_korlfix=$work/deb/usr/bin/korlfix
  korlfix_is="the package's korlfix, $(basename "$deb")"
fi
openbox='' wine_running=''
stop_openbox() {
  if [ -n "$openbox" ]; then
    kill "$openbox" 2>/dev/null || true
    wait "$openbox" 2>/dev/null || true
    openbox=''
  fi
}
cleanup() {
  stop_openbox
  if [ -n "$wine_running" ]; then
    "$here/cmake/wine-session.sh" "$WINEPREFIX" end
    rm -f "$WINEPREFIX/wineserver"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime  # Qt warns on every start without one

start_openbox() {
  # Title and close box only, as the desktops people use draw a window that asks for no more.
  sed 's|<titleLayout>[^<]*</titleLayout>|<titleLayout>NLC</titleLayout>|' \
    /etc/xdg/openbox/rc.xml >"$work/openbox.xml"
  openbox --sm-disable --config-file "$work/openbox.xml" >/dev/null 2>&1 &
  openbox=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "bench: openbox did not start" >&2
  exit 1
}

# Windows programs run in a prefix of the benchmark's own, without the virtual desktop of the
# tests' prefix (cmake/wine-prefix.sh): each Win32 top-level window is then an X window of its
# own, titled as the program titles it, which the probe watches as it watches a Qt window.
# One Wine server and its system processes serve every run, as in a desktop session.
export WINEPREFIX=$PWD/build/bench-wine-prefix
start_wine() {
  # Wine's environment in this shell, for the probe's Wine starts too; the server's folder,
  # named in the prefix, goes with the run's folder.
  mkdir "$work/wine-tmp"
  export TMPDIR=$work/wine-tmp
  . "$here/cmake/wine-env.sh" "$WINEPREFIX"
  if [ ! -e "$WINEPREFIX/.made" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.made"
  fi
  wine_running=1
  # Wine's system processes would otherwise stop after every program and start again with
  # the next, which costs more, and more unevenly, than the program itself.
  "$here/cmake/wine-session.sh" "$WINEPREFIX" start "$win/korl-wine-session.exe"
  find_wine_server
}

# The prefix's Wine server, whose instructions the probe counts beside a Windows program's: the
# server runs in a folder named after the prefix's device and inode.
wine_server=''
find_wine_server() {
  local folder pid
  folder=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
  for pid in $(pgrep wineserver); do
    [[ $(readlink "/proc/$pid/cwd") == */"$folder" ]] && wine_server=$pid
  done
  [ -n "$wine_server" ] || { echo "bench: no Wine server of $WINEPREFIX is running" >&2; exit 1; }
}

"$bin/tools/korl-demo-saves" "$work/saves" >/dev/null
cd "$work/saves"
slots=(slot?.sav)  # what korlfix lists here, given to the floors that show a list

# Set, the probe also counts the instructions of a start: with the processor's counter (and
# ends it with SIGKILL), or it runs it under callgrind, in a folder of its own for the counts.
counting=''
launch() {
  local probe=$bin/bench/korl-startup-probe counts=() own=() counted=''
  if [ -n "$counting" ] && [ "$counter" = perf ]; then
    own=(--count)
    [ -z "$wine_server" ] || counts=(--count-with "$wine_server")
  elif [ -n "$counting" ]; then
    counted=$(mktemp -d "$work/callgrind.XXXXXX")
    own=(--callgrind "$counted") counts=(--callgrind "$counted")
  fi
  launch_one "$@" || { [ -z "$counted" ] || rm -rf "$counted"; return 1; }
  [ -z "$counted" ] || rm -rf "$counted"
}
launch_one() {
  case $1 in
    korlfix) "$probe" "${own[@]}" "$player_korlfix" ;;
    portable) "$probe" "${own[@]}" "$work/portable/korlfix" ;;
    bare-qt) "$probe" "${own[@]}" "$floors/korl-baseline-window" "${slots[@]}" ;;
    empty-qt) "$probe" --no-text "$floors/korl-empty-window" ;;
    raw-x) "$probe" "$floors/korl-raw-window" "${slots[@]}" ;;
    KorlFix.exe) "$probe" "${counts[@]}" wine "$win/KorlFix.exe" ;;
    win32-manifest) "$probe" "${counts[@]}" wine "$win/korl-bench-win32-manifest.exe" "${slots[@]}" ;;
    win32-plain) "$probe" "${counts[@]}" wine "$win/korl-bench-win32-plain.exe" "${slots[@]}" ;;
  esac
}

# A start that shows no window (now and then Wine turns one away on a busy machine) measures
# nothing: it is tried again, up to 3 times, and the output says so.
launch_measured() {
  local try
  for try in 1 2 3; do
    launch "$1" && return 0
    echo "bench: $1 gave no measure, try $try of 3" >&2
  done
  return 1
}

# Round 0 starts each program once, not counted; then PAIRS rounds start each once more, in
# the listed order in even rounds and the reverse in odd ones, so that of any two programs
# each goes first in half the rounds. Two programs' figures of one round make a pair.
rounds() {
  local env=$1 round i result
  shift
  local programs=("$@")
  for round in $(seq 0 "$pairs"); do
    for i in "${!programs[@]}"; do
      [ $((round % 2)) -eq 0 ] || i=$((${#programs[@]} - 1 - i))
      result=$(launch_measured "${programs[$i]}")
      [ "$round" -eq 0 ] || echo "$env $round ${programs[$i]} $result" >>"$measures"
    done
  done
}

linux=(korlfix bare-qt empty-qt raw-x)
windows=(KorlFix.exe win32-manifest win32-plain)
measures=$work/startup
rounds none "${linux[@]}"
# The portable korlfix made of this very build (tools/linux_bundle.py) against it: the same
# program with its own copy of Qt, found through its DT_RPATH and qt.conf. A system newer
# than the portable's floor makes none and says so.
portable='' status=0
python3 "$here/tools/linux_bundle.py" stage "$player_korlfix" "$work/portable" || status=$?
case $status in
  0) portable=1 && rounds none-portable korlfix portable ;;
  77) ;;
  *) exit "$status" ;;
esac
start_wine
rounds none-wine "${windows[@]}"
start_openbox
rounds openbox "${linux[@]}"
rounds openbox-wine "${windows[@]}"

# Click to answer, under the window manager that gives the boxes the keyboard: korlfix and
# the floor that brings up bare boxes with the same texts, each on demo saves of its own, run
# by run in alternating order, so that each run's first click (with the run's first box) and
# a later one make pairs; then a few runs of each under callgrind, which counts the
# instructions of each click instead.
click_run() {  # PROGRAM RUN [--callgrind FOLDER]
  local program=$1 run=$2
  shift 2
  rm -rf "$work/click" && "$bin/tools/korl-demo-saves" "$work/click" >/dev/null
  # On the disk already, as a player's saves are long before the tool starts: else the first
  # repair's fsync writes out the whole file just made, which the floor never asks for.
  sync -- "$work/click"/slot?.sav
  (
    cd "$work/click"
    case $program in
      korlfix) "$bin/bench/korl-click-probe" "$@" 1 "$player_korlfix" ;;
      box-floor) "$bin/bench/korl-click-probe" "$@" 1 "$floors/korl-box-window" slot?.sav ;;
    esac
  ) | sed "s/^/$program $run /"
}
click_rounds() {  # RUNS [--callgrind]
  local runs=$1 run order counted
  shift
  for run in $(seq "$runs"); do
    order=(korlfix box-floor)
    [ $((run % 2)) -eq 1 ] || order=(box-floor korlfix)
    for program in "${order[@]}"; do
      if [ $# -gt 0 ]; then
        counted=$(mktemp -d "$work/callgrind.XXXXXX")
        click_run "$program" "$run" --callgrind "$counted"
        rm -rf "$counted"
      else
        click_run "$program" "$run"
      fi
    done
  done
}
click_rounds "$pairs" >"$work/clicks"
click_counted_runs=$((counted_pairs < 3 ? counted_pairs : 3))
click_rounds "$click_counted_runs" --callgrind >"$work/click-work"
stop_openbox

# The Windows starts' instructions, in starts of their own after all the timed ones: counted,
# a start under Wine took twice as long here as one not counted.
timed_pairs=$pairs
pairs=$counted_pairs counting=1 measures=$work/work
rounds none-wine "${windows[@]}"
# The Linux starts' the same way, korlfix against the bare Qt window (the X server's not), and
# the portable korlfix against korlfix.
rounds none korlfix bare-qt
[ -z "$portable" ] || rounds none-portable portable korlfix
pairs=$timed_pairs counting='' measures=$work/startup

# Each repair of the table once under strace, where it may trace (a container can forbid it),
# on the demo save in the Surveillance Room, which every repair changes.
footprint=()
if strace -qq -o /dev/null true 2>/dev/null; then
  slot=slot2.sav
  while read -r repair min_read min_written; do
    "$bin/tools/korl-demo-saves" "$work/io" >/dev/null
    (cd "$work/io" && strace -qq -f -y -o "$work/trace.$repair" "$bin/bench/korl-repair-once" "$repair" "$slot" >/dev/null)
    footprint+=("$repair=$slot=$work/trace.$repair=$min_read=$min_written")
  done < <("$bin/bench/korl-repair-once" --list)
else
  echo "bench: strace cannot trace here: no table of the slot file's calls" >&2
fi

# The measures behind the tables, kept until the next run.
results=$here/build/bench-results
rm -rf "$results" && mkdir -p "$results"
cp "$work/startup" "$work/work" "$work/clicks" "$work/click-work" "$results/"
[ ${#footprint[@]} -eq 0 ] || cp "$work"/trace.* "$results/"

qt=$(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null | sed 's/[+-].*//')
echo "Run of $(date -u '+%Y-%m-%d %H:%M') UTC: $(nproc) cores ($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)), $(. /etc/os-release && echo "$PRETTY_NAME"), Qt $qt, $(wine --version); $pairs rounds after one warm-up of each program; korlfix is $korlfix_is, the Qt floors built alike."
header() {
  echo
  echo "$1"
  echo
  echo "| program | mapped (ms) | ÷ next row, per pair | text shown (ms) | ÷ next row, per pair | peak RSS (MiB) |"
  echo "|---|---:|---:|---:|---:|---:|"
}
rows_linux=(korlfix=korlfix "bare-qt=bare Qt window, same four widgets" "empty-qt=empty Qt window"
  "raw-x=raw Xlib window, rectangles and text")
rows_windows=("KorlFix.exe=KorlFix.exe" "win32-manifest=minimal Win32 window, same four controls, with the manifest"
  "win32-plain=the same without the manifest")
header "Linux, Xvfb with no window manager:"
report startup "$work/startup" none "${rows_linux[@]}"
header "Linux, Xvfb with openbox:"
report startup "$work/startup" openbox "${rows_linux[@]}"
header "Windows under Wine, Xvfb with no window manager:"
report startup "$work/startup" none-wine "${rows_windows[@]}"
header "Windows under Wine, Xvfb with openbox:"
report startup "$work/startup" openbox-wine "${rows_windows[@]}"
echo
if [ "$counter" = perf ]; then
  counted_what="instructions in user mode, by the processor's counter, up to the program's text shown"
else
  counted_what="instructions in user mode, by Valgrind's callgrind, up to the frame that shows the program's text and over its whole start, to its waiting with nothing left to do"
fi
echo "The work of a Windows start, with no window manager, in $counted_pairs rounds of their own after one warm-up: $counted_what, of the program's own processes and, where the processor counts, of Wine's server meanwhile:"
echo
report work "$work/work" none-wine "${rows_windows[@]}"
echo
echo "The work of a Linux start, with no window manager, in $counted_pairs rounds of their own after one warm-up: $counted_what, of the program's own processes:"
echo
report work "$work/work" none "${rows_linux[@]:0:2}"
if [ -n "$portable" ]; then
  echo
  echo "The portable korlfix made of it, against it, the same way:"
  echo
  report work "$work/work" none-portable "portable=portable korlfix" korlfix=korlfix
fi
echo
echo "From the press of a button on a selected slot to the program's box being mapped (ms), under openbox, in $pairs runs of each program (medians and IQR):"
echo
report clicks "$work/clicks" 1 1 korlfix=korlfix "box-floor=bare boxes"
echo
echo "The same clicks' work, in $click_counted_runs runs of each under callgrind: instructions in user mode (millions) from the program's waiting before the press to its waiting with the box shown:"
echo
report clicks "$work/click-work" 2 1e6 korlfix=korlfix "box-floor=bare boxes"
if [ ${#footprint[@]} -gt 0 ]; then
  echo
  echo "Calls on the slot file, one run of each repair (answered Yes):"
  echo
  report calls "${footprint[@]}"
fi
echo
[ -z "$portable" ] || report ratio "$work/startup" portable korlfix "ratio portable/korlfix"
report ratio "$work/startup" korlfix raw-x "ratio korlfix/raw-X"
report ratio "$work/startup" korlfix bare-qt "ratio korlfix/bare"
