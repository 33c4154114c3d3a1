#!/usr/bin/env bash
# hvxcam and kvdevice built for Windows (run under wine64) against the same
# programs built for Linux: the same commands against identical copies of a
# virtual bus (recorders and players made by the Linux hvxsim) must print the
# same output, end with the same status and leave the same device files.
#
#   tools/tests/windows_cli_parity.sh LINUX_BUILD WINDOWS_BUILD
#
# LINUX_BUILD holds setup_tool/cli/hvxcam, updater/device/kvdevice and
# simulator/hvxsim (default: build/); WINDOWS_BUILD setup_tool/cli/hvxcam.exe
# and updater/device/kvdevice.exe (default: $HVX_WIN_BUILD_DIR, else
# build-win/). WINEPREFIX is used when set (else a scratch
# prefix in the temporary folder, about 8 s to create); HVX_WINE64 (or WINE)
# names the loader. Prints one line per command and the time of a whole kvdevice
# update on each side; exits 1 on any difference.
#
# What "the same output" means, and the only rewriting done before comparing:
# - Line ends. Text written to standard output and error ends each line with
#   CR LF on Windows (the C runtime's text mode, as every console program
#   there writes it) and LF on Linux. Each Windows line must end in exactly
#   one CR LF and no Linux line may hold a CR; only then is the CR dropped.
#   A bare LF, a stray CR or a missing line end is a difference.
# - Nothing else is rewritten in the programs' output. Each side's copy of
#   the bus and its files is moved to the same folder for its turn, so both
#   see the same paths (HVX_SIM, --dir, --log); both programs name themselves
#   without ".exe"; the time zone is UTC on both.
# - The update log (--log) has a time stamp in front of every line, in the
#   C runtime's "%c" form, which differs by system ("Thu Dec 17 23:14:49
#   2026" from glibc, "12/17/26 23:14:49" from the Windows runtime); the
#   stamps are cut (up to the ": " after the time) before the logs are
#   compared. Their line ends are CR LF on both systems and are compared as
#   they are.
# - Full paths. A program prints a path it completed in its system's own
#   form: the run folder /tmp/.../run is Z:\tmp\...\run under wine. In the
#   Windows output (and log) a path in that folder is written back in the
#   Linux form (drive Z: dropped, backslashes made slashes, in JSON text
#   too, where each backslash is doubled); any other Windows path stays as
#   it is and shows as a difference.
# - Kept images: each side keeps them in its own user state folder
#   ($XDG_STATE_HOME on Linux, the prefix's %LOCALAPPDATA% under wine, which
#   wine sets itself), so both folders print as <kept>; a player without a
#   serial number gets a folder named by the time of the update
#   ("noserial-<milliseconds>"), which prints as noserial-<time>.
# - kvdevice update --all: its workers end in no fixed order, and each
#   says so on standard error as it ends, so that step's standard error is
#   compared as sorted lines (standard output, the table, is in player
#   order and compared as it is).
# - The device folders (description files, media images, card folders) are
#   compared byte for byte after the run, lock files included, except one
#   value: absent_until, the wall-clock time until which a player that was
#   reset stays off the bus, differs between any two runs and is compared
#   as present or absent only.
set -u

here=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(cd "${1:-$here/build}" && pwd) || { echo "usage: windows_cli_parity.sh LINUX_BUILD WINDOWS_BUILD"; exit 2; }
windows=$(cd "${2:-${HVX_WIN_BUILD_DIR:-$here/build-win}}" && pwd) ||
  { echo "usage: windows_cli_parity.sh LINUX_BUILD WINDOWS_BUILD"; exit 2; }
sample=$here/updater/deploy/sample

l_hvxcam=$linux/setup_tool/cli/hvxcam
l_kvdevice=$linux/updater/device/kvdevice
hvxsim=$linux/simulator/hvxsim
w_hvxcam=$windows/setup_tool/cli/hvxcam.exe
w_kvdevice=$windows/updater/device/kvdevice.exe
for f in "$l_hvxcam" "$l_kvdevice" "$hvxsim" "$w_hvxcam" "$w_kvdevice"; do
  [ -x "$f" ] || { echo "windows_cli_parity: $f is missing (build both trees first)"; exit 2; }
done

wine=${HVX_WINE64:-${WINE:-}}
if [ -z "$wine" ]; then
  for candidate in /usr/lib/wine/wine64 wine64 wine; do
    if command -v "$candidate" >/dev/null; then wine=$(command -v "$candidate"); break; fi
  done
fi
[ -n "$wine" ] || { echo "windows_cli_parity: wine64 is not installed"; exit 2; }

