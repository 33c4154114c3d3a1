#!/usr/bin/env bash
# The hostile-content sweep: one damaged or hostile data volume per case
# (hostile_volume.py list), each updated on the virtual bus with kvdevice
# update --format --erase-media and, where there is a display, with
# KvUpdaterApp /autostart /autoquit /silent /format /erasemedia. After each run every HDS file
# is back on the player as it was (read by mcopy), or the update stopped
# before the erase with an error naming the file and left the data drive as
# it was; never exit 0 with anything missing, never a raw control character
# on the terminal. One case also goes on with --drop-unreadable.
set -u
kvdevice=$1
hvxsim=$2
sample=$3
app=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
gen="$here/hostile_volume.py"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
export HVX_SIM_CLOCK_SCALE=1000 MTOOLSRC=/dev/null
cp -r "$sample" fw
fail=0
runs=0

# prepare CASE SECTOR: a new bus with a player whose data volume is CASE's;
# the data drive as it then is in before.img.
prepare() {
  rm -rf bus state run; mkdir -p bus run
  export HVX_SIM="$dir/bus" XDG_STATE_HOME="$dir/state"
  "$hvxsim" create p --kind player --mode hostlink --protocol 5.0 --serial 0a0b0c0d --media-size 64M \
    --sector-size "$2" --return-delay 0 >/dev/null || return 1
  "$kvdevice" --dir fw format --yes >/dev/null 2>&1 || return 1
  "$hvxsim" export-drive p 1 before.img >/dev/null || return 1
  python3 "$gen" "$1" before.img "$2" expect.txt || return 1
  "$hvxsim" import-drive p 1 before.img >/dev/null
}
# judge WHAT CASE SECTOR RC OUTPUT: the outcome of one run.
judge() {
  local what=$1 case=$2 sector=$3 rc=$4 output=$5
  runs=$((runs + 1))
  "$hvxsim" export-drive p 1 after.img >/dev/null
  # Line ends aside (the updater's log ends its lines with CR LF).
  if grep -q $'[\x01-\x08\x0b\x0c\x0e-\x1f]' "$output"; then
    echo "FAIL: $what $case: a raw control character in the output"; fail=1
  fi
  if grep -q '^bad ' expect.txt; then
    # Refused before the erase: the file named, the player as it was.
    [ "$rc" -ne 0 ] || { echo "FAIL: $what $case: exit 0 with a file that cannot be kept"; fail=1; }
    while read -r kind name; do
      [ "$kind" = bad ] && ! grep -qF -- "$name" "$output" && { echo "FAIL: $what $case: $name not named"; fail=1; }
    done < expect.txt
    cmp -s before.img after.img || { echo "FAIL: $what $case: the data drive changed"; fail=1; }
  else
    [ "$rc" -eq 0 ] || { echo "FAIL: $what $case: exit $rc"; tail -5 "$output"; fail=1; }
    python3 "$gen" check after.img "$sector" expect.txt || { echo "FAIL: $what $case"; fail=1; }
    # Everything went back: no folder of the player's is left behind.
    [ -z "$(ls -A state/hvx-kv-updater 2>/dev/null)" ] || { echo "FAIL: $what $case: a kept folder stays"; fail=1; }
  fi
}

# HVX_SWEEP_CASES="a b" runs only those cases (the whole table by default).
for case in ${HVX_SWEEP_CASES:-$(python3 "$gen" list)}; do
  for sector in 512 2048; do
    # The volumes of other cases do not depend on the drive's sector size.
    [ "$sector" = 2048 ] && [ "$case" != boot_sectors_differ ] && continue
    prepare "$case" "$sector" || { echo "FAIL: $case: the volume could not be made"; fail=1; continue; }
    "$kvdevice" --dir fw update --format --erase-media --yes --log "$dir/kv.log" >out.txt 2>&1
    judge kvdevice "$case/$sector" "$sector" $? out.txt
    [ -n "$app" ] && [ -n "${DISPLAY:-}" ] || continue
    prepare "$case" "$sector" || continue
    cp fw/* run/
    # Slower than the bus's usual pace: autostart waits 600 clock steps for
    # the player, 12 s at this pace, ample on a loaded machine.
    (cd run && HVX_SIM_CLOCK_SCALE=5 "$app" /autostart /autoquit /silent /format /erasemedia /log app.log \
      >/dev/null 2>&1); rc=$?
    judge KvUpdaterApp "$case/$sector" "$sector" "$rc" run/app.log
    [ -z "${HVX_SWEEP_KEEP:-}" ] || cp run/app.log "$HVX_SWEEP_KEEP/$case-$sector.log"
  done
done

# Told to go on: the sound file is back, the damaged one listed as lost.
prepare chain_loops 512
"$kvdevice" --dir fw update --format --erase-media --yes --drop-unreadable >out.txt 2>&1; rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: --drop-unreadable: exit $rc"; cat out.txt; fail=1; }
grep -qF "left_out" out.txt || { echo "FAIL: --drop-unreadable: the lost file is not listed"; cat out.txt; fail=1; }
"$hvxsim" export-drive p 1 after.img >/dev/null
python3 "$gen" check after.img 512 expect.txt || { echo "FAIL: --drop-unreadable: LICENSE.HDS"; fail=1; }

echo "$runs runs"
exit $fail
