#!/usr/bin/env bash
# kvdevice update, backups and restore on the virtual bus, driven as a user
# would: whole updates from hostlink and from recovery mode keep the hidden
# drives and the HDS files; three players at once with --all; questions
# refused without a terminal; progress as JSON events; a player another
# program holds; kept images listed and written back only to their player.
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
export MTOOLSRC=/dev/null
cp -r "$sample" fw
mcopy=$(tool mcopy)
[ -n "$mcopy" ] || { echo "FAIL: mcopy is needed (mtools)"; exit 1; }

number_of() {  # number_of BUS NAME TAG: the drive number of TAG in the player's table
  "$hvxsim" --dir "$1" show "$2" | awk -v tag="tag $3," '$1 == "drive" && index($0, tag) {sub(":", "", $2); print $2; exit}'
}
volume_offset() {  # volume_offset IMAGE: the byte offset of the first partition
  echo $(( $(od -An -tu4 -j454 -N4 "$1" | tr -d ' ') * 512 ))
}
# seed BUS NAME: random content in the settings and Janus drives and an HDS
# file in the data volume's root; copies kept as NAME-*.want.
seed() {
  local bus=$1 name=$2 n
  for tag in 0x0C 0x0B; do
    n=$(number_of "$bus" "$name" "$tag")
    [ -n "$n" ] || { echo "FAIL: $name has no drive with tag $tag"; "$hvxsim" --dir "$bus" show "$name"; fail=1; return; }
    "$hvxsim" --dir "$bus" export-drive "$name" "$n" "$dir/$name-$tag.img" >/dev/null
    head -c "$(stat -c %s "$dir/$name-$tag.img")" /dev/urandom >"$dir/$name-$tag.want"
    expect 0 "$hvxsim" --dir "$bus" import-drive "$name" "$n" "$dir/$name-$tag.want"
  done
  "$hvxsim" --dir "$bus" export-drive "$name" 1 "$dir/$name-data.img" >/dev/null
  head -c 20000 /dev/urandom >"$dir/$name-hds.want"
  expect 0 "$mcopy" -i "$dir/$name-data.img@@$(volume_offset "$dir/$name-data.img")" "$dir/$name-hds.want" ::LICENSE.HDS
  expect 0 "$hvxsim" --dir "$bus" import-drive "$name" 1 "$dir/$name-data.img"
}
# unchanged BUS NAME WHAT: the hidden drives and the HDS file are as seeded
unchanged() {
  local bus=$1 name=$2 what=$3 n
  for tag in 0x0C 0x0B; do
    n=$(number_of "$bus" "$name" "$tag")
    "$hvxsim" --dir "$bus" export-drive "$name" "$n" "$dir/$name-$tag.got" >/dev/null
    cmp -s "$dir/$name-$tag.got" "$dir/$name-$tag.want" || { echo "FAIL: $what: drive $tag of $name differs"; fail=1; }
  done
  "$hvxsim" --dir "$bus" export-drive "$name" 1 "$dir/$name-data.img" >/dev/null
  rm -f "$dir/$name-hds.got"
  "$mcopy" -i "$dir/$name-data.img@@$(volume_offset "$dir/$name-data.img")" ::LICENSE.HDS "$dir/$name-hds.got" 2>/dev/null
  cmp -s "$dir/$name-hds.got" "$dir/$name-hds.want" || { echo "FAIL: $what: the HDS file of $name differs"; fail=1; }
}
# player BUS NAME MODE...: a player in MODE with a formatted data volume
player() {
  local bus=$1 name=$2; shift 2
  mkdir -p "$bus"
  expect 0 "$hvxsim" --dir "$bus" create "$name" --kind player --media-size 64M --return-delay 0 "$@"
}
mode_of() { "$hvxsim" --dir "$1" show "$2" | awk '$1 == "mode:" {print $2; exit}'; }

