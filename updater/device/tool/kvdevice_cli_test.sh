#!/usr/bin/env bash
# Drives kvdevice as a person would, against virtual players: usage errors,
# listing, the details of a player, and a whole re-allocation, firmware
# write and format whose data volume passes fsck.fat and mdir.
set -u
kvdevice=$1
hvxsim=$2
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
. "$here/kvdevice_test_lib.sh"

# Usage.
expect 0 "$kvdevice" --help
has "$dir/out" "write-firmware"
expect 2 "$kvdevice"
expect 2 "$kvdevice" frobnicate
expect 2 "$kvdevice" format --fat16 --fat32
expect 2 "$kvdevice" info --label CAM
expect 2 "$kvdevice" --mode sideways info
expect 2 "$kvdevice" format --label TWELVE_CHARS
# Characters no FAT label can hold.
for label in 'A*B?C' 'A.B' 'A+B' 'A,B' 'A;B' 'A=B' 'A[B]' 'A|B' 'A"B' 'A/B' 'A\B' 'A:B' 'A<B>' "$(printf 'A\tB')"; do
  expect 2 "$kvdevice" format --label "$label"
  has "$dir/err" "a volume label holds printable ASCII characters"
done
expect 2 "$kvdevice" info extra

# An empty bus.
export HVX_SIM="$dir/bus"
mkdir -p "$HVX_SIM"
expect 0 "$kvdevice" list
has "$dir/out" "found: 0"
expect 1 "$kvdevice" info
has "$dir/err" "The device is not connected to the USB port."
expect 1 "$kvdevice" --json info
has "$dir/out" '"ok":false,"error":-22'

# A player running the updater firmware, with the factory table.
expect 0 "$hvxsim" --dir "$HVX_SIM" create p --kind player --mode updater --media-size 64M
expect 0 "$kvdevice" --json list
has "$dir/out" '"players":[{"drive":"D:","mode":"updater","protocol":"4.0","limited":false}]'
expect 0 "$kvdevice" --json info
has "$dir/out" '"chip_id":"6400","rom_revision":"0002","media_initialised":true,"media_bytes":67108864'
has "$dir/out" '{"number":1,"type":"data","tag":"0x0a","bytes":52428800}'
expect 1 "$kvdevice" --mode hostlink info

# Firmware files: missing, then too large for the factory drives.
expect 1 "$kvdevice" write-firmware
has "$dir/err" "firmware.sb"
mkdir fw
head -c 5000000 /dev/urandom >fw/firmware.sb
expect 1 "$kvdevice" --dir fw write-firmware
has "$dir/err" "run kvdevice allocate first"

# Re-allocate, write, format.
expect 0 "$kvdevice" --dir fw allocate --yes
has "$dir/out" "number 0, type system, tag 0x50, bytes 5000192"
expect 0 "$kvdevice" --dir fw write-firmware --yes
[ "$(grep -c 'verified yes' "$dir/out")" -eq 3 ] || { echo "FAIL: three images verified"; cat "$dir/out"; fail=1; }
expect 0 "$kvdevice" format --yes --fat16 --label CAM
has "$dir/out" "file_system: FAT16"
expect 0 "$hvxsim" --dir "$HVX_SIM" export-drive p 0 "$dir/system0.img"
cmp -n 5000000 "$dir/system0.img" fw/firmware.sb || { echo "FAIL: image on drive 0"; fail=1; }

# The data drive as a host sees it.
expect 0 "$hvxsim" --dir "$HVX_SIM" export-drive p 1 "$dir/disk.img"
start=$(od -An -tu4 -j454 -N4 "$dir/disk.img" | tr -d ' ')
dd if="$dir/disk.img" of="$dir/volume.img" bs=512 skip="$start" conv=sparse status=none
fsck=$(tool fsck.fat)
mdir=$(tool mdir)
if [ -z "$fsck" ] || [ -z "$mdir" ]; then echo "FAIL: fsck.fat and mdir are needed (dosfstools, mtools)"; fail=1
else
  expect 0 "$fsck" -n "$dir/volume.img"
  MTOOLSRC=/dev/null expect 0 "$mdir" -i "$dir/disk.img@@$((start * 512))" ::
  has "$dir/out" "Volume in drive : is CAM"
fi

# The file system written is reported, not the preference: a 3 GiB data
# drive is FAT32 whatever --fat16 asks for.
big="$dir/big-bus"
mkdir -p "$big"
expect 0 "$hvxsim" --dir "$big" create b --kind player --mode updater --media-size 3G
HVX_SIM="$big" expect 0 "$kvdevice" format --yes --fat16 --label 'A-B_C(1)'
has "$dir/out" "file_system: FAT32"
has "$dir/out" "label: A-B_C(1)"

# Two identical players (D: "first", E: "second"), E:'s plugged in before
# D:'s: the format of D: writes D:'s player and leaves E:'s as it was.
two="$dir/two-bus"
mkdir -p "$two"
expect 0 "$hvxsim" --dir "$two" create first --kind player --mode updater --media-size 64M
expect 0 "$hvxsim" --dir "$two" create second --kind player --mode updater --media-size 64M
touch -d '1 minute ago' "$two/second.dev"
expect 0 "$hvxsim" --dir "$two" export-drive second 1 "$dir/second-before.img"
HVX_SIM="$two" expect 0 "$kvdevice" --drive D format --yes --label TWO
has "$dir/out" "drive: D:"
expect 0 "$hvxsim" --dir "$two" export-drive first 1 "$dir/first.img"
expect 0 "$hvxsim" --dir "$two" export-drive second 1 "$dir/second.img"
[ "$(od -An -tx1 -j510 -N2 "$dir/first.img" | tr -d ' ')" = "55aa" ] || { echo "FAIL: D: has no MBR"; fail=1; }
cmp -s "$dir/second.img" "$dir/second-before.img" || { echo "FAIL: E: was written"; fail=1; }

# A player in hostlink mode and a limited one.
expect 0 "$hvxsim" --dir "$HVX_SIM" create h --kind player --mode hostlink --media-size 64M --limited
expect 0 "$kvdevice" --mode hostlink info
has "$dir/out" "mode: hostlink"
has "$dir/out" "limited: yes"
expect 0 "$kvdevice" list
has "$dir/out" "mode hostlink, protocol 2.0, limited yes"
has "$dir/out" "found: 2"
exit $fail
