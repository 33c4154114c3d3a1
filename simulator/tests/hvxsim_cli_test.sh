#!/usr/bin/env bash
# Drives hvxsim as a person would: exit codes, errors, listings and the
# recorder state it creates, changes and shows.
set -u
hvxsim=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
expect() {  # expect CODE COMMAND...
  local want=$1; shift
  "$@" >"$dir/out" 2>"$dir/err"; local got=$?
  if [ "$got" -ne "$want" ]; then echo "FAIL ($got != $want): $*"; cat "$dir/out" "$dir/err"; fail=1; fi
}
has() {  # has FILE TEXT: fixed text somewhere in FILE
  grep -qF -- "$2" "$1" || { echo "FAIL: '$2' not in $1"; cat "$1"; fail=1; }
}
bus=(--dir "$dir/bus")

expect 0 "$hvxsim" --help
has "$dir/out" "set NAME KEY=VALUE"
expect 2 "$hvxsim"
expect 2 "$hvxsim" "${bus[@]}" frobnicate
expect 0 "$hvxsim" "${bus[@]}" create cam --model R45 --letter f --no-card
grep -q "drive F:" "$dir/out" || { echo "FAIL: letter not reported"; fail=1; }
expect 1 "$hvxsim" "${bus[@]}" create cam
expect 2 "$hvxsim" "${bus[@]}" create other --type floppy
expect 2 "$hvxsim" "${bus[@]}" create other --card-mb lots
expect 0 "$hvxsim" "${bus[@]}" list
grep -qP "^cam\tF:\trecorder\tR45\tplugged\tno-card$" "$dir/out" || { echo "FAIL: list line"; cat "$dir/out"; fail=1; }
expect 0 "$hvxsim" "${bus[@]}" unplug cam
expect 1 "$hvxsim" "${bus[@]}" unplug cam
HVX_SIM="$dir/bus" expect 0 "$hvxsim" show cam
has "$dir/out" "card:        none (pages are not served without a card)"
expect 0 "$hvxsim" "${bus[@]}" insert-card cam
HVX_SIM="$dir/bus" expect 0 "$hvxsim" show cam
grep -q "inquiry:     00 80 02 02 1f 00 00 00 48 56 58 00" "$dir/out" || { echo "FAIL: show"; cat "$dir/out"; fail=1; }
has "$dir/out" "markers:     0 of 4"
expect 1 "$hvxsim" "${bus[@]}" show ghost

# One recorder of each model: identifier on the info page, schedule chunks as the model keeps them.
for model in R41 R42 HVX21 RVT71 KD-6530 R45 RWN22 KD-6710 HVX23; do
  expect 0 "$hvxsim" "${bus[@]}" create "m-$model" --model "$model" --unplugged
  expect 0 "$hvxsim" "${bus[@]}" show "m-$model"
  has "$dir/out" "model:       \"$model\""
  has "$dir/bus/m-$model.d/recorder.state" "model=$model"
  case $model in
    R41|HVX21) has "$dir/out" "(no schedule)"; has "$dir/out" "schedule:    1 chunk served"
               has "$dir/out" "page 0x28/0: 00 00 00" ;;
    R42|RVT71|KD-6530) has "$dir/out" "(schedule kind 2)"; has "$dir/out" "schedule:    1 chunk served"
               has "$dir/out" "page 0x28/0: 02 00 00" ;;
    *) has "$dir/out" "(schedule kind 3)"; has "$dir/out" "schedule:    3 chunks served"
               has "$dir/out" "page 0x28/2: 03 02 00" ;;
  esac
done
expect 0 "$hvxsim" "${bus[@]}" create odd --model "X-99" --unplugged
has "$dir/out" "is not one of the nine known models"
expect 0 "$hvxsim" "${bus[@]}" show odd
has "$dir/out" "model:       \"X-99\" (unknown model)"
has "$dir/out" "page 0x27:   00 58 2d 39 39 00"
expect 2 "$hvxsim" "${bus[@]}" create long --model "ABCDEFGHIJKLMNOP"
expect 2 "$hvxsim" "${bus[@]}" create bad --clock yesterday
expect 2 "$hvxsim" "${bus[@]}" create bad --zone +25:00
expect 2 "$hvxsim" "${bus[@]}" create bad --firmware-length 300
expect 2 "$hvxsim" "${bus[@]}" create bad --kind disk --model R42
[ ! -e "$dir/bus/bad.d" ] && [ ! -e "$dir/bus/long.d" ] || { echo "FAIL: rejected create left files"; fail=1; }

# Clock, zone, firmware, card contents, and the decoded show.
expect 0 "$hvxsim" "${bus[@]}" create full --model RWN22 --firmware "V2.1" --clock "2027-03-01 12:00:00" \
  --zone +01:00 --daylight 1 --markers --recordings --unplugged
expect 0 "$hvxsim" "${bus[@]}" show full
has "$dir/out" "firmware:    \"V2.1\""
has "$dir/out" "clock:       1803902400 = 2027-03-01 12:00:00 UTC"
has "$dir/out" "local time:  2027-03-01 13:00:00 (zone offset 3600 s, UTC+01:00)"
has "$dir/out" "daylight:    1 (follows daylight saving)"
has "$dir/out" "page 0x24:   c0 5d 85 6b 10 0e 00 00 01 00 00 00"
has "$dir/out" "   1  resolution = 3 (1280x720)"
has "$dir/out" "  21  PIR trigger = 1 (off)"
has "$dir/out" "markers:     4 of 4"
for f in HVX_0120240315_0800.avi HVX_0420270704_1200.avi HVX_0720300101; do
  [ -e "$dir/bus/full.d/card/HVX/$f" ] || { echo "FAIL: sample $f missing"; fail=1; }
done
expect 0 "$hvxsim" "${bus[@]}" remove-card full
[ -e "$dir/bus/full.d/card.removed/info.dat" ] || { echo "FAIL: card files lost on removal"; fail=1; }

# set: every value checked before anything is written.
expect 0 "$hvxsim" "${bus[@]}" set full "clock=2030-01-01 00:00:00" zone_offset=-05:00 firmware=V3
has "$dir/bus/full.d/recorder.state" "clock=1893456000"
has "$dir/bus/full.d/recorder.state" "zone_offset=-18000"
has "$dir/bus/full.d/recorder.state" "firmware=V3"
cp "$dir/bus/full.d/recorder.state" "$dir/before"
expect 2 "$hvxsim" "${bus[@]}" set full firmware=V4 settings=00
expect 2 "$hvxsim" "${bus[@]}" set full nokey
expect 2 "$hvxsim" "${bus[@]}" set full
cmp -s "$dir/before" "$dir/bus/full.d/recorder.state" || { echo "FAIL: rejected set changed the state"; fail=1; }
expect 0 "$hvxsim" "${bus[@]}" set full clock=now
expect 1 "$hvxsim" "${bus[@]}" set ghost clock=0
expect 0 "$hvxsim" "${bus[@]}" create stick --kind disk --unplugged
expect 1 "$hvxsim" "${bus[@]}" set stick clock=0

# A state file broken by hand is reported, not replaced.
echo "model=R45" > "$dir/bus/cam.d/recorder.state"; echo "clock=soon" >> "$dir/bus/cam.d/recorder.state"
expect 1 "$hvxsim" "${bus[@]}" show cam
has "$dir/err" "recorder.state:2: clock"
expect 1 "$hvxsim" "${bus[@]}" set cam clock=0
has "$dir/bus/cam.d/recorder.state" "clock=soon"
exit $fail
