#!/usr/bin/env bash
# Two players that claim one serial number, end to end with kvdevice on the
# virtual bus: player A's update is cut off after the erase (it leaves the
# bus at the allocation), so its hidden drives stay kept on the PC; player B
# of the same serial but other media is then updated and keeps its own
# settings, while A's images stay, untouched, with a note that says why;
# A, plugged in again, gets its own back.
set -u
kvdevice=$1
hvxsim=$2
sample=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
export HVX_SIM_CLOCK_SCALE=1000 HVX_SIM="$dir/bus" XDG_STATE_HOME="$dir/state"
cp -r "$sample" fw
mkdir bus
fail=0
# The drive number of a player's settings drive (tag 0x0C).
settings_drive() { "$hvxsim" show "$1" | awk '$1 == "drive" && index($0, "tag 0x0C,") {sub(":", "", $2); print $2; exit}'; }
settings_of() { "$hvxsim" export-drive "$1" "$(settings_drive "$1")" "$2" >/dev/null; }  # NAME FILE
seed() {  # seed NAME: random settings, kept as NAME.want
  settings_of "$1" "$1.img"
  head -c "$(stat -c %s "$1.img")" /dev/urandom > "$1.want"
  "$hvxsim" import-drive "$1" "$(settings_drive "$1")" "$1.want" >/dev/null
}
update() { "$kvdevice" --dir fw --drive "$1" update --format --erase-media --yes >out.txt 2>&1; }

"$hvxsim" create a --kind player --mode updater --protocol 5.0 --serial 0a0b0c0d --media-size 64M \
  --return-delay 0 --letter E >/dev/null
"$kvdevice" --dir fw --drive E format --yes >/dev/null 2>&1
seed a
"$hvxsim" set a --unplug-at-command "c1 06" >/dev/null
update E && { echo "FAIL: A's update cut off at the allocation ended with 0"; fail=1; }
kept=$(find state -name settings.bin | head -n 1)
[ -n "$kept" ] && cmp -s "$kept" a.want || { echo "FAIL: A's settings are not kept"; fail=1; }

"$hvxsim" create b --kind player --mode updater --protocol 5.0 --serial 0a0b0c0d --media-size 128M \
  --return-delay 0 --letter F >/dev/null
"$kvdevice" --dir fw --drive F format --yes >/dev/null 2>&1
seed b
update F || { echo "FAIL: B's update: exit $?"; cat out.txt; fail=1; }
grep -qF "are of another player with this serial number" out.txt || { echo "FAIL: no note on A's images"; cat out.txt; fail=1; }
settings_of b b.got
cmp -s b.got b.want || { echo "FAIL: B did not keep its own settings"; fail=1; }
cmp -s "$kept" a.want || { echo "FAIL: A's kept settings were taken"; fail=1; }

"$hvxsim" unplug b >/dev/null
"$hvxsim" plug a >/dev/null
update E || { echo "FAIL: A's second update: exit $?"; cat out.txt; fail=1; }
settings_of a a.got
cmp -s a.got a.want || { echo "FAIL: A did not get its own settings back"; fail=1; }
[ ! -e "$kept" ] || { echo "FAIL: A's image stayed after it went back"; fail=1; }
exit $fail
