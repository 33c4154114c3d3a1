#!/usr/bin/env bash
# kvdevice detect and prepare on the virtual bus: a player in every mode is
# detected in that mode, and prepare brings it into updater mode with the
# sample deployment's updater image (a limited one stays as it is).
set -u
kvdevice=$1
hvxsim=$2
sample=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
export HVX_SIM_CLOCK_SCALE=1000
for mode in hostlink limited updater mtp recovery hid; do
  bus="$dir/$mode"
  mkdir -p "$bus"
  if [ "$mode" = limited ]; then flags=(--limited); else flags=(--mode "$mode"); fi
  "$hvxsim" --dir "$bus" create p --kind player "${flags[@]}" --media-size 64M --return-delay 0 >/dev/null || fail=1
  out=$(HVX_SIM="$bus" "$kvdevice" --dir "$sample" detect)
  grep -qx "mode: $mode" <<<"$out" || { echo "FAIL: detect $mode: $out"; fail=1; }
  out=$(HVX_SIM="$bus" "$kvdevice" --dir "$sample" --json prepare)
  rc=$?
  # A limited player refuses the reset into recovery mode; its boot manager
  # is left alone (-60: the steps to put it into recovery mode by hand).
  expected='"mode":"updater","mode_text":"UPD"' want_rc=0 after=updater
  [ "$mode" = limited ] && expected='"mode":"limited","mode_text":"LIM","result":-60' want_rc=1 after=hostlink
  [ $rc -eq $want_rc ] && grep -q "$expected" <<<"$out" || { echo "FAIL: prepare from $mode (rc $rc): $out"; fail=1; }
  grep -q "^mode:        $after" <<<"$("$hvxsim" --dir "$bus" show p)" || { echo "FAIL: $mode player not in $after mode"; fail=1; }
done
# Nothing plugged in: detect says so and fails.
mkdir -p "$dir/empty"
out=$(HVX_SIM="$dir/empty" "$kvdevice" --dir "$sample" detect)
[ $? -eq 1 ] && grep -qx "mode: none" <<<"$out" || { echo "FAIL: empty bus: $out"; fail=1; }
exit $fail
