#!/usr/bin/env bash
# Two builds of hvxsim (Linux and Windows, the latter under wine) given the
# same commands must leave byte-identical device folders and answer the same:
# exit codes, output (CR LF line ends and path separators aside) and every
# file's bytes, media images included.
#   hvxsim_parity_test.sh LINUX_HVXSIM [RUNNER...] WINDOWS_HVXSIM
#   e.g. hvxsim_parity_test.sh build/simulator/hvxsim wine64 build-win/simulator/hvxsim.exe
set -u
if [ $# -lt 2 ]; then
  echo "usage: $0 LINUX_HVXSIM [RUNNER...] WINDOWS_HVXSIM" >&2
  exit 2
fi
# Each command runs inside its own folder: name the programs absolutely.
absolute() { if [ -e "$1" ]; then realpath "$1"; else echo "$1"; fi; }
linux=("$(absolute "$1")"); shift
windows=()
for word in "$@"; do windows+=("$(absolute "$word")"); done
for side in linux windows; do
  declare -n program=$side
  "${program[@]}" --version >/dev/null 2>&1 || { echo "FAIL: cannot run ${program[*]}"; exit 1; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/linux" "$dir/windows"
fail=0
step=0

# The same bytes for both: a seed file written by the shell, not /dev/urandom.
seq 1 20000 >"$dir/seed.bin"

# run ARGS...: one command on both builds, each in its own folder.
run() {
  step=$((step + 1))
  local side code
  for side in linux windows; do
    local -n program=$side
    (cd "$dir/$side" && HVX_SIM="$dir/$side/bus" "${program[@]}" "$@" >"$dir/$side.out" 2>"$dir/$side.err")
    code=$?
    echo "$code" >>"$dir/$side.out"
    # Console lines end in CR LF on Windows; a folder named with slashes gets
    # backslashes appended under it.
    sed -i -e 's/\r$//' -e 's#\\#/#g' -e "s#$dir/$side#FOLDER#g" "$dir/$side.out" "$dir/$side.err"
  done
  if ! cmp -s "$dir/linux.out" "$dir/windows.out" || ! cmp -s "$dir/linux.err" "$dir/windows.err"; then
    echo "FAIL: step $step differs: hvxsim $*"
    diff "$dir/linux.out" "$dir/windows.out" | head -20
    diff "$dir/linux.err" "$dir/windows.err" | head -20
    fail=1
  fi
}

# Recorders of every schedule kind, with the options that reach their files.
run create cam --model R45 --clock "2027-03-01 12:00:00" --zone +01:00 --daylight 1 --markers --recordings
run create r42 --model R42 --firmware V2.1 --firmware-length 200 --letter K --no-card
run create odd --model X-99 --unplugged --vendor HVX --product DVR --revision 0200 --pad space
run create stick --kind disk --type fixed --card-mb 512
run set cam "clock=2030-01-01 00:00:00" zone_offset=-05:00 firmware=V3
run set cam settings=
run set r42 bad-line
run unplug cam
run remove-card cam
run show cam
run insert-card cam
run plug cam
run remove-card r42
run insert-card r42
run show r42
run show odd

# Players in each mode, set by key, fault counts, drives in and out.
run create pl --kind player --media-size 64M --letter X
run create upd --kind player --mode updater --sector-size 2048 --blank --unplugged
run create old --kind player --limited --chip-id 3700 --serial 0102030405 --unplugged
run create rom --kind player --mode hid --hid-report-length 1025 --return-delay 50
run create mtp --kind player --mode mtp --usb-vid 1234 --usb-pid 5678
run create big --kind player --media-size 4G --unplugged
run set pl media_initialized=0 protocol=5.1 drive0_product=0002.0003.0004 external_ram_mb=64
run set pl --fail-at 3 --unplug-at 7
run set pl --unplug-at 0 --command-log 1
run set pl media_size=2G
run import-drive pl 1 "$dir/seed.bin"
run import-drive pl 3 "$dir/seed.bin"
run export-drive pl 1 drive1.bin
run export-drive pl 6 drive6.bin
run show pl
run show upd
run show old
run show rom
run show big
run unplug pl
run set pl --fail-at 0
run plug pl
run list
run remove stick
run list

# The folders themselves: the same names, kinds and bytes.
for side in linux windows; do
  (cd "$dir/$side" && find . -mindepth 1 -printf '%y %p\n' | LC_ALL=C sort) >"$dir/$side.tree"
done
if ! cmp -s "$dir/linux.tree" "$dir/windows.tree"; then
  echo "FAIL: the folders hold different files"
  diff "$dir/linux.tree" "$dir/windows.tree" | head -20
  fail=1
fi
files=0
while read -r kind path; do
  [ "$kind" = f ] || continue
  files=$((files + 1))
  cmp -s "$dir/linux/$path" "$dir/windows/$path" || { echo "FAIL: $path differs"; fail=1; }
done <"$dir/linux.tree"
# Sparse on both: what the biggest image costs on the disk.
for side in linux windows; do
  echo "$side: 4 GiB media image takes $(du -k "$dir/$side/bus/big.d/media.img" | cut -f1) KiB"
done
echo "$step commands, $files files compared"
exit $fail
