#!/usr/bin/env bash
# Drives hvxsim as a person would: exit codes, errors, listings and the
# recorder state it creates, changes and shows.
#   hvxsim_cli_test.sh [RUNNER...] HVXSIM   (a Windows build: wine64 hvxsim.exe)
set -u
hvxsim=("$@")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
expect() {  # expect CODE COMMAND...
  local want=$1; shift
  "$@" >"$dir/out" 2>"$dir/err"; local got=$?
  sed -i 's/\r$//' "$dir/out" "$dir/err"  # Windows ends console lines with CR LF
  if [ "$got" -ne "$want" ]; then echo "FAIL ($got != $want): $*"; cat "$dir/out" "$dir/err"; fail=1; fi
}
has() {  # has FILE TEXT: fixed text somewhere in FILE
  grep -qF -- "$2" "$1" || { echo "FAIL: '$2' not in $1"; cat "$1"; fail=1; }
}
bus=(--dir "$dir/bus")

expect 0 "${hvxsim[@]}" --help
has "$dir/out" "set NAME KEY=VALUE"
expect 2 "${hvxsim[@]}"
expect 2 "${hvxsim[@]}" "${bus[@]}" frobnicate
expect 0 "${hvxsim[@]}" "${bus[@]}" create cam --model R45 --letter f --no-card
grep -q "drive F:" "$dir/out" || { echo "FAIL: letter not reported"; fail=1; }
expect 1 "${hvxsim[@]}" "${bus[@]}" create cam
expect 2 "${hvxsim[@]}" "${bus[@]}" create other --type floppy
expect 2 "${hvxsim[@]}" "${bus[@]}" create other --card-mb lots
expect 0 "${hvxsim[@]}" "${bus[@]}" list
grep -qP "^cam\tF:\trecorder\tR45\tplugged\tno-card$" "$dir/out" || { echo "FAIL: list line"; cat "$dir/out"; fail=1; }
expect 0 "${hvxsim[@]}" "${bus[@]}" unplug cam
expect 1 "${hvxsim[@]}" "${bus[@]}" unplug cam
HVX_SIM="$dir/bus" expect 0 "${hvxsim[@]}" show cam
has "$dir/out" "card:        none (pages are not served without a card)"
expect 0 "${hvxsim[@]}" "${bus[@]}" insert-card cam
HVX_SIM="$dir/bus" expect 0 "${hvxsim[@]}" show cam
grep -q "inquiry:     00 80 02 02 1f 00 00 00 48 56 58 00" "$dir/out" || { echo "FAIL: show"; cat "$dir/out"; fail=1; }
has "$dir/out" "markers:     0 of 4"
expect 1 "${hvxsim[@]}" "${bus[@]}" show ghost

# One recorder of each model: identifier on the info page, schedule chunks as the model keeps them.
for model in R41 R42 HVX21 RVT71 KD-6530 R45 RWN22 KD-6710 HVX23; do
  expect 0 "${hvxsim[@]}" "${bus[@]}" create "m-$model" --model "$model" --unplugged
  expect 0 "${hvxsim[@]}" "${bus[@]}" show "m-$model"
  has "$dir/out" "model:       \"$model\""
  has "$dir/bus/m-$model.d/recorder.state" "model=$model"
  case $model in
    R41|HVX21) has "$dir/out" "(no schedule)"; has "$dir/out" "schedule:    1 chunk served"
               has "$dir/out" "page 0x28/0: 00 00 00" ;;
    R42|RVT71|KD-6530) has "$dir/out" "(schedule kind 2)"; has "$dir/out" "schedule:    1 chunk served"
               has "$dir/out" "page 0x28/0: 02 00 00" ;;
    *) has "$dir/out" "(schedule kind 3)"; has "$dir/out" "schedule:    3 chunks served"
               has "$dir/out" "page 0x28/2: 03 02 00" ;;
  esac
