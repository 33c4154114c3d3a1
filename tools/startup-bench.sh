#!/usr/bin/env bash
# Cold start of the setup tool against a bare wx frame of the same size: both
# are started in turn under a private Xvfb, each run timed from the start of
# the program to its window being mapped. Prints every run, the medians and
# their ratio.
#
#   tools/startup-bench.sh [rounds]      (default 7; HVX_BUILD_DIR picks the build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-7}
build=${HVX_BUILD_DIR:-$root/build}
scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

"$root/tools/build.sh" --target HVXCamSetupTool hvx_minimal_frame hvx_map_timer >"$scratch/build.log" 2>&1 || {
  cat "$scratch/build.log" >&2
  exit 1
}
tool="$build/setup_tool/app/HVXCamSetupTool"
minimal="$build/setup_tool/app/bench/hvx_minimal_frame"
timer="$build/setup_tool/app/bench/hvx_map_timer"
exec 3> "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$scratch/display")"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
export HVX_SIM="$scratch/devices" HVX_REGISTRY="$scratch/registry"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$HVX_SIM" "$HVX_REGISTRY"
chmod 700 "$XDG_RUNTIME_DIR"

# Catalogs are looked up in ./lang, so the tool runs from the build folder.
cd "$build/setup_tool"
# One unmeasured start of each warms the file cache.
"$timer" "HVX Cam Setup Tool" "$tool" >/dev/null
"$timer" "Minimal Frame" "$minimal" >/dev/null
: > "$scratch/tool.ms"; : > "$scratch/minimal.ms"
printf '%-6s %12s %12s\n' run "setup tool" "bare frame"
for i in $(seq "$rounds"); do
  t=$("$timer" "HVX Cam Setup Tool" "$tool")
  m=$("$timer" "Minimal Frame" "$minimal")
  echo "$t" >> "$scratch/tool.ms"; echo "$m" >> "$scratch/minimal.ms"
  printf '%-6s %9s ms %9s ms\n' "$i" "$t" "$m"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mt=$(median "$scratch/tool.ms"); mm=$(median "$scratch/minimal.ms")
printf '%-6s %9s ms %9s ms\n' median "$mt" "$mm"
awk -v t="$mt" -v m="$mm" 'BEGIN { r = t / m
  printf "ratio  %.2f (setup tool / bare frame, time to mapped window)\n", r
  printf "aim: setup tool cold start within 1.3 x a bare frame: %.2f (%s)\n", r, r <= 1.3 ? "met" : "missed" }'
