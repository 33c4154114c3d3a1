#!/usr/bin/env bash
# A desktop user without root on a fresh install: no preference key at all
# (the packages create none) and a machine hive the user cannot write. The
# installed setup tool, driven with real clicks and keys through the X server
# (xdotool): the Option page, German chosen from the list, "Save Option";
# started again, the window is German. Run as root, the tool runs as the user
# nobody; otherwise as the user running the test.
# Needs DISPLAY. Usage: option_saved_without_root_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
fail() { echo "FAIL: $*"; [ -f "$scratch/log" ] && cat "$scratch/log"; exit 1; }
# Generous ceilings: a sanitizer build on a loaded machine starts slowly.
tries=1200  # of 0.1 s

DESTDIR=$scratch/root cmake --install "$build" --component setup --prefix /opt/hvx-cam >"$scratch/install.log"
tool=$scratch/root/opt/hvx-cam/bin/HVXCamSetupTool
home=$scratch/home
mkdir -p "$home" "$scratch/devices" "$scratch/run"
chmod 700 "$scratch/run"
as_user=()
user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  user=nobody
  chown nobody "$home" "$scratch/run"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
machine_hive=/var/lib/hvx-cam/registry
[ -e "$machine_hive" ] && machine_before=present || machine_before=absent

# The tool with a plain user's environment: no HVX_REGISTRY, an empty
# virtual bus, the sanitizers' settings when the build has them.
start() {
  "${as_user[@]}" env -i HOME="$home" XDG_RUNTIME_DIR="$scratch/run" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 HVX_SIM="$scratch/devices" ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} \
    ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
    "$tool" >"$scratch/log" 2>&1 &
  pid=$!
  window=
  for _ in $(seq $tries); do
    window=$(xdotool search --all --onlyvisible --pid "$pid" --class HVXCamSetupTool 2>/dev/null | head -n 1 || true)
    if [ -n "$window" ] && title=$(xdotool getwindowname "$window" 2>/dev/null) && [ -n "$title" ]; then
      geometry=$(xwininfo -id "$window")
      x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$geometry")
      y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$geometry")
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "no window from $tool"
}
stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}
# A checksum of a part of the screen, window coordinates.
pixels() { import -window root -crop "$3x$4+$((x + $1))+$((y + $2))" rgb:- | md5sum; }
# Waits until `condition` (a command) holds.
wait_for() {
  for _ in $(seq $tries); do "$@" && return 0; sleep 0.1; done
  return 1
}
# Windows of the tool shown now (the window, a drop-down's list, a box).
shown_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
region_changed() { [ "$(pixels "$@")" != "$before" ]; }
windows_are() { [ "$(shown_windows)" -eq "$1" ]; }
more_windows_than() { [ "$(shown_windows)" -gt "$1" ]; }
box_shown() { xdotool search --all --onlyvisible --pid "$pid" --name '^Information$' >/dev/null 2>&1; }

start
[ "$title" = "HVX Cam Setup Tool" ] || fail "the first start is not English: '$title'"
# The Option tab; the sync button's caption turns to "Save Option".
before=$(pixels 470 126 170 24)
xdotool mousemove $((x + 60)) $((y + 446)) click 1
wait_for region_changed 470 126 170 24 || fail "the Option page did not come up"
# The language list, opened with a click on its arrow; German is two rows
# below English.
windows=$(shown_windows)
xdotool mousemove $((x + 482)) $((y + 182)) click 1
wait_for more_windows_than "$windows" || fail "the language list did not open"
xdotool key Down Down Return
wait_for windows_are "$windows" || fail "the language list did not close"
xdotool mousemove $((x + 570)) $((y + 137)) click 1
wait_for box_shown || fail "no box after Save Option"
stop

start
[ "$title" = "HVX Cam Setup-Tool" ] || fail "started again, the window is '$title', not German"
stop
[ -e "$machine_hive" ] && machine_after=present || machine_after=absent
[ "$machine_before" = "$machine_after" ] || fail "the machine hive $machine_hive appeared"
echo "German chosen, saved and in effect at the next start, as $user"
