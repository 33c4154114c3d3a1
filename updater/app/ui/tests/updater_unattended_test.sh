#!/bin/sh
# KvUpdaterApp /autostart /autoquit /silent with a virtual player: an update
# that works ends with 0 and "*Complete"; one that fails ends with its code
# and "*Error". The fault falls on the first sector write of the update,
# however many commands detection sends first. The product waits a minute
# of its own time for a ready player; the clock runs at real speed here
# (HVX_SIM_CLOCK_SCALE=1), so that minute is a real one even for a sanitizer
# build on a loaded machine.
set -u
app=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
export XDG_RUNTIME_DIR="$dir" HVX_SIM_CLOCK_SCALE=1
unset HVX_SIM_OS_CLASS HVX_SIM_ADMIN HVX_SIM_LANGID HVX_SIM_AUTOPLAY_OPEN
failed=0
fail() { echo "FAIL: $*"; failed=1; }
. "$(dirname "$0")/program_runs.sh"
if ! have_player_runs; then
  echo "skipped: the runs with a player need DISPLAY, xdotool and hvxsim"
  exit 0
fi

fresh hostlink
(cd "$dir/run" && "$app" /autostart /autoquit /silent /log s.txt 2> /dev/null); rc=$?
[ "$rc" -eq 0 ] || fail "silent update ended with $rc"
has_line "$dir/run/s.txt" "*Complete" || fail "silent update: no Complete"

# A user without root, where the udev rule gives the seat's user the player:
# the start-up check lets the update run, its commands going out as that
# user's. Without the rule the user is told what to do, and the run ends
# with -58. Run as nobody when this test runs as root.
as_user=
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
fresh hostlink
# That user's own home, state and runtime folders (kept images are refused
# in a folder another user could change), the bus and the working folder.
mkdir -p "$dir/home/state" "$dir/home/run"
chmod 700 "$dir/home/run"
[ -n "$as_user" ] && { chmod 755 "$dir"; chown -R 65534:65534 "$dir/home" "$dir/bus" "$dir/run"; }
as_that_user() {
  (cd "$dir/run" && HOME="$dir/home" XDG_STATE_HOME="$dir/home/state" XDG_RUNTIME_DIR="$dir/home/run" \
    HVX_SIM_ADMIN=0 "$@")
}
as_that_user env HVX_SIM_UDEV_RULE=1 $as_user "$app" /autostart /autoquit /silent /log u.txt 2> /dev/null; rc=$?
[ "$rc" -eq 0 ] || fail "an update by a user without root, with the rule, ended with $rc"
has_line "$dir/run/u.txt" "*Complete" || fail "an update by a user without root: no Complete"
as_that_user $as_user "$app" /silent 2> "$dir/reach.txt"; rc=$?
[ "$rc" -eq 198 ] || fail "a user without root and without the rule: ended with $rc, not -58"
grep -q "install the hvx-cam-udev package.*pkexec KvUpdaterApp" "$dir/reach.txt" ||
  fail "a user without root and without the rule is not told what to do: $(cat "$dir/reach.txt")"

fresh hostlink
"$sim" set p --fail-at-command "c1 23" > /dev/null
(cd "$dir/run" && "$app" /autostart /autoquit /silent /log f.txt 2> /dev/null); rc=$?
{ [ "$rc" -ne 0 ] && [ "$rc" -ne 203 ]; } || fail "failing update ended with $rc"
has_line "$dir/run/f.txt" "*Error" || fail "failing update: no Error line"
grep -q "fault_fired=fail_at c1 23" "$dir/bus/p.dev" || fail "the fault did not fire on the first sector write"

exit $failed