done
expect 0 "${hvxsim[@]}" "${bus[@]}" create odd --model "X-99" --unplugged
has "$dir/out" "is not one of the nine known models"
expect 0 "${hvxsim[@]}" "${bus[@]}" show odd
has "$dir/out" "model:       \"X-99\" (unknown model)"
has "$dir/out" "page 0x27:   00 58 2d 39 39 00"
expect 2 "${hvxsim[@]}" "${bus[@]}" create long --model "ABCDEFGHIJKLMNOP"
expect 2 "${hvxsim[@]}" "${bus[@]}" create bad --clock yesterday
expect 2 "${hvxsim[@]}" "${bus[@]}" create bad --zone +25:00
expect 2 "${hvxsim[@]}" "${bus[@]}" create bad --firmware-length 300
expect 2 "${hvxsim[@]}" "${bus[@]}" create bad --kind disk --model R42
[ ! -e "$dir/bus/bad.d" ] && [ ! -e "$dir/bus/long.d" ] || { echo "FAIL: rejected create left files"; fail=1; }

# Clock, zone, firmware, card contents, and the decoded show.
expect 0 "${hvxsim[@]}" "${bus[@]}" create full --model RWN22 --firmware "V2.1" --clock "2027-03-01 12:00:00" \
  --zone +01:00 --daylight 1 --markers --recordings --unplugged
expect 0 "${hvxsim[@]}" "${bus[@]}" show full
has "$dir/out" "firmware:    \"V2.1\""
has "$dir/out" "clock:       1803902400 = 2027-03-01 12:00:00 UTC"
has "$dir/out" "local time:  2027-03-01 13:00:00 (zone offset 3600 s, UTC+01:00)"
has "$dir/out" "daylight:    1 (follows daylight saving)"
has "$dir/out" "page 0x24:   c0 5d 85 6b 10 0e 00 00 01 00 00 00"
has "$dir/out" "   1  resolution = 3 (1280x720)"
has "$dir/out" "  21  PIR trigger = 1 (off)"
has "$dir/out" "markers:     4 of 4"
for f in HVX_0120240315_0800.avi HVX_0420270704_1200.avi HVX_0720300101; do
  [ -e "$dir/bus/full.d/card/HVX/$f" ] || { echo "FAIL: sample $f missing"; fail=1; }
done
expect 0 "${hvxsim[@]}" "${bus[@]}" remove-card full
[ -e "$dir/bus/full.d/card.removed/info.dat" ] || { echo "FAIL: card files lost on removal"; fail=1; }

# set: every value checked before anything is written.
expect 0 "${hvxsim[@]}" "${bus[@]}" set full "clock=2030-01-01 00:00:00" zone_offset=-05:00 firmware=V3
has "$dir/bus/full.d/recorder.state" "clock=1893456000"
has "$dir/bus/full.d/recorder.state" "zone_offset=-18000"
has "$dir/bus/full.d/recorder.state" "firmware=V3"
cp "$dir/bus/full.d/recorder.state" "$dir/before"
expect 2 "${hvxsim[@]}" "${bus[@]}" set full firmware=V4 settings=00
expect 2 "${hvxsim[@]}" "${bus[@]}" set full nokey
expect 2 "${hvxsim[@]}" "${bus[@]}" set full
cmp -s "$dir/before" "$dir/bus/full.d/recorder.state" || { echo "FAIL: rejected set changed the state"; fail=1; }
expect 0 "${hvxsim[@]}" "${bus[@]}" set full clock=now
expect 1 "${hvxsim[@]}" "${bus[@]}" set ghost clock=0
expect 0 "${hvxsim[@]}" "${bus[@]}" create stick --kind disk --unplugged
expect 1 "${hvxsim[@]}" "${bus[@]}" set stick clock=0