# From hostlink mode: the sample deployment forces recovery mode, so the
# player goes through its boot ROM and the updater firmware and back.
export HVX_SIM="$dir/hostlink"
player "$HVX_SIM" p --mode hostlink --protocol 5.0 --serial 0a0b0c0d
expect 0 "$kvdevice" --dir fw format --yes
seed "$HVX_SIM" p
expect 0 "$kvdevice" --dir fw update --format --erase-media --yes --log "$dir/hostlink.log"
has "$dir/out" "operations: download format erase init janus_init datastore_init hds"
has "$dir/hostlink.log" "Found Hostlink MSC device."
has "$dir/hostlink.log" "Erasing entire media INCLUDING the Janus drive."
has "$dir/hostlink.log" "Setting Allocation Table."
has "$dir/hostlink.log" "Sending the ChipReset"
has "$dir/hostlink.log" "*Complete"
unchanged "$HVX_SIM" p "update from hostlink mode"
# Plain lines when not on a terminal: step n of total, text, percent.
grep -qE '^step [0-9]+ of [0-9]+ \([0-9]+%\): Setting|^step [0-9]+ of [0-9]+ \([0-9]+%\): ' "$dir/out" ||
  { echo "FAIL: no progress lines"; cat "$dir/out"; fail=1; }
# Nothing stays on the PC once it is back on the player.
expect 0 "$kvdevice" backups
has "$dir/out" "found: 0"

# From recovery mode: a player whose firmware is gone and whose media still
# holds its hidden drives.
export HVX_SIM="$dir/recovery"
player "$HVX_SIM" p --mode hostlink --protocol 5.0 --serial 0a0b0c0d
expect 0 "$kvdevice" --dir fw format --yes
seed "$HVX_SIM" p
sed -i 's/^mode=hostlink$/mode=recovery/; s/^usb_pid=A010$/usb_pid=6120/' "$HVX_SIM/p.dev"
[ "$(mode_of "$HVX_SIM" p)" = recovery ] || { echo "FAIL: the player is not in recovery mode"; fail=1; }
expect 0 "$kvdevice" --json --dir fw update --format --erase-media --yes --log "$dir/recovery.log"
has "$dir/recovery.log" "Found Player Recovery Class device."
has "$dir/recovery.log" "Erasing entire media INCLUDING the Janus drive."
has "$dir/out" '{"event":"progress","step":'
has "$dir/out" '"percent":100,"operation":72,"text":"Complete"}'
tail -n 1 "$dir/out" | grep -q '"command":"update".*"ok":true' || { echo "FAIL: JSON result"; cat "$dir/out"; fail=1; }
unchanged "$HVX_SIM" p "update from recovery mode"

# A question and no terminal to ask it on: refused, exit 2, nothing written.
export HVX_SIM="$dir/question"
player "$HVX_SIM" p --mode updater --protocol 5.0 --serial 0a0b0c0d
expect 0 "$kvdevice" --dir fw format --yes
seed "$HVX_SIM" p
cp "$HVX_SIM/p.d/media.img" "$dir/media-before.img" 2>/dev/null || true
expect 2 "$kvdevice" --dir fw update --erase-media </dev/null
has "$dir/err" "the update needs an answer to"
has "$dir/err" "nothing was written. Give --yes to answer yes (or --default)"
expect 2 "$kvdevice" --json --dir fw update --erase-media </dev/null
has "$dir/out" '"error":"question_refused"'
unchanged "$HVX_SIM" p "a refused question"
# On a terminal the question is asked; "n" ends the update with nothing written.
if command -v script >/dev/null; then
  (sleep 2; echo n) | script -qefc "'$kvdevice' --dir fw update --erase-media" /dev/null >"$dir/tty" 2>&1
  has "$dir/tty" "Answer yes or no [y/N]"
  has "$dir/tty" "nothing was updated: the question was answered no"
  unchanged "$HVX_SIM" p "a question answered no"
fi
# --default answers that question as the updater's switch does.
expect 0 "$kvdevice" --dir fw update --erase-media --default
unchanged "$HVX_SIM" p "an update with --default"

