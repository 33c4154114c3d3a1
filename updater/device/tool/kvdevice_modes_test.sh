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
  # list names the player in every mode; one without a drive (boot ROM, MTP)
  # with what brings it back.
  out=$(HVX_SIM="$bus" "$kvdevice" list)
  case $mode in
    hostlink|limited) want="mode hostlink" ;;
    updater) want="mode updater" ;;
    mtp) want="mode mtp, boot_rom no, note runs its MTP firmware; kvdevice --dir DIR update" ;;
    *) want="mode $mode, boot_rom yes, note stuck in its boot ROM; kvdevice --dir DIR update brings it back" ;;
  esac
  grep -qF "$want" <<<"$out" && grep -qx "found: 1" <<<"$out" || { echo "FAIL: list $mode: $out"; fail=1; }
  # Without the firmware files (no --dir, an empty folder) prepare and
  # update fail, and detect where the search needs them (all but MTP); each
  # says on stderr what happened and what to do.
  for command in detect prepare update; do
    (cd "$dir" && HVX_SIM="$bus" "$kvdevice" "$command" >"$dir/out" 2>"$dir/err")
    rc=$?
    [ $rc -eq 0 ] && [ "$command $mode" = "detect mtp" ] && continue
    [ $rc -ne 0 ] && grep -q "^kvdevice: .*firmware.*give the folder that holds them with --dir FOLDER" "$dir/err" ||
      { echo "FAIL: $command without --dir on $mode (rc $rc):"; cat "$dir/out" "$dir/err"; fail=1; }
  done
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
for command in detect prepare; do
  HVX_SIM="$dir/empty" "$kvdevice" --dir "$sample" "$command" >/dev/null 2>"$dir/err"
  grep -q "^kvdevice: $command found no player.*; plug one in" "$dir/err" || { echo "FAIL: $command, empty bus:"; cat "$dir/err"; fail=1; }
done
exit $fail