# Players: identity by mode, allocation table, state changes, drive export.
expect 0 "${hvxsim[@]}" "${bus[@]}" create pl --kind player --media-size 64M --letter x
expect 0 "${hvxsim[@]}" "${bus[@]}" list
grep -qP "^pl\tX:\tplayer\thostlink\tplugged\tdata-drive$" "$dir/out" || { echo "FAIL: player list line"; cat "$dir/out"; fail=1; }
has "$dir/bus/pl.dev" "usb_vid=2A7B"
has "$dir/bus/pl.dev" "usb_pid=A010"
expect 0 "${hvxsim[@]}" "${bus[@]}" create upd --kind player --mode updater --sector-size 2048 --blank --unplugged
has "$dir/bus/upd.d/unplugged.dev" "product=MSC Recovery    "
expect 0 "${hvxsim[@]}" "${bus[@]}" show upd
has "$dir/out" "inquiry:     00 80 02 02 5b 00 00 00 5f 47 65 6e 65 72 69 63"
has "$dir/out" "allocation:  0 drives (erased media)"
has "$dir/out" "media:       NAND, 1 GiB, 2048-byte sectors, not initialised"
expect 0 "${hvxsim[@]}" "${bus[@]}" create old --kind player --limited --chip-id 3700 --unplugged
has "$dir/bus/old.d/player.state" "protocol=2.0"
has "$dir/bus/old.d/player.state" "chip_id=3700"
expect 2 "${hvxsim[@]}" "${bus[@]}" create bad --kind player --mode sideways
expect 2 "${hvxsim[@]}" "${bus[@]}" create bad --kind player --sector-size 1000
expect 2 "${hvxsim[@]}" "${bus[@]}" create bad --kind player --model R42
expect 2 "${hvxsim[@]}" "${bus[@]}" create bad --kind player --no-card
expect 2 "${hvxsim[@]}" "${bus[@]}" create bad --limited
expect 2 "${hvxsim[@]}" "${bus[@]}" create bad --media-size 1G
expect 1 "${hvxsim[@]}" "${bus[@]}" create bad --kind player --media-size 8M
has "$dir/err" "too small for the factory allocation table"
[ ! -e "$dir/bus/bad.d" ] || { echo "FAIL: rejected player left files"; fail=1; }

# Bytes put into drive 0 (at the start of the image) show up in show and in the export.
printf 'HELLO' | dd of="$dir/bus/pl.d/media.img" conv=notrunc status=none
dd if=/dev/urandom of="$dir/bus/pl.d/media.img" bs=512 seek=8200 count=3 conv=notrunc status=none
expect 0 "${hvxsim[@]}" "${bus[@]}" show pl
has "$dir/out" "drive 0:     system, tag 0x50, 4 MiB (8192 sectors), image offset 0"
has "$dir/out" "contents: 1 of 8192 sectors hold data; sector 0: data"
has "$dir/out" "drive 1:     data, tag 0x0A, 50 MiB (102400 sectors), image offset 4194304"
has "$dir/out" "contents: 3 of 102400 sectors hold data"
has "$dir/out" "volume: the whole drive (no partition table)"
expect 0 "${hvxsim[@]}" "${bus[@]}" export-drive pl 1 "$dir/drive1.bin"
[ "$(stat -c %s "$dir/drive1.bin")" = 52428800 ] || { echo "FAIL: export size"; fail=1; }
dd if="$dir/bus/pl.d/media.img" bs=512 skip=8192 count=102400 status=none | cmp -s - "$dir/drive1.bin" \
  || { echo "FAIL: exported drive differs from its bytes"; fail=1; }
expect 0 "${hvxsim[@]}" "${bus[@]}" export-drive pl 0 "$dir/drive0.bin"
[ "$(head -c 5 "$dir/drive0.bin")" = HELLO ] || { echo "FAIL: drive 0 export"; fail=1; }
expect 1 "${hvxsim[@]}" "${bus[@]}" export-drive pl 6 "$dir/drive6.bin"
[ ! -e "$dir/drive6.bin" ] || { echo "FAIL: failed export left a file"; fail=1; }
expect 1 "${hvxsim[@]}" "${bus[@]}" export-drive pl 0 "$dir/bus/pl.d/media.img"
[ "$(stat -c %s "$dir/bus/pl.d/media.img")" = 67108864 ] || { echo "FAIL: export overwrote the image"; fail=1; }
expect 2 "${hvxsim[@]}" "${bus[@]}" export-drive pl one "$dir/x.bin"

