#!/usr/bin/env bash
# The updater window's figures, under a private Xvfb with a virtual player:
#  1. responsiveness: KvUpdaterApp's own start-up with /autostart /autoquit
#     updates a player in hostlink mode while a 5 ms timer on the window's
#     thread notes each handled event (kv_ui_gap_bench): the longest gap;
#  2. cold start: KvUpdaterApp and a bare wx frame of about its size started
#     in turn, each timed to its window mapped and first painted; the medians
#     and their ratio.
#
#   updater/app/ui/bench/updater_bench.sh [rounds]   (default 7; BUILD picks the
#                                                    build folder, default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../../.." && pwd)
rounds=${1:-7}
build=${BUILD:-$root/build}
scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake "$build" -DHVX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target KvUpdaterApp hvxsim kv_ui_gap_bench kv_minimal_dialog hvx_map_timer \
  >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log" >&2; exit 1; }
app="$build/updater/app/ui/KvUpdaterApp"
bench="$build/updater/app/ui/bench"
hvxsim="$build/simulator/hvxsim"
timer=("$build/setup_tool/app/bench/hvx_map_timer" --painted)

exec 3> "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$scratch/display")"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
export HVX_SIM="$scratch/bus"
unset HVX_SIM_OS_CLASS HVX_SIM_ADMIN HVX_SIM_LANGID HVX_SIM_AUTOPLAY_OPEN HVX_SIM_CLOCK_SCALE
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$HVX_SIM" "$scratch/work"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$root"/updater/deploy/sample/* "$scratch/work/"
cd "$scratch/work"

echo "== Responsiveness during a full update (virtual player, hostlink mode, 64 MiB media, sample images)"
"$hvxsim" create player --kind player --media-size 64M >/dev/null
"$bench/kv_ui_gap_bench"
"$hvxsim" remove player >/dev/null
echo
echo "== The same with 3 MiB images, a 1 GiB player and Format Data Area"
"$hvxsim" create player --kind player --media-size 1G >/dev/null
cp firmware.sb firmware.sb.sample
truncate -s 3M firmware.sb
"$bench/kv_ui_gap_bench" /format
"$hvxsim" remove player >/dev/null
mv firmware.sb.sample firmware.sb

echo
echo "== Cold start to the first painted window (no player: the window waits for one)"
title=${UPDATER_TITLE:-Firmware Update}
# One unmeasured start of each warms the file cache.
"${timer[@]}" "$title" "$app" >/dev/null
"${timer[@]}" "Minimal Dialog" "$bench/kv_minimal_dialog" >/dev/null
: > "$scratch/app.ms"; : > "$scratch/minimal.ms"
printf '%-6s %22s %22s\n' run "KvUpdaterApp" "bare frame"
printf '%-6s %10s %11s %10s %11s\n' "" mapped painted mapped painted
for i in $(seq "$rounds"); do
  read -r am ap < <("${timer[@]}" "$title" "$app")
  read -r mm mp < <("${timer[@]}" "Minimal Dialog" "$bench/kv_minimal_dialog")
  echo "$ap" >> "$scratch/app.ms"; echo "$mp" >> "$scratch/minimal.ms"
  printf '%-6s %7s ms %8s ms %7s ms %8s ms\n' "$i" "$am" "$ap" "$mm" "$mp"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ma=$(median "$scratch/app.ms"); mm=$(median "$scratch/minimal.ms")
printf 'median painted: KvUpdaterApp %s ms, bare frame %s ms\n' "$ma" "$mm"
awk -v a="$ma" -v m="$mm" 'BEGIN { printf "ratio  %.2f (KvUpdaterApp / bare frame, time to first painted window)\n", a / m }'
