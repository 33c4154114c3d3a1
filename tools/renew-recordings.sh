#!/usr/bin/env bash
# Records the suite's device roads again (tools/tests/recordings/roads.txt)
# on the virtual bus, for when a program's commands changed on purpose: the
# replay test then shows the difference, and this makes it the new normal.
# Look at `git diff tools/tests/recordings` before committing it.
#   tools/renew-recordings.sh [BUILD-FOLDER]     (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
. "$root/tools/tests/recordings/roads.sh"
hvxsim=$build/simulator/hvxsim
hvxcam=$build/setup_tool/cli/hvxcam
kvdevice=$build/updater/device/kvdevice
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The programs' clock zone shows in what they write (set-clock's zone offset).
export TZ=UTC
# The programs look for files in the current folder (kvdevice's firmware).
cd "$scratch"

renew() {
  local name=$1 devices=$2 program=$3 bus=$scratch/$1 out=$roads_folder/$1
  mkdir -p "$bus"
  local device
  while IFS= read -r device; do
    [ -n "$device" ] && eval "HVX_SIM=\"$bus\" \"$hvxsim\" $device" >/dev/null
  done < <(printf '%s\n' "$devices" | sed 's/ ; /\n/g')
  eval "set -- $program"
  local tool=$1; shift
  local status=0
  HVX_SIM=$bus "${!tool}" --record "$out.jsonl" "$@" > "$out.out" 2>/dev/null || status=$?
  echo "exit $status" >> "$out.out"
  # Durations vary from run to run and replaying ignores them: zeroed, so
  # that a renewal's diff shows only what the program changed.
  sed -i 's/"us":[0-9]*/"us":0/' "$out.jsonl"
  "$hvxsim" replay --check "$out.jsonl" > /dev/null
  printf '%-16s %6d bytes, %3d lines, exit %d\n' "$name" "$(wc -c < "$out.jsonl")" "$(wc -l < "$out.jsonl")" "$status"
}
each_road renew
