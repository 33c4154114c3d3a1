#!/usr/bin/env bash
# Drives kvdevice where a support person can go wrong: several players
# plugged in, a player another program is using, firmware files that are
# missing or too short, a player unplugged in the middle of a command,
# players that cannot do what is asked, and a device folder that is mistyped. Every failure names what happened and what to do,
# and with --json carries "error" and "message".
set -u
kvdevice=$1
hvxsim=$2
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
. "$here/kvdevice_test_lib.sh"
json_failure() {  # the last --json output is one failure with an error and a message
  has "$dir/out" '"ok":false,"error":'
  has "$dir/out" '"message":"'
}
same() {  # same A B WHAT
  cmp -s "$1" "$2" || { echo "FAIL: $3"; fail=1; }
}
mkdir fw short
head -c 1000000 /dev/urandom >fw/firmware.sb

# Two players, D: and E:, with chip serial numbers (protocol 5 reports them).
export HVX_SIM="$dir/two"
mkdir "$HVX_SIM"
expect 0 "$hvxsim" create first --kind player --mode updater --media-size 64M --protocol 5.0 --serial a1b2c3d4
expect 0 "$hvxsim" create second --kind player --mode updater --media-size 64M --protocol 5.0 --serial 0badf00d
expect 0 "$kvdevice" --json list
has "$dir/out" '{"drive":"D:","mode":"updater","protocol":"5.0","limited":false,"serial":"a1b2c3d4"}'
has "$dir/out" '{"drive":"E:","mode":"updater","protocol":"5.0","limited":false,"serial":"0badf00d"}'
expect 0 "$hvxsim" export-drive first 1 "$dir/first-before.img"
expect 0 "$hvxsim" export-drive second 1 "$dir/second-before.img"

# A command that changes a player never guesses which one.
for command in allocate format write-firmware; do
  expect 2 "$kvdevice" --dir "$dir/fw" "$command"
  has "$dir/err" "several players are plugged in; choose one with --drive X or --serial S"
  has "$dir/err" "D: updater mode, serial a1b2c3d4"
  has "$dir/err" "E: updater mode, serial 0badf00d"
  expect 2 "$kvdevice" --json --dir "$dir/fw" "$command"
  has "$dir/out" '"error":"choose_player"'
done
expect 0 "$hvxsim" export-drive first 1 "$dir/first.img"
expect 0 "$hvxsim" export-drive second 1 "$dir/second.img"
same "$dir/first.img" "$dir/first-before.img" "D: was written without being chosen"
same "$dir/second.img" "$dir/second-before.img" "E: was written without being chosen"

# Chosen by letter or by serial number (any case, spaces allowed); reading
# needs no choice.
expect 0 "$kvdevice" --drive E format --yes --label EEE
has "$dir/out" "drive: E:"
expect 0 "$hvxsim" export-drive first 1 "$dir/first.img"
same "$dir/first.img" "$dir/first-before.img" "--drive E wrote D:"
expect 0 "$hvxsim" export-drive second 1 "$dir/second.img"
cmp -s "$dir/second.img" "$dir/second-before.img" && { echo "FAIL: --drive E did not format E:"; fail=1; }
while IFS='|' read -r selector want; do
  expect 0 "$kvdevice" $selector info
  has "$dir/out" "drive: $want"
done <<'CASES'
--drive e:|E:
--drive D|D:
--serial A1B2C3D4|D:
--serial 0b:ad:f0:0d|E:
|D:
CASES
while IFS='|' read -r selector message; do
  expect 1 "$kvdevice" $selector info
  has "$dir/err" "$message"
  expect 1 "$kvdevice" --json $selector info
  json_failure
done <<'CASES'
--drive Z|no player on drive Z:; kvdevice list shows the players plugged in
--serial 1234|no player with serial 1234; kvdevice list shows the players plugged in
CASES
for bad in "--drive 12" "--drive" "--serial xyz" "--serial" "--drive D --serial a1b2c3d4"; do
  expect 2 "$kvdevice" $bad info
done

# One device, one user: while another program holds D:'s lock every command
# on D: is refused at once; E: is free.
exec 9>"$HVX_SIM/hvx-device-player-a1b2c3d4.lock"
flock -n 9 || { echo "FAIL: cannot take the test's lock"; fail=1; }
for command in info allocate format write-firmware; do
  expect 1 "$kvdevice" --dir "$dir/fw" --drive D "$command"
  has "$dir/err" "busy: another program is using this device"
  expect 1 "$kvdevice" --json --dir "$dir/fw" --drive D "$command"
  has "$dir/out" '"error":"busy"'
