#!/usr/bin/env bash
# Cold start of KvUpdaterApp (sample deployment, no player) against a bare wx
# frame: both started in turn on the X server in DISPLAY, each timed from the
# start of the program to its window being mapped (the setup tool's bench
# helpers). Prints every run, the medians and their ratio.
#
#   updater_startup_bench.sh <build folder> [rounds]   (default 7)
set -euo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-7}
app="$build/updater/app/ui/KvUpdaterApp"
minimal="$build/setup_tool/app/bench/hvx_minimal_frame"
timer="$build/setup_tool/app/bench/hvx_map_timer"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The sample deployment's files, as a user has them beside the program.
cp "$(dirname "$0")/../../../deploy/sample/"* "$scratch/"
cd "$scratch"
# Each start on a bus folder of its own: the single-instance lock lives
# there, and the last run may still be ending.
run=0
updater() { run=$((run + 1)); mkdir -p "$scratch/devices$run"; HVX_SIM="$scratch/devices$run" "$timer" "Firmware Update" "$app"; }
updater >/dev/null
"$timer" "Minimal Frame" "$minimal" >/dev/null
: > app.ms; : > minimal.ms
printf '%-6s %12s %12s\n' run "updater" "bare frame"
for i in $(seq "$rounds"); do
  t=$(updater)
  m=$("$timer" "Minimal Frame" "$minimal")
  echo "$t" >> app.ms; echo "$m" >> minimal.ms
  printf '%-6s %9s ms %9s ms\n' "$i" "$t" "$m"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ma=$(median app.ms); mm=$(median minimal.ms)
printf '%-6s %9s ms %9s ms\n' median "$ma" "$mm"
awk -v t="$ma" -v m="$mm" 'BEGIN { printf "ratio  %.2f (updater / bare frame, time to mapped window)\n", t / m }'
