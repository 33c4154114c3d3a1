#!/usr/bin/env bash
# Drives hvxsim as a person would: exit codes, errors and listings.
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
expect 0 "$hvxsim" --help
expect 2 "$hvxsim"
expect 2 "$hvxsim" --dir "$dir/bus" frobnicate
expect 0 "$hvxsim" --dir "$dir/bus" create cam --model R45 --letter f --no-card
grep -q "drive F:" "$dir/out" || { echo "FAIL: letter not reported"; fail=1; }
expect 1 "$hvxsim" --dir "$dir/bus" create cam
expect 2 "$hvxsim" --dir "$dir/bus" create other --type floppy
expect 2 "$hvxsim" --dir "$dir/bus" create other --card-mb lots
expect 0 "$hvxsim" --dir "$dir/bus" list
grep -qP "^cam\tF:\trecorder\tR45\tplugged\tno-card$" "$dir/out" || { echo "FAIL: list line"; cat "$dir/out"; fail=1; }
expect 0 "$hvxsim" --dir "$dir/bus" unplug cam
expect 1 "$hvxsim" --dir "$dir/bus" unplug cam
expect 0 "$hvxsim" --dir "$dir/bus" insert-card cam
HVX_SIM="$dir/bus" expect 0 "$hvxsim" show cam
grep -q "inquiry:     00 80 02 02 1f 00 00 00 48 56 58 00" "$dir/out" || { echo "FAIL: show"; cat "$dir/out"; fail=1; }
expect 1 "$hvxsim" --dir "$dir/bus" show ghost
exit $fail