# One device, one user: while another program holds the player's lock the
# update stops at once and writes nothing.
serial=$("$kvdevice" --json info | sed -n 's/.*"serial":"\([^"]*\)".*/\1/p' | tr -d ' ')
exec 9>"$HVX_SIM/hvx-device-player-$serial.lock"
flock -n 9 || { echo "FAIL: cannot take the test's lock"; fail=1; }
expect 1 "$kvdevice" --dir fw update --format --yes
has "$dir/err" "busy: another program is using this device"
expect 1 "$kvdevice" --json --dir fw update --format --yes
has "$dir/out" '"error":"busy"'
exec 9>&-
unchanged "$HVX_SIM" p "an update refused as busy"

# Three players at once, each with its own log, and a summary table.
export HVX_SIM="$dir/three"
player "$HVX_SIM" a --mode hostlink --serial a1a1a1a1 --protocol 5.0
player "$HVX_SIM" b --mode updater --serial b2b2b2b2 --protocol 5.0
player "$HVX_SIM" c --mode hostlink --serial c3c3c3c3 --protocol 5.0
for letter in D E F; do expect 0 "$kvdevice" --drive $letter --dir fw format --yes; done
for name in a b c; do seed "$HVX_SIM" $name; done
expect 2 "$kvdevice" --dir fw update --format --yes
has "$dir/err" "several players are plugged in; choose one with --drive X or --serial S, or update them all with --all"
mkdir logs
expect 0 "$kvdevice" --dir fw update --all --format --yes --log "$dir/logs"
for s in a1a1a1a1 b2b2b2b2 c3c3c3c3; do
  has "$dir/out" "$s"
  has "$dir/logs/kvdevice-update-$s.log" "Setting Allocation Table."
done
[ "$(grep -c ' updated ' "$dir/out")" -eq 3 ] || { echo "FAIL: three players updated"; cat "$dir/out"; fail=1; }
for name in a b c; do unchanged "$HVX_SIM" $name "update --all"; done

# Kept images: listed per player, written back only to the player they came
# from, deleted once the drive reads back equal.
info() { "$kvdevice" --json --serial "$1" info; }
chip=$(info a1a1a1a1 | sed -n 's/.*"chip_id":"\([^"]*\)".*/\1/p')
kept="$XDG_STATE_HOME/hvx-kv-updater/chip$chip-a1a1a1a1"
mkdir -p "$kept"
n=$(number_of "$HVX_SIM" a 0x0C)
head -c "$(stat -c %s "$dir/a-0x0C.want")" /dev/urandom >"$kept/settings.bin"
cp "$kept/settings.bin" "$dir/a-0x0C.want"
expect 0 "$kvdevice" backups
has "$dir/out" "player chip$chip-a1a1a1a1, file settings.bin"
has "$dir/out" "found: 1"
expect 1 "$kvdevice" --serial b2b2b2b2 restore
has "$dir/err" "no kept image of this player"
[ -f "$kept/settings.bin" ] || { echo "FAIL: another player's restore took the image"; fail=1; }
expect 0 "$kvdevice" --serial a1a1a1a1 restore
has "$dir/out" "restored yes"
[ -f "$kept/settings.bin" ] && { echo "FAIL: the restored image stayed"; fail=1; }
unchanged "$HVX_SIM" a "restore"
# An image larger than the drive does not go back and stays.
head -c "$(( $(stat -c %s "$dir/a-0x0C.want") + 512 ))" /dev/urandom >"$kept/settings.bin"
expect 1 "$kvdevice" --json --serial a1a1a1a1 restore --image settings.bin
has "$dir/out" '"error":"not_restored"'
[ -f "$kept/settings.bin" ] || { echo "FAIL: an image that does not fit was deleted"; fail=1; }
expect 2 "$kvdevice" restore --image other.bin
expect 2 "$kvdevice" info --yes
expect 2 "$kvdevice" --drive D update --all
exit $fail
