#!/usr/bin/env bash
# kvdevice update and prepare when the player does not come back after a
# reset (it stays away, or its resets never take): --timeout ends the search
# with exit 1 and says why, Ctrl+C ends it with exit 130; nothing is written.
set -u
kvdevice=$1
hvxsim=$2
sample=$3
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
. "$here/kvdevice_test_lib.sh"
export HVX_SIM_CLOCK_SCALE=1000
export XDG_STATE_HOME="$dir/state"

player() {  # player MODE KEY=VALUE: a new bus with one player
  export HVX_SIM="$dir/bus-$1-$2"
  rm -rf "$HVX_SIM"
  mkdir -p "$HVX_SIM"
  expect 0 "$hvxsim" create p --kind player --mode "$1" --media-size 64M --return-delay 0
  printf '%s\n' "$2" >>"$HVX_SIM/p.dev"
}

# The update resets a player in MTP mode into recovery mode (the sample
# deployment recovers MTP players), prepare one in hostlink mode too.
# command | mode | fault | what stderr says
while IFS='|' read -r command mode fault said; do
  player "$mode" "$fault"
  expect 1 "$kvdevice" --dir "$sample" --json $command --timeout 60
  has "$dir/err" "$said"
  has "$dir/out" '"error":"timeout"'
  [ "$command" = update ] && has "$dir/out" '"operations":""'
done <<'TABLE'
update --yes|mtp|never_return=1|no player was ready to update within 60 seconds (--timeout)
update --yes|mtp|ignore_resets=100000|no player was ready to update within 60 seconds (--timeout)
prepare|hostlink|never_return=1|no player was ready within 60 seconds (--timeout)
TABLE

# Ctrl+C while the search waits: the search stops at its next poll.
for command in "update --yes" prepare; do
  player mtp never_return=1
  log="$dir/ctrl-c.log"
  rm -f "$log"
  "$kvdevice" --dir "$sample" --verbose $command --timeout 86400 >"$dir/out" 2>"$log" &
  pid=$!
  i=0
  until grep -q "Waiting for a Player Recovery Class device" "$log" 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 3000 ] || break; sleep 0.1
  done
  kill -0 $pid 2>/dev/null || { echo "FAIL: $command ended before Ctrl+C"; tail -5 "$log"; fail=1; }
  kill -INT $pid
  wait $pid; rc=$?
  [ $rc -eq 130 ] || { echo "FAIL: $command after Ctrl+C ended with $rc"; tail -5 "$log"; fail=1; }
  has "$log" "interrupted"
done

# The bound is documented and checked.
expect 0 "$kvdevice" --help
has "$dir/out" "(default 300)"
expect 2 "$kvdevice" update --timeout 0
has "$dir/err" "--timeout is a number of seconds from 1 to 86400"
expect 2 "$kvdevice" list --timeout 5
has "$dir/err" "--timeout belongs to the update and prepare commands"
exit $fail
