#!/bin/sh
# KvUpdaterApp's end as a script sees it, on the virtual bus with the sample
# deployment: the exit code, what standard error says and the log's last
# status, with a display (the hidden window of /silent) and without one
# (the run without a window): a window run that cannot open its window, no
# player, a player updated, a firmware file missing, a HID download that
# times out, an erased player answered no (not silent) and yes (silent);
# then a second start while a window is open.
set -u
app=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_RUNTIME_DIR="$dir"
unset HVX_SIM_OS_CLASS HVX_SIM_ADMIN HVX_SIM_LANGID HVX_SIM_AUTOPLAY_OPEN
failed=0
fail() { echo "FAIL: $*"; failed=1; }
. "$(dirname "$0")/program_runs.sh"

# display | player (hvxsim create options, - none) | description key | firmware.sb | switches | exit | stderr | last status
while IFS='|' read -r display player key firmware switches code said status; do
  [ "$display" = yes ] && [ -z "${DISPLAY:-}" ] && continue
  case=$(printf '%s' "$display $player $key $firmware $switches" | tr -c 'A-Za-z0-9' _)
  run="$dir/$case"
  mkdir -p "$run/bus"
  cp "$deploy"/* "$run/"
  [ "$firmware" = missing ] && rm "$run/firmware.sb"
  if [ "$player" != - ]; then
    # shellcheck disable=SC2086
    "$sim" --dir "$run/bus" create p --kind player --media-size 64M --return-delay 0 $player > /dev/null || fail "$case: no player"
    [ "$key" = - ] || printf '%s\n' "$key" >> "$run/bus/p.dev"
  fi
  if [ "$display" = yes ]; then
    # shellcheck disable=SC2086
    (cd "$run" && HVX_SIM="$run/bus" "$app" $switches /log log.txt 2> err.txt < /dev/null); rc=$?
  else
    # shellcheck disable=SC2086
    (cd "$run" && HVX_SIM="$run/bus" env -u DISPLAY -u WAYLAND_DISPLAY "$app" $switches /log log.txt 2> err.txt < /dev/null); rc=$?
  fi
  [ "$rc" -eq "$code" ] || fail "$case: exit $rc, not $code ($(cat "$run/err.txt"))"
  [ "$said" = - ] || grep -qF -- "$said" "$run/err.txt" || fail "$case: stderr lacks \"$said\": $(cat "$run/err.txt")"
  if [ "$status" != - ]; then
    last=$(sed 's/^[^:]*:[^:]*:[^:]*: //; s/\r$//' "$run/log.txt" | grep '^\*.' | tail -n 1)
    [ "$last" = "$status" ] || fail "$case: last status \"$last\", not \"$status\""
  fi
done <<'TABLE'
no|--mode hostlink|-|here||1|No display to show the window on: nothing was updated.|-
no|-|-|here|/silent|203|The device is not connected to a USB port.|*Please connect device
no|--mode hostlink|-|here|/silent|0|-|*Complete
no|--mode hostlink|-|here|/autostart /autoquit|0|-|*Complete
no|--mode hostlink|-|missing|/silent|245|Unable to open firmware.sb firmware file.|-
yes|--mode hostlink|-|missing|/silent|245|-|-
no|--mode hid|write_timeout_at=3|here|/silent|240|(-16)|-
yes|--mode hid|write_timeout_at=3|here|/silent|240|-|-
no|--mode updater --blank|-|here|/std /autostart|180|Nothing was updated.|*Not updated
no|--mode updater --blank|-|here|/std /silent|0|-|*Complete
TABLE
# A second start while a window is open: the first window comes forward (its
# log says so) and the second ends at once with 0 and nothing on stderr.
if have_player_runs; then
  fresh none
  launch
  wait_line "$dir/run/ui.txt" "*Please connect device" || fail "second start: the first window did not come up"
  (cd "$dir/run" && "$app" /log second.txt 2> second.err); rc=$?
  [ "$rc" -eq 0 ] || fail "second start ended with $rc: $(cat "$dir/run/second.err")"
  [ -s "$dir/run/second.err" ] && fail "second start said: $(cat "$dir/run/second.err")"
  wait_line "$dir/run/ui.txt" "Another start of the program asked this window to come to the front." ||
    fail "second start: the first window was not asked to come forward"
  close_with alt+c
  [ "$(cat "$dir/run/rc.txt")" = 0 ] || fail "second start: the first window ended with $(cat "$dir/run/rc.txt")"
fi
exit $failed
