#!/usr/bin/env bash
# Runs the example of docs/kvdevice.md exactly as written, from a copy of the
# clone's top whose build/ holds the programs under test, and checks that
# the data drive it exports carries the formatted volume.
set -u
doc=$1
kvdevice=$2
hvxsim=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/top/build/updater/device" "$dir/top/build/simulator"
ln -s "$kvdevice" "$dir/top/build/updater/device/kvdevice"
ln -s "$hvxsim" "$dir/top/build/simulator/hvxsim"
# The indented block below the example's heading, up to the next prose.
awk '/^## Example on the virtual bus/ { on = 1; next }
     on && /^## / { exit }
     on && /^    / { print substr($0, 5); seen = 1; next }
     on && seen && /^[^ ]/ { exit }' "$doc" >"$dir/example.sh"
grep -q kvdevice "$dir/example.sh" || { echo "FAIL: no example in $doc"; exit 1; }
# Where the example leaves its files: its own "cd" goes to a new folder.
echo 'pwd >"$EXAMPLE_DONE"' >>"$dir/example.sh"
cd "$dir/top" || exit 1
env -u HVX_SIM EXAMPLE_DONE="$dir/done" bash -e "$dir/example.sh" >"$dir/out" 2>&1 ||
  { echo "FAIL: the example stopped"; cat "$dir/example.sh" "$dir/out"; exit 1; }
work=$(cat "$dir/done")
fail=0
grep -qF "file_system: FAT16" "$dir/out" || { echo "FAIL: no FAT16 format"; fail=1; }
[ "$(od -An -tx1 -j510 -N2 "$work/disk.img" | tr -d ' ')" = "55aa" ] || { echo "FAIL: disk.img has no MBR"; fail=1; }
start=$(od -An -tu4 -j454 -N4 "$work/disk.img" | tr -d ' ')
label=$(dd if="$work/disk.img" bs=512 skip="$start" count=1 status=none | dd bs=1 skip=43 count=11 status=none)
[ "$label" = "CAM        " ] || { echo "FAIL: volume label '$label'"; fail=1; }
rm -rf "$work"
exit $fail