# import-drive is export-drive's counterpart: a file written into drive 3
# comes back out, the rest of the drive keeps its bytes; a file larger than
# the drive, a missing drive and the player's own image are refused.
head -c 70000 /dev/urandom >"$dir/seed.bin"
expect 0 "${hvxsim[@]}" "${bus[@]}" import-drive pl 3 "$dir/seed.bin"
expect 0 "${hvxsim[@]}" "${bus[@]}" export-drive pl 3 "$dir/drive3.bin"
head -c 70000 "$dir/drive3.bin" | cmp -s - "$dir/seed.bin" || { echo "FAIL: imported bytes differ"; fail=1; }
expect 0 "${hvxsim[@]}" "${bus[@]}" export-drive pl 0 "$dir/drive0-again.bin"
cmp -s "$dir/drive0.bin" "$dir/drive0-again.bin" || { echo "FAIL: import touched another drive"; fail=1; }
head -c 1048577 /dev/zero >"$dir/big.bin"
expect 1 "${hvxsim[@]}" "${bus[@]}" import-drive pl 3 "$dir/big.bin"
has "$dir/err" "only 1048576"
expect 1 "${hvxsim[@]}" "${bus[@]}" import-drive pl 6 "$dir/seed.bin"
expect 1 "${hvxsim[@]}" "${bus[@]}" import-drive pl 0 "$dir/bus/pl.d/media.img"
expect 2 "${hvxsim[@]}" "${bus[@]}" import-drive pl 3
expect 1 "${hvxsim[@]}" "${bus[@]}" export-drive cam 0 "$dir/x.bin"

# A partition table written into the data drive moves its volume.
{ head -c 446 /dev/zero; printf '\000\000\000\000\014\000\000\000\000\010\000\000\240\206\001\000'
  head -c 48 /dev/zero; printf '\125\252'; } | dd of="$dir/bus/pl.d/media.img" bs=512 seek=8192 conv=notrunc status=none
expect 0 "${hvxsim[@]}" "${bus[@]}" show pl
has "$dir/out" "sector 0: MBR, first partition type 0x0C at sector 2048"
has "$dir/out" "volume: first partition, sectors 2048 to 102047"

# set on a player: checked whole, media geometry fixed.
expect 0 "${hvxsim[@]}" "${bus[@]}" set pl media_initialized=0 protocol=5.1 drive0_product=0002.0003.0004
has "$dir/bus/pl.d/player.state" "media_initialized=0"
has "$dir/bus/pl.d/player.state" "protocol=5.1"
has "$dir/bus/pl.d/player.state" "drive0_product=0002.0003.0004"
cp "$dir/bus/pl.d/player.state" "$dir/before"
expect 1 "${hvxsim[@]}" "${bus[@]}" set pl media_size=2G
expect 1 "${hvxsim[@]}" "${bus[@]}" set pl "drive0=1 50 4194304 4194304"
expect 1 "${hvxsim[@]}" "${bus[@]}" set pl "drive8_product=0001.0000.0000"
expect 2 "${hvxsim[@]}" "${bus[@]}" set pl chip_id=zz
cmp -s "$dir/before" "$dir/bus/pl.d/player.state" || { echo "FAIL: rejected player set changed the state"; fail=1; }