dir=$(mktemp -d)
own_prefix=
[ -z "${WINEPREFIX:-}" ] && own_prefix=1
export WINEPREFIX=${WINEPREFIX:-$dir/wine} WINEDEBUG=-all TZ=UTC LC_ALL=C
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)
cleanup() {
  # Only a prefix this script made has its server stopped.
  [ -n "$own_prefix" ] && [ -n "$wineserver" ] && "$wineserver" -k 2>/dev/null
  # HVX_PARITY_KEEP=1 keeps the scratch folder (printed) to look at.
  if [ -n "${HVX_PARITY_KEEP:-}" ]; then echo "scratch folder: $dir"; else rm -rf "$dir"; fi
}
trap cleanup EXIT
export HVX_SIM_CLOCK_SCALE=1000
# The Windows side keeps images in the prefix's local application data folder
# (wine sets LOCALAPPDATA from the prefix); start it empty.
# Into a file, not a pipe: wine's helper processes, started by the first
# program of a session, inherit its output and would hold a pipe open as
# long as the wine server runs.
"$wine" cmd /c 'echo %LOCALAPPDATA%' >"$dir/localappdata" 2>/dev/null </dev/null
w_local=$(tr -d '\r\n' <"$dir/localappdata")
w_kept_windows=
[ -n "$w_local" ] && w_kept_windows="$w_local\\hvx-kv-updater"
w_state=$(winepath -u "$w_local" 2>/dev/null)
[ -n "$w_local" ] && [ -n "$w_state" ] && rm -rf "$w_state/hvx-kv-updater"

# One bus made by the Linux simulator, copied to each side: a recorder with
# a card, a player in hostlink mode for the whole update, one in updater mode
# for the single steps.
mkdir -p "$dir/seed/firmware"
cp "$sample"/* "$dir/seed/firmware/"
(
  cd "$dir/seed" &&
    "$hvxsim" --dir bus create cam --model R45 --clock "2024-05-01 08:00:00" &&
    "$hvxsim" --dir bus create steps --kind player --mode updater --media-size 64M --return-delay 0 &&
    "$hvxsim" --dir bus create whole --kind player --mode hostlink --media-size 64M --return-delay 0 &&
    "$hvxsim" --dir bus2 create one --kind player --mode updater --media-size 64M --return-delay 0 &&
    "$hvxsim" --dir bus2 create two --kind player --mode updater --media-size 64M --return-delay 0 &&
    "$hvxsim" --dir bus3 create kept --kind player --mode updater --media-size 64M --return-delay 0 \
      --protocol 5.0 --serial a1a1a1a1 &&
    HVX_SIM=$PWD/bus3 "$l_kvdevice" --dir firmware allocate --yes
) >/dev/null || { echo "windows_cli_parity: hvxsim could not make the bus"; exit 1; }
# A kept settings image of that player (as an interrupted update leaves one):
# the drive's size, other bytes, the same file and time on both sides.
settings_drive=$("$hvxsim" --dir "$dir/seed/bus3" show kept |
  awk '$1 == "drive" && index($0, "tag 0x0C,") {sub(":", "", $2); print $2; exit}')
"$hvxsim" --dir "$dir/seed/bus3" export-drive kept "$settings_drive" "$dir/settings.now" >/dev/null ||
  { echo "windows_cli_parity: no settings drive on the player"; exit 1; }
head -c "$(stat -c %s "$dir/settings.now")" /dev/urandom >"$dir/settings.bin"
touch -d "2025-06-01 10:00:00 UTC" "$dir/settings.bin"
chip=$(HVX_SIM=$dir/seed/bus3 "$l_kvdevice" --json info | sed -n 's/.*"chip_id":"\([^"]*\)".*/\1/p')
cp -a "$dir/seed" "$dir/linux"
cp -a "$dir/seed" "$dir/windows"
mkdir -p "$dir/linux/state" "$dir/linux/logs" "$dir/windows/logs"
plant_kept() {  # plant_kept STATE_FOLDER: the kept image in that side's folder
  mkdir -p "$1/hvx-kv-updater/chip$chip-a1a1a1a1"
  cp -p "$dir/settings.bin" "$1/hvx-kv-updater/chip$chip-a1a1a1a1/settings.bin"
}
printf 'kind 3\nMon 08:00-18:00 record\nSat 22:00-24:00 record,motion,voice\n' >"$dir/week.txt"
cp "$dir/week.txt" "$dir/linux/week.txt"
cp "$dir/week.txt" "$dir/windows/week.txt"

fail=0
n=0
l_time=
w_time=

now_ms() { date +%s%3N; }