done
expect 0 "$kvdevice" --drive E info
exec 9>&-
expect 0 "$kvdevice" --drive D info

# Firmware files that are missing or too short: refused before anything is
# written to the player.
expect 0 "$kvdevice" --drive D --dir "$dir/fw" allocate --yes
expect 0 "$hvxsim" export-drive first 0 "$dir/system-before.img"
expect 1 "$kvdevice" --drive D --dir "$dir/short" write-firmware
has "$dir/err" "a firmware file of the drive table is missing: Unable to open firmware.sb firmware file. (-11); the drive table's firmware files are looked for in $dir/short: give the folder that holds them with --dir FOLDER"
has "$dir/err" "(-11)"
expect 1 "$kvdevice" --json --drive D --dir "$dir/short" write-firmware
has "$dir/out" '"error":-11'
for bytes in 0 1 511; do
  head -c "$bytes" /dev/urandom >short/firmware.sb
  for command in write-firmware allocate; do
    expect 1 "$kvdevice" --drive D --dir "$dir/short" "$command"
    has "$dir/err" "the firmware file firmware.sb holds $bytes bytes, too few for a firmware image"
    expect 1 "$kvdevice" --json --drive D --dir "$dir/short" "$command"
    has "$dir/out" '"error":"short_image"'
  done
done
expect 0 "$hvxsim" export-drive first 0 "$dir/system.img"
same "$dir/system.img" "$dir/system-before.img" "a short image changed the system drive"

# A command that destroys data names the player and what is lost, and asks
# before it writes or unmounts anything: without a terminal and without
# --yes it writes nothing (exit 2); on a terminal "n" writes nothing, "y"
# goes on.
expect 0 "$hvxsim" export-drive first 1 "$dir/data-before.img"
while IFS='|' read -r command loss; do
  expect 2 "$kvdevice" --drive D --dir "$dir/fw" "$command" </dev/null
  has "$dir/err" "kvdevice $command $loss of the player on D: (serial a1b2c3d4); a volume of it the system has mounted is unmounted first. Nothing was written: there is no terminal to ask; give --yes to go on"
  expect 2 "$kvdevice" --json --drive D --dir "$dir/fw" "$command" </dev/null
  has "$dir/out" '"error":"question_refused"'
done <<'CASES'
allocate|erases the whole media and allocates it anew: everything is lost
format|formats the first data volume: its files are lost
write-firmware|overwrites the firmware in the system drives
CASES
expect 0 "$hvxsim" export-drive first 0 "$dir/system.img"
same "$dir/system.img" "$dir/system-before.img" "a refused question wrote the system drive"
expect 0 "$hvxsim" export-drive first 1 "$dir/data.img"
same "$dir/data.img" "$dir/data-before.img" "a refused question wrote the data drive"
if script -qec true /dev/null >/dev/null 2>&1; then
  on_terminal() {  # on_terminal ANSWER COMMAND...: the command on a terminal that types ANSWER
    printf '%s\n' "$1" | script -qec "$(printf '%q ' "${@:2}")" /dev/null >"$dir/out" 2>&1
  }
  on_terminal n "$kvdevice" --drive D format --label NO
  rc=$?
  [ $rc -eq 1 ] || { echo "FAIL: format answered no: exit $rc"; cat "$dir/out"; fail=1; }
  has "$dir/out" "Go on?"
  has "$dir/out" "nothing was written: the question was answered no"
  expect 0 "$hvxsim" export-drive first 1 "$dir/data.img"
  same "$dir/data.img" "$dir/data-before.img" "format answered no wrote the data drive"
  on_terminal y "$kvdevice" --drive D format --label YES
  rc=$?
  [ $rc -eq 0 ] || { echo "FAIL: format answered yes: exit $rc"; cat "$dir/out"; fail=1; }
  expect 0 "$hvxsim" export-drive first 1 "$dir/data.img"
  cmp -s "$dir/data.img" "$dir/data-before.img" && { echo "FAIL: format answered yes did not format"; fail=1; }
else
  echo "SKIP: no terminal to try the question on (script cannot open a pseudo-terminal)"
fi
expect 1 "$kvdevice" --json --dir "$dir/nowhere" list
json_failure

