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

fresh hostlink
"$sim" set p --fail-at-command "c1 23" > /dev/null
(cd "$dir/run" && "$app" /autostart /autoquit /silent /log f.txt 2> /dev/null); rc=$?
{ [ "$rc" -ne 0 ] && [ "$rc" -ne 203 ]; } || fail "failing update ended with $rc"
has_line "$dir/run/f.txt" "*Error" || fail "failing update: no Error line"
grep -q "fault_fired=fail_at c1 23" "$dir/bus/p.dev" || fail "the fault did not fire on the first sector write"

exit $failed
