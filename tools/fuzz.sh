#!/usr/bin/env bash
# Long fuzzing runs on a developer's machine: builds the fuzz targets with
# clang and libFuzzer (with AddressSanitizer and UBSan) in build-fuzz/ and
# runs them one after another, then prints executions and coverage for each.
#
#   tools/fuzz.sh                    every target, 600 seconds each
#   tools/fuzz.sh fat_layout 60      one target for a minute
#   tools/fuzz.sh all 120            every target, two minutes each
#   tools/fuzz.sh --list             the targets
#
# Inputs that find new paths are kept in build-fuzz/corpus/<target>/ (runs go
# on from there); a failing input is saved in build-fuzz/findings/<target>/.
# Once its defect is fixed, copy it into the target's fuzz/regressions/<target>/
# folder so that the normal test run replays it from then on.
#
# HVX_FUZZ_BUILD_DIR moves the build folder; HVX_FUZZ_KEEP_GOING=1 keeps a
# target running after a finding (libFuzzer's fork mode) to collect several;
# HVX_FUZZ_PARALLEL=N runs N targets at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HVX_FUZZ_BUILD_DIR:-$root/build-fuzz}

# Seed folders of every target: <area>/fuzz/seeds/<target>/.
seed_dirs() {
  find "$root" -path "$root/build*" -prune -o -path "$root/out" -prune -o \
    -type d -path '*/fuzz/seeds/*' -print | sort
}
targets=$(seed_dirs | xargs -n1 basename)

if [ "${1:-}" = "--list" ]; then
  echo "$targets"
  exit 0
fi
wanted=${1:-all}
seconds=${2:-600}
if [ "$wanted" = all ]; then
  run=$targets
elif grep -qx "$wanted" <<<"$targets"; then
  run=$wanted
else
  echo "no fuzz target '$wanted'; the targets are:" >&2
  echo "$targets" >&2
  exit 2
fi

HVX_DEPS_FUZZ=1 "$root/tools/install-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DHVX_FUZZ=ON -DHVX_SANITIZE=address,undefined >/dev/null
fi
# shellcheck disable=SC2046
cmake --build "$build" -j "${HVX_JOBS:-$(nproc)}" --target $(for t in $run; do echo "fuzz_$t"; done)

# One target's run; its summary line goes to <log>.summary, and a finding
# makes it end with 1.
run_target() {
  local t=$1 seeds regressions corpus findings log result runs cov
  seeds=$(seed_dirs | grep "/seeds/$t\$")
  regressions=${seeds%/seeds/$t}/regressions/$t
  corpus=$build/corpus/$t
  findings=$build/findings/$t
  log=$build/fuzz-logs/$t.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  local options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=256
                 -print_final_stats=1 -artifact_prefix="$findings/")
  if [ "${HVX_FUZZ_KEEP_GOING:-0}" = 1 ]; then
    options+=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
  fi
  echo "== $t: ${seconds}s, log in $log"
  result=clean
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
    "$build/$(realpath --relative-to="$root" "$(dirname "$(dirname "$seeds")")")/fuzz_$t" \
    "${options[@]}" "$corpus" "$seeds" "$regressions" >"$log" 2>&1 || result="FINDING (see $findings)"
  [ -n "$(ls -A "$findings")" ] && result="FINDING (see $findings)"
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  printf '%-18s %12s executions  %-22s %s\n' "$t" "${runs:-?}" "${cov:-cov: ?}" "$result" >"$log.summary"
  [ "$result" = clean ]
}

# HVX_FUZZ_PARALLEL=N runs N targets at a time (each takes one core).
parallel=${HVX_FUZZ_PARALLEL:-1}
status=0
pids=()
for t in $run; do
  run_target "$t" &
  pids+=($!)
  if ((${#pids[@]} >= parallel)); then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for t in $run; do cat "$build/fuzz-logs/$t.log.summary"; done
exit $status
