#!/usr/bin/env bash
# Replays the suite's recordings (tools/tests/recordings) against the
# programs: each road's program, run against a device answering from its
# recording, must send exactly the recorded commands, every one of them,
# and print what it printed when the road was recorded. Then a recording
# with one command block changed, as a changed program would meet it: the
# replay must stop there, naming the line and the byte.
#   replay_recordings_test.sh [--runner R] HVXSIM HVXCAM KVDEVICE
# When a program's commands change on purpose: tools/renew-recordings.sh.
set -uo pipefail
runner=()
if [ "${1:-}" = --runner ]; then
  runner=("$2")
  shift 2
fi
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
hvxsim=$(absolute "$1") hvxcam=$(absolute "$2") kvdevice=$(absolute "$3")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/recordings/roads.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TZ=UTC
# The programs look for files in the current folder (kvdevice's firmware).
cd "$scratch" || exit 1
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs a program (through the runner) with its output in $out, CR LF line
# ends of a Windows program made LF, and its exit status in $status.
run() {
  local raw=$scratch/raw
  status=0
  "${runner[@]}" "$@" > "$raw" 2> "$scratch/err" || status=$?
  tr -d '\r' < "$raw" > "$scratch/out"
}

replay_road() {
  local name=$1 program=$3 bus=$scratch/$1
  mkdir -p "$bus"
  run "$hvxsim" --dir "$bus" replay "$roads_folder/$name.jsonl"
  if [ "$status" != 0 ]; then
    fail "$name: hvxsim cannot replay its recording: $(cat "$scratch/err")"
    return 0
  fi
  eval "set -- $program"
  local tool=$1; shift
  HVX_SIM=$bus run "${!tool}" "$@"
  echo "exit $status" >> "$scratch/out"
  if ! diff -u "$roads_folder/$name.out" "$scratch/out"; then
    fail "$name: the program's output differs from the recorded run"
  fi
  run "$hvxsim" --dir "$bus" replay --result replay
  if [ "$status" != 0 ]; then
    fail "$name: $(cat "$scratch/err")"
  fi
  return 0
}
each_road replay_road

# The settings page read (MODE SENSE of page 0x25) recorded as page 0x26:
# the program's command no longer matches.
bus=$scratch/changed
mkdir -p "$bus"
sed 's/"cdb":"1a0025003f00"/"cdb":"1a0026003f00"/' "$roads_folder/r42-show.jsonl" > "$scratch/changed.jsonl"
line=$(grep -n '"cdb":"1a0026003f00"' "$scratch/changed.jsonl" | head -1 | cut -d: -f1)
run "$hvxsim" --dir "$bus" replay "$scratch/changed.jsonl"
HVX_SIM=$bus run "$hvxcam" --timeout 2 show
[ "$status" != 0 ] || fail "changed command: hvxcam show succeeded against a recording it does not match"
run "$hvxsim" --dir "$bus" replay --result replay
expected="hvxsim: replay: replay difference: line $line of the recording: the command block byte 2 is 0x25, the recording has 0x26 (sent 1a 00 25 00 3f 00, recorded 1a 00 26 00 3f 00)"
if [ "$status" != 1 ] || [ "$(cat "$scratch/err" | tr -d '\r')" != "$expected" ]; then
  fail "changed command: replay --result said (exit $status):"
  cat "$scratch/err"
  echo "expected: $expected"
fi

[ "$failures" = 0 ] && echo "all recordings replayed as recorded"
exit $((failures > 0))
