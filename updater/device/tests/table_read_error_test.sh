#!/usr/bin/env bash
# One medium error on the allocation-table read, wherever it falls (the
# first to the sixth read of the table in a plain firmware update with
# kvdevice on the virtual bus): the update either goes on as for a sound
# player (firmware only, nothing erased) or stops with the player as it was.
# It never takes the media for erased and re-allocates it.
set -u
kvdevice=$1
hvxsim=$2
sample=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
export HVX_SIM_CLOCK_SCALE=1000 HVX_SIM="$dir/bus" XDG_STATE_HOME="$dir/state"
cp -r "$sample" fw
fail=0
fired=0
for n in 1 2 3 4 5 6; do
  rm -rf bus state && mkdir bus
  "$hvxsim" create p --kind player --mode updater --protocol 5.0 --serial 0a0b0c0d --media-size 64M \
    --return-delay 0 >/dev/null
  "$kvdevice" --dir fw format --yes >/dev/null 2>&1
  "$hvxsim" export-drive p 1 before.img >/dev/null
  "$hvxsim" set p --fail-at-command "c0 05:$n" >/dev/null
  "$kvdevice" --dir fw update --yes --log "$dir/update.log" >out.txt 2>&1; rc=$?
  grep -q "fault_fired=fail_at" bus/p.dev || continue
  fired=$((fired + 1))
  if grep -q "Erasing entire media" update.log; then
    echo "FAIL: read $n: one failed table read erased the media"; fail=1
  fi
  if [ "$rc" -eq 0 ]; then
    grep -qx "operations: download" out.txt || { echo "FAIL: read $n: more than the firmware"; cat out.txt; fail=1; }
  else
    "$hvxsim" export-drive p 1 after.img >/dev/null
    cmp -s before.img after.img || { echo "FAIL: read $n: failed, and the data drive changed"; fail=1; }
  fi
done
[ "$fired" -ge 3 ] || { echo "FAIL: the fault fired in $fired runs only"; fail=1; }
exit $fail