# A player unplugged in the middle of write-firmware or allocate: the
# message says it stopped answering and how to complete the step, never that
# the table does not fit (which sends the user to erase everything); plugged
# in again, the same command completes. The interruption falls on every
# command in turn from the first on (the player's own fault counter).
if "$hvxsim" --help 2>&1 | grep -q -- --unplug-at; then
  export HVX_SIM="$dir/unplug"
  mkdir "$HVX_SIM"
  expect 0 "$hvxsim" create u --kind player --mode updater --media-size 64M --return-delay 0
  expect 0 "$kvdevice" --dir "$dir/fw" allocate --yes
  for command in write-firmware allocate; do
    mid=0
    for n in $(seq 1 2 60); do
      "$hvxsim" plug u >/dev/null 2>&1
      expect 0 "$hvxsim" set u --unplug-at "$n"
      "$kvdevice" --dir "$dir/fw" "$command" --yes >"$dir/out" 2>"$dir/said"
      rc=$?
      [ $rc -eq 0 ] && { expect 0 "$hvxsim" set u --unplug-at 0; break; }
      [ $rc -eq 1 ] || { echo "FAIL: $command unplugged at $n: exit $rc"; cat "$dir/said"; fail=1; }
      if grep -qF "does not fit" "$dir/said"; then echo "FAIL: $command unplugged at $n: blamed the table"; fail=1; fi
      grep -qE "stopped answering .*\(unplugged\?\)|no player found; plug one in" "$dir/said" ||
        { echo "FAIL: $command unplugged at $n does not say so"; cat "$dir/said"; fail=1; }
      grep -qE "stopped answering during the (firmware write|erase|allocation) \(unplugged\?\)" "$dir/said" && mid=1
      "$hvxsim" plug u >/dev/null 2>&1
      expect 0 "$kvdevice" --dir "$dir/fw" "$command" --yes
    done
    [ $mid -eq 1 ] || [ "$command" = allocate ] || { echo "FAIL: no unplug fell in the middle of $command"; fail=1; }
  done
else
  echo "SKIP: hvxsim has no --unplug-at"
fi

# Players that cannot do what is asked, on a bus of one each.
one() { export HVX_SIM="$dir/$1"; mkdir "$HVX_SIM"; shift; expect 0 "$hvxsim" create p --kind player --media-size 64M "$@"; }
one updater --mode updater
expect 1 "$kvdevice" --mode hostlink info
has "$dir/err" "no player in hostlink mode; the player plugged in runs in updater mode (use --mode updater or leave --mode out)"
head -c 5000000 /dev/urandom >"$dir/fw/firmware.sb"
expect 1 "$kvdevice" --json --dir "$dir/fw" write-firmware
has "$dir/out" '"ok":false,"error":"allocation_mismatch","message":"the player'"'"'s allocation table does not fit the drive table; run kvdevice allocate first'
head -c 1000000 /dev/urandom >"$dir/fw/firmware.sb"
one blank --mode updater --blank
for command in format write-firmware; do
  expect 1 "$kvdevice" --dir "$dir/fw" "$command"
  has "$dir/err" "the player's media is erased (not initialised), so it has no drives to work on; kvdevice allocate sets the media up"
  has "$dir/err" "(-43)"
done
one limited --mode hostlink --limited
for command in format write-firmware; do
  expect 1 "$kvdevice" --dir "$dir/fw" "$command"
  has "$dir/err" "the player runs a limited firmware that does not answer this command"
  has "$dir/err" "(-68)"
  expect 1 "$kvdevice" --json --dir "$dir/fw" "$command"
  has "$dir/out" '"error":-68'
done
export HVX_SIM="$dir/empty"
mkdir "$HVX_SIM"
expect 1 "$kvdevice" --json info
has "$dir/out" '"error":-22,"message":"no player found; plug one in (or check the cable)'

# A device folder that does not exist is an error in both programs; a device
# file that cannot be read is named, not skipped.
export HVX_SIM="$dir/typo"
for command in list info; do
  expect 1 "$kvdevice" "$command"
  has "$dir/err" "HVX_SIM names $dir/typo, a folder that does not exist"
  expect 1 "$kvdevice" --json "$command"
  json_failure
done
expect 1 "$hvxsim" list
has "$dir/err" "no device folder $dir/typo"
export HVX_SIM="$dir/updater"
echo "this is not a device" >"$HVX_SIM/broken.dev"
expect 0 "$kvdevice" list
has "$dir/err" "broken.dev"
has "$dir/out" "found: 1"
for letter in A b C; do
  expect 2 "$hvxsim" create x --kind player --letter "$letter"
  has "$dir/err" "the programs look at drives D to Z"
done
exit $fail
