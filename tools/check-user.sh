#!/usr/bin/env bash
# The README's two commands as most newcomers run them, as a normal user rather than root: a
# user made for the run, with a home only it may enter (0700), and a repository of the
# checkout's files (committed or not) there, which it owns. As that user, `bash tools/run.sh`
# builds korlfix and opens its window on the demo folder (on an Xvfb, where the line run.sh
# prints without a display takes a picture of it), and `bash tools/test.sh default` builds the
# default preset and passes its tests. The user, its home and every process of it go at the
# end, however the run ends; a run killed outright is cleaned up by the next.
# Needs root, to make the user, and the packages installed (tools/install-deps.sh, as the test
# command does first). Where no user can be made here, says so in one line and exits with 77.
# Takes: the checkout. Makes: build/user (gone at the end; its log, where it failed,
# build/user.log).
set -euo pipefail
cd "$(dirname "$0")/.."

cannot() { echo "user: no pass as a normal user here: $*" >&2; exit 77; }
[ "$(id -u)" -eq 0 ] || cannot "this run is one already (making another user needs root)"
for tool in useradd userdel runuser; do
  command -v "$tool" >/dev/null || cannot "$tool is missing"
done

# One user per checkout, so that two checkouts' runs side by side do not meet.
name=korlfix-user-$(pwd -P | sha256sum | cut -c1-8)
home=
take_down() {
  if id -u "$name" >/dev/null 2>&1; then
    # Every process of the user's is this run's: Xvfb, Wine's server, what a test left. Found
    # in /proc, as a minimal root (Debian 13's) has no pkill.
    local uid process left
    uid=$(id -u "$name")
    for _ in $(seq 50); do
      left=no
      for process in /proc/[0-9]*; do
        [ "$(stat -c %u "$process" 2>/dev/null)" = "$uid" ] || continue
        kill -KILL "${process#/proc/}" 2>/dev/null && left=yes
      done
      [ "$left" = yes ] || break
      sleep 0.1
    done
    local old_home
    old_home=$(getent passwd "$name" | cut -d: -f6)
    userdel "$name"
    case "$old_home" in */korlfix-user-*) rm -rf --one-file-system "$old_home" ;; esac
  fi
  rm -rf --one-file-system build/user
}
take_down
trap take_down EXIT
trap 'exit 143' TERM HUP INT

# Its home in the build tree, where the user can reach it; else, as for a checkout in /root
# (0700), one in /home, which goes at the end all the same.
mkdir -p build/user
useradd --no-create-home --home-dir "$PWD/build/user/$name" --shell /bin/bash --user-group "$name"
install -d -m 0700 -o "$name" -g "$name" "build/user/$name"
home=$PWD/build/user/$name
if ! runuser -u "$name" -- test -x "$home"; then
  home=/home/$name
  rm -rf --one-file-system "$home"
  usermod --home "$home" "$name"
  install -d -m 0700 -o "$name" -g "$name" "$home"
fi
mkdir "$home/korlfix" "$home/tmp"
tools/copy-checkout.sh --repository "$home/korlfix"
chown -R "$name:$name" "$home/korlfix" "$home/tmp"

log=$PWD/build/user/user.log
as_user() {  # COMMAND: in the user's copy, with a login's environment and no stdin
  runuser -u "$name" -- env -i HOME="$home" USER="$name" LOGNAME="$name" SHELL=/bin/bash \
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 TMPDIR="$home/tmp" ${CI:+CI="$CI"} \
    bash -c "cd ~/korlfix && $1" </dev/null >>"$log" 2>&1
}
status=0
echo "== user: bash tools/run.sh" >"$log"
# The line run.sh gives for a machine without a desktop: it builds, opens the window and
# takes its picture.
as_user 'bash tools/run.sh' || true
run_line=$(sed -n 's/^run: .*virtual screen: //p' "$log" | tail -n 1)
if [ -z "$run_line" ]; then
  echo "user: bash tools/run.sh without a display gave no line to see the window with" >>"$log"
  status=1
else
  as_user "$run_line && test -s korlfix.png" || status=$?
fi
if [ "$status" -eq 0 ]; then
  echo "== user: bash tools/test.sh default" >>"$log"
  as_user 'bash tools/test.sh default' || status=$?
fi
if [ "$status" -ne 0 ]; then
  tail -n 40 "$log" >&2
  echo "user: failed as a normal user ($name, home $home); its output is in build/user.log" >&2
  cp "$log" build/user.log
  exit "$status"
fi
echo "user: as a normal user ($name, home 0700), bash tools/run.sh opened the window and bash tools/test.sh default passed (${SECONDS}s)"
