#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the Linux build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build under Wine, the release
# files built a second time to the same bytes, the repair fuzzer for a bounded time, and the
# Linux and Windows builds' tests and the package again on a fresh Debian 13; meanwhile, in
# the background, the README's commands as a normal user.
# Usage: tools/test.sh [STEP...]     (every step, or only those given, in this order:
#        format windows default user deb portable source asan zip reproducible bench fuzz debian13)
#        tools/test.sh --from STEP   (that step and every one after it)
# A step takes what the steps before it build: default and asan the windows build's
# KorlFix.exe (their tests under Wine are left out without one); deb default; portable deb
# and default; zip windows; reproducible windows and deb; debian13 deb. The command stops at
# the first step that fails, and says how to go on from it.
set -euo pipefail
cd "$(dirname "$0")/.."

all_steps="format windows default user deb portable source asan zip reproducible bench fuzz debian13"
if [ "${1:-}" = --from ]; then
  [ $# -eq 2 ] && [[ " $all_steps " == *" $2 "* ]] ||
    { echo "test: --from takes one step (steps: $all_steps)" >&2; exit 2; }
  from=$2 && set --
  for step in $all_steps; do [ "$step" != "$from" ] && [ $# -eq 0 ] || set -- "$@" "$step"; done
fi
steps=" ${*:-$all_steps} "
for step in $steps; do
  [[ " $all_steps " == *" $step "* ]] || { echo "test: no step $step (steps: $all_steps)" >&2; exit 2; }
done
chosen() { [[ $steps == *" $1 "* ]]; }

# One install of everything: the builds, the window tests, the Windows build, the fuzzer, the
# benchmark's smoke run, the icon's tools and Qt's translations, and the Debian build with
# the checks of what the packages carry.
tools/install-deps.sh build window german windows fuzz bench desktop package debian13

# What the tests make for a while (working folders, Wine's server folder, xvfb-run's
# authority file) stays in the build tree and goes at the end.
export TMPDIR=$PWD/build/tmp
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"

# On leaving: what runs in the background ends, and a failed step says how to go on from it.
background=() step=
leave() {
  local status=$?
  for job in "${background[@]}"; do kill -- -"$job" 2>/dev/null || true; done
  if [ "$status" -ne 0 ] && [ -n "$step" ]; then
    echo "test: the step $step failed (status $status); after a fix, go on from it with: bash tools/test.sh --from $step" >&2
  fi
}
trap leave EXIT
begin() { step=$1; echo "== ${2:-$1}"; }  # STEP [TITLE]

# The Debian 13 base the portable and Debian 13 steps copy their roots from, debootstrapped
# (where it is missing or old) in the background while the builds take the cores: it mostly
# waits on the network. Those steps wait for it, and say why where none could be made.
if chosen portable || chosen debian13; then
  setsid tools/debian13-root.sh base >"$TMPDIR/debian13-base.log" 2>&1 &
  background+=($!)
fi

if chosen format; then
  begin format
  tools/source-files.sh '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
  # The one form Debian 12's clang-format (14) and Debian 13's (19) are known to write apart: a
  # zeroed C struct with its braces after the name (19 drops the space). Written "= {}", both
  # leave it alone.
  zeroed=$(tools/source-files.sh '*.cpp' '*.h' | xargs -0 grep -nE 'struct [a-z_]+ [A-Za-z_]+ ?\{\};' || true)
  if [ -n "$zeroed" ]; then
    echo "$zeroed" >&2
    echo "format: write these as 'struct NAME Variable = {};', which clang-format 14 and 19 agree on" >&2
    exit 1
  fi
  echo "format: every source file as .clang-format has it"
fi


jobs=$(nproc)
configure=()  # more for the next preset's configure step
run_preset() {  # PRESET [CTEST_ARGUMENT...]
  chosen "$1" || return 0
  begin "$1"
  cmake --preset "$1" "${configure[@]}" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  # Each test skipped, with what it said of why, one line each after ctest's own summary.
  local status=0 report=$TMPDIR/ctest-$1.xml
  tools/with-display.sh ctest --preset "$@" -j "$jobs" --output-junit "$report" || status=$?
  [ ! -f "$report" ] || tools/skipped-tests.py "$report"
  return "$status"
}

# KorlFix.exe and its tests, cross-built and run under Wine in build/wine-prefix. First, as the
# Linux builds' tests that drive KorlFix.exe under Wine take it from here.
run_preset windows
[ ! -f build/windows/bin/KorlFix.exe ] ||
  configure=(-DKORLFIX_WINDOWS_PROGRAM="$PWD/build/windows/bin/KorlFix.exe")

# The tests that start korlfix itself (labelled "program") run once, in the package's step, on
# the korlfix the package carries rather than on this build's.
run_preset default -LE program

# The README's commands as a normal user, in the background of the steps after it: CI runs as
# root, where a test that a user would fail on passes (tools/check-user.sh).
if chosen user; then
  setsid tools/check-user.sh >"$TMPDIR/user.log" 2>&1 &
  user_pass=$!
  background+=("$user_pass")
fi

# The Debian package, built by dpkg-buildpackage in build/deb and checked there: lintian, the
# desktop files, and the end-to-end tests on the korlfix it installs. Where KORLFIX_INSTALLED_DEB
# names a package built elsewhere and installed here (the Debian 13 step's), that one instead.
if chosen deb; then
  begin deb "package: deb"
  tools/check-deb.sh ${KORLFIX_INSTALLED_DEB:+--installed "$KORLFIX_INSTALLED_DEB"}
fi

# The portable korlfix for other Linux systems, made of the package's program, and tried in a
# Debian 13 root without Qt where one can be made.
if chosen portable; then
  begin portable "package: portable"
  tools/check-bundle.sh
fi

# The source as another distribution builds it: plain CMake, without debian/ or with a Debian
# revision in its changelog, the latter from a read-only tree into a folder elsewhere, with all
# its tests.
if chosen source; then
  begin source
  tools/check-source.sh
fi

run_preset asan

# The zip for Windows users, which the windows preset builds: exactly the program, the
# players' README.txt and LICENSE.txt, both with Windows line ends, and the program in it works
# (the end-to-end driver finds the KorlFix.exe that stands beside it).
if chosen zip; then
  begin zip "package: zip"
  unzipped=build/windows/unzipped
  rm -rf "$unzipped" && mkdir -p "$unzipped"
  (cd "$unzipped" && cmake -E tar xf ../KorlFix-*-windows.zip)
  [ "$(ls "$unzipped" | tr '\n' ' ')" = "KorlFix.exe LICENSE.txt README.txt " ] ||
    { echo "package: the zip should hold KorlFix.exe, LICENSE.txt and README.txt, not: $(ls "$unzipped")" >&2; exit 1; }
  for text in README.txt LICENSE.txt; do
    if LC_ALL=C grep -qv $'\r$' "$unzipped/$text"; then
      echo "package: $text in the zip has lines without Windows line ends" >&2; exit 1
    fi
  done
  if grep -n 'build/\|tools/\|\.sh' "$unzipped/README.txt"; then
    echo "package: README.txt sends Windows players to build paths" >&2; exit 1
  fi
  cp build/windows/bin/korl_windows_e2e_tests.exe "$unzipped/"
  tools/with-display.sh cmake/wine-run.sh "$PWD/build/wine-prefix" "$unzipped/korl_windows_e2e_tests.exe" \
    --gtest_filter='Repairs/RepairRunTest.*' --gtest_brief=1
  cmake/wine-env.sh "$PWD/build/wine-prefix" wineserver -w || true
fi

# KorlFix.exe, the zip and the .deb built a second time, from a copy of the checkout in
# build/repro, and compared byte for byte with the builds above.
if chosen reproducible; then
  begin reproducible
  tools/check-reproducible.sh
fi

# The benchmark is slow and noisy, so it is not a test; three rounds of it show that every
# probe and floor still works (it starts a display of its own).
if chosen bench; then
  begin bench "bench smoke"
  tools/bench.sh --smoke | tail -n 1
fi

if chosen fuzz; then
  begin fuzz
  tools/fuzz.sh "${KORLFIX_FUZZ_SECONDS:-30}"
fi

# The README's commands as a newcomer on Debian 13 runs them, in a fresh root of it, and the
# package built above installed there (tools/check-debian13.sh). Where no such root can be
# made here (not root, no namespaces, the archive out of reach) it says so and the rest goes on.
if chosen debian13; then
  begin debian13
  status=0
  tools/check-debian13.sh || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
fi

if chosen user; then
  begin user "user (a normal user's run, beside the other steps)"
  status=0
  wait "$user_pass" || status=$?
  cat "$TMPDIR/user.log"
  [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
fi

rm -rf "$TMPDIR"