# Checks that every line of a Windows output ends in CR LF, then drops the CRs.
windows_text() {
  local file=$1 out=$2
  # Each line (up to LF) must end in CR, no CR elsewhere, the last line ended.
  if [ -s "$file" ] && { [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' \n')" != "0d0a" ] ||
    LC_ALL=C grep -q -v $'\r$' "$file" || LC_ALL=C grep -q $'\r.' "$file"; }; then
    echo "(line ends: not every line ends in one CR LF)" >"$out"
    cat "$file" >>"$out"
    return 1
  fi
  LC_ALL=C sed 's/\r$//' "$file" | comparable >"$out"
}

linux_text() {
  local file=$1 out=$2
  if LC_ALL=C grep -q $'\r' "$file"; then
    echo "(line ends: a CR on Linux)" >"$out"
    cat "$file" >>"$out"
    return 1
  fi
  comparable <"$file" >"$out"
}

# The rewriting described at the top, for either side's text on stdin.
comparable() {
  RUN=$run W_RUN="Z:${run//\//\\}" L_KEPT="$run/state/hvx-kv-updater" W_KEPT="${w_kept_windows:-}" perl -pe '
    BEGIN { ($run, $wrun, $lkept, $wkept) = @ENV{qw(RUN W_RUN L_KEPT W_KEPT)}; }
    s{\Q$lkept\E}{<kept>}g;
    # A Windows path under one of these folders, as text and inside JSON
    # (each backslash doubled), becomes the Linux form.
    for my $pair ([$wrun, $run], [$wkept, "<kept>"]) {
      my ($from, $to) = @$pair;
      next unless length $from;
      my $json = $from =~ s/\\/\\\\/gr;
      s{\Q$json\E((?:\\\\[^\s",\\]*)*)}{ my $t = $1; $t =~ s#\\\\#/#g; "$to$t" }ge;
      s{\Q$from\E((?:\\[^\s",\\]*)*)}{ my $t = $1; $t =~ tr#\\#/#; "$to$t" }ge;
    }
    s{noserial-[0-9]+}{noserial-<time>}g;'
}

# run TOOL ARGS...: the command on both sides; compares status and output.
# Each side's copy is moved to the same place ($run) for its turn, so that
# every path either program sees or prints is the same text.
run=$dir/run
export HVX_SIM=$run/bus
run() {
  local tool=$1
  shift
  n=$((n + 1))
  local l_bin w_bin
  if [ "$tool" = hvxcam ]; then l_bin=$l_hvxcam w_bin=$w_hvxcam; else l_bin=$l_kvdevice w_bin=$w_kvdevice; fi
  local o=$dir/out/$n
  mkdir -p "$o"
  local t0 t1 t2
  t0=$(now_ms)
  mv "$dir/linux" "$run"
  (cd "$run" && XDG_STATE_HOME="$run/state" "$l_bin" "$@" >"$o/l.out" 2>"$o/l.err" </dev/null)
  echo $? >"$o/l.rc"
  mv "$run" "$dir/linux"
  t1=$(now_ms)
  mv "$dir/windows" "$run"
  (cd "$run" && "$wine" "$w_bin" "$@" >"$o/w.out" 2>"$o/w.err" </dev/null)
  echo $? >"$o/w.rc"
  mv "$run" "$dir/windows"
  t2=$(now_ms)
  echo $((t1 - t0)) >"$o/l.ms"
  echo $((t2 - t1)) >"$o/w.ms"
  local ok=1
  linux_text "$o/l.out" "$o/l.out.txt" || ok=0
  linux_text "$o/l.err" "$o/l.err.txt" || ok=0
  windows_text "$o/w.out" "$o/w.out.txt" || ok=0
  windows_text "$o/w.err" "$o/w.err.txt" || ok=0
  if [ -n "${SORT_STDERR:-}" ]; then
    for f in "$o/l.err.txt" "$o/w.err.txt"; do LC_ALL=C sort -o "$f" "$f"; done
  fi
  cmp -s "$o/l.rc" "$o/w.rc" || ok=0
  cmp -s "$o/l.out.txt" "$o/w.out.txt" || ok=0
  cmp -s "$o/l.err.txt" "$o/w.err.txt" || ok=0
  if [ $ok = 1 ]; then
    printf 'same  %-9s %-58s exit %s  (linux %5s ms, wine %5s ms)\n' "$tool" "$*" "$(cat "$o/l.rc")" \
      "$(cat "$o/l.ms")" "$(cat "$o/w.ms")"
  else
    fail=1
    printf 'DIFF  %-9s %s\n' "$tool" "$*"
    echo "  exit: linux $(cat "$o/l.rc"), windows $(cat "$o/w.rc")"
    diff -u --label linux-stdout --label windows-stdout "$o/l.out.txt" "$o/w.out.txt" | head -40 | sed 's/^/  /'
    diff -u --label linux-stderr --label windows-stderr "$o/l.err.txt" "$o/w.err.txt" | head -40 | sed 's/^/  /'
  fi
}

# The update log without the time stamp in front of each line.
unstamped() { LC_ALL=C sed 's/^[^:]*:[^:]*:[^:]*: //' "$1" | comparable; }

settings="04 02 02 01 01 00 02 00 01 05 01 02 01 01 01 02 00 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff"

# The recorder, as the setup tool's command line sees it.
run hvxcam list
run hvxcam --json list
run hvxcam show
run hvxcam --json show
run hvxcam set-clock "2025-06-01 10:00:00"
run hvxcam show
run hvxcam write-settings --bytes "$settings"
run hvxcam schedule load week.txt
run hvxcam schedule print
run hvxcam --json schedule print
run hvxcam schedule clear
run hvxcam schedule print
run hvxcam --drive Q --timeout 1 show
run hvxcam --no-such-option
run hvxcam --help
run hvxcam --version

# The players, one step at a time, then whole updates.
run kvdevice list
run kvdevice --json list
run kvdevice --drive E detect
run kvdevice --drive E info
run kvdevice --json --drive E info
run kvdevice --drive E --dir firmware allocate --yes
run kvdevice --drive E --dir firmware write-firmware --yes
run kvdevice --drive E format --yes --fat16 --label CAM
run kvdevice --json --drive E --dir firmware write-firmware --yes
run kvdevice --drive E --dir firmware update
run kvdevice --drive F --dir firmware update --yes --format --log "$run/logs/whole.log"
whole=$n
l_time=$(cat "$dir/out/$whole/l.ms")
w_time=$(cat "$dir/out/$whole/w.ms")
run kvdevice --drive F info
run kvdevice backups
run kvdevice --no-such-option
run kvdevice --help
run kvdevice --version

# A kept image: listed, refused for another player, written back to its own.
plant_kept "$dir/linux/state"
[ -n "$w_state" ] && plant_kept "$w_state"
HVX_SIM=$run/bus3 run kvdevice backups
HVX_SIM=$run/bus3 run kvdevice --json backups
HVX_SIM=$run/bus3 run kvdevice --serial b2b2b2b2 restore
HVX_SIM=$run/bus3 run kvdevice --serial a1a1a1a1 restore
HVX_SIM=$run/bus3 run kvdevice backups

# Every player of a second bus at once: one worker process each.
SORT_STDERR=1 HVX_SIM=$run/bus2 run kvdevice --dir firmware update --all --yes --log logs
HVX_SIM=$run/bus2 run kvdevice list

n=$((n + 1))
if unstamped "$dir/linux/logs/whole.log" >"$dir/l.log" && unstamped "$dir/windows/logs/whole.log" >"$dir/w.log" &&
  [ -s "$dir/l.log" ] && cmp -s "$dir/l.log" "$dir/w.log"; then
  echo "same  update log (time stamps cut), $(wc -l <"$dir/l.log") lines"
else
  fail=1
  echo "DIFF  update log (time stamps cut)"
  diff -u --label linux --label windows "$dir/l.log" "$dir/w.log" | head -40 | sed 's/^/  /'
fi

# Device files: byte for byte.
for side in linux windows; do
  for f in "$dir/$side"/bus*/*.dev; do sed -i 's/^absent_until=[0-9][0-9]*$/absent_until=<time>/' "$f"; done
done
if diff -r -x logs -x state "$dir/linux" "$dir/windows" >"$dir/bus.diff" 2>&1; then
  echo "same  device files and every other file left ($(find "$dir/linux" -type f | wc -l) files)"
else
  fail=1
  echo "DIFF  device files"
  head -40 "$dir/bus.diff" | sed 's/^/  /'
fi

# The images the updates kept, each side in its own state folder: the same
# files with the same bytes.
kept_list() {
  [ -d "$1" ] || return 0
  (cd "$1" && find . -type f -exec md5sum {} + | sed 's/noserial-[0-9]*/noserial-<time>/' | LC_ALL=C sort -k2)
}
kept_list "$dir/linux/state/hvx-kv-updater" >"$dir/l.kept"
kept_list "${w_state:-/nonexistent}/hvx-kv-updater" >"$dir/w.kept"
if cmp -s "$dir/l.kept" "$dir/w.kept"; then
  echo "same  kept images ($(wc -l <"$dir/l.kept") files)"
else
  fail=1
  echo "DIFF  kept images"
  diff -u --label linux --label windows "$dir/l.kept" "$dir/w.kept" | head -20 | sed 's/^/  /'
fi

echo "whole kvdevice update of a virtual player (hostlink to updater mode, format, 64 MiB): linux ${l_time} ms, wine ${w_time} ms"
[ $fail = 0 ] && echo "windows_cli_parity: all the same" || echo "windows_cli_parity: differences found"
exit $fail
