#!/usr/bin/env bash
# Recordings cross between the systems: a road recorded by the Windows
# programs (under wine) replays against the Linux ones, and one recorded by
# the Linux programs replays against the Windows ones, each printing what
# the recording run printed. (The suite's own recordings, made on Linux,
# also replay under wine as the test recording_replays of the cross build.)
#   replay_cross_test.sh LINUX-BUILD WINE WINDOWS-BUILD
set -uo pipefail
linux=$(cd "$1" && pwd) wine=$2 windows=$(cd "$3" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
export TZ=UTC
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The programs of one system: SIM CAM KV, through the runner for Windows.
programs() {
  if [ "$1" = linux ]; then
    sim=("$linux/simulator/hvxsim") cam=("$linux/setup_tool/cli/hvxcam") kv=("$linux/updater/device/kvdevice")
  else
    sim=("$wine" "$windows/simulator/hvxsim.exe") cam=("$wine" "$windows/setup_tool/cli/hvxcam.exe")
    kv=("$wine" "$windows/updater/device/kvdevice.exe")
  fi
}

# cross FROM TO NAME DEVICE-ARGS TOOL ARGS...: records on FROM, replays on TO.
cross() {
  local from=$1 to=$2 name=$3 device=$4 tool=$5
  shift 5
  local bus=$scratch/$name-record replay=$scratch/$name-replay
  programs "$from"
  eval "\"\${sim[@]}\" --dir \"$bus\" create $device" > /dev/null
  local tool_cmd
  eval "tool_cmd=(\"\${$tool[@]}\")"
  HVX_SIM=$bus "${tool_cmd[@]}" --record "$scratch/$name.jsonl" "$@" 2>/dev/null | tr -d '\r' > "$scratch/$name.recorded"
  programs "$to"
  eval "tool_cmd=(\"\${$tool[@]}\")"
  "${sim[@]}" --dir "$replay" replay "$scratch/$name.jsonl" > /dev/null || { fail "$name: $to cannot replay $from's recording"; return; }
  HVX_SIM=$replay "${tool_cmd[@]}" "$@" 2>/dev/null | tr -d '\r' > "$scratch/$name.replayed"
  diff -u "$scratch/$name.recorded" "$scratch/$name.replayed" || fail "$name: $to printed otherwise than $from"
  "${sim[@]}" --dir "$replay" replay --result replay > /dev/null 2> "$scratch/$name.err" ||
    fail "$name ($from to $to): $(tr -d '\r' < "$scratch/$name.err")"
}

cross windows linux win-r45-settings "cam --model R45 --letter E" cam write-settings --bytes \
  "04 02 02 01 01 00 02 00 01 01 01 01 02 01 01 01 02 01 01 01 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff"
cross windows linux win-player-info "p --kind player --letter E" kv info
cross linux windows linux-r42-clock "cam --model R42 --letter E" cam set-clock "2024-05-06 07:08:09"
cross linux windows linux-player-info "p --kind player --letter E" kv --json info

[ "$failures" = 0 ] && echo "recordings cross between Linux and Windows"
exit $((failures > 0))