# Faults counted in commands live in the description, with the state left
# alone; show sends no command (a count stays as it was); 0 takes a fault
# back; bad counts and recorders are refused.
cp "$dir/bus/pl.d/player.state" "$dir/before"
expect 0 "${hvxsim[@]}" "${bus[@]}" set pl --fail-at 3 --unplug-at 7
has "$dir/bus/pl.dev" "fail_at=3"
has "$dir/bus/pl.dev" "unplug_at=7"
cmp -s "$dir/before" "$dir/bus/pl.d/player.state" || { echo "FAIL: a fault count changed the state"; fail=1; }
expect 0 "${hvxsim[@]}" "${bus[@]}" show pl
has "$dir/out" "fail_at=3"
has "$dir/bus/pl.dev" "fail_at=3"
expect 0 "${hvxsim[@]}" "${bus[@]}" set pl --unplug-at 0 external_ram_mb=64
! grep -q "unplug_at" "$dir/bus/pl.dev" || { echo "FAIL: unplug_at not taken back"; fail=1; }
has "$dir/bus/pl.d/player.state" "external_ram_mb=64"
expect 0 "${hvxsim[@]}" "${bus[@]}" unplug pl
expect 0 "${hvxsim[@]}" "${bus[@]}" set pl --fail-at 0
! grep -q "fail_at" "$dir/bus/pl.d/unplugged.dev" || { echo "FAIL: fail_at of an unplugged player"; fail=1; }
expect 0 "${hvxsim[@]}" "${bus[@]}" plug pl
expect 2 "${hvxsim[@]}" "${bus[@]}" set pl --fail-at soon
expect 2 "${hvxsim[@]}" "${bus[@]}" set pl --unplug-at
expect 2 "${hvxsim[@]}" "${bus[@]}" set pl --fail-at -1
expect 2 "${hvxsim[@]}" "${bus[@]}" set cam --fail-at 1
# A count of one kind of command: the kind beside the count; a plain count
# after it counts every command again.
expect 0 "${hvxsim[@]}" "${bus[@]}" set pl --fail-at-command "C1-23:3"
has "$dir/bus/pl.dev" "fail_at=3"
has "$dir/bus/pl.dev" "fail_at_command=c1 23"
expect 0 "${hvxsim[@]}" "${bus[@]}" set pl --fail-at 2
! grep -q "fail_at_command" "$dir/bus/pl.dev" || { echo "FAIL: --fail-at kept the kind"; fail=1; }
for bad in "c1 23:0" "c1 23:x" "write" "28 00" ""; do
  expect 2 "${hvxsim[@]}" "${bus[@]}" set pl --unplug-at-command "$bad"
done
expect 0 "${hvxsim[@]}" "${bus[@]}" set pl --fail-at 0
# The command log is switched as the counts are, and show (no command) adds
# no line to it.
expect 0 "${hvxsim[@]}" "${bus[@]}" set pl --command-log 1
has "$dir/bus/pl.dev" "command_log=1"
expect 0 "${hvxsim[@]}" "${bus[@]}" show pl
[ ! -s "$dir/bus/pl.d/commands.log" ] || { echo "FAIL: show logged a command"; fail=1; }
expect 0 "${hvxsim[@]}" "${bus[@]}" set pl --command-log 0
! grep -q "command_log" "$dir/bus/pl.dev" || { echo "FAIL: command_log not taken back"; fail=1; }
expect 2 "${hvxsim[@]}" "${bus[@]}" set pl --command-log 2
expect 2 "${hvxsim[@]}" "${bus[@]}" set pl --command-log
expect 2 "${hvxsim[@]}" "${bus[@]}" set cam --command-log 1

# A 32 GiB player costs next to no disk.
expect 0 "${hvxsim[@]}" "${bus[@]}" create big --kind player --media-size 32G --unplugged
[ "$(stat -c %s "$dir/bus/big.d/media.img")" = 34359738368 ] || { echo "FAIL: 32 GiB image size"; fail=1; }
[ "$(du -k "$dir/bus/big.d/media.img" | cut -f1)" -lt 1024 ] || { echo "FAIL: 32 GiB image not sparse"; fail=1; }

# A state file broken by hand is reported, not replaced.
echo "model=R45" > "$dir/bus/cam.d/recorder.state"; echo "clock=soon" >> "$dir/bus/cam.d/recorder.state"
expect 1 "${hvxsim[@]}" "${bus[@]}" show cam
has "$dir/err" "recorder.state:2: clock"
expect 1 "${hvxsim[@]}" "${bus[@]}" set cam clock=0
has "$dir/bus/cam.d/recorder.state" "clock=soon"
exit $fail
