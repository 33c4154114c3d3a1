#!/usr/bin/env bash
# Builds the benchmarks (Release) into build-bench/ (or $HVX_BENCH_DIR) and
# runs them; extra arguments go to the benchmark program
# (e.g. --benchmark_filter=Arrival, --benchmark_repetitions=5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HVX_BENCH_DIR:-$root/build-bench}
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHVX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j 2 --target recorder_link_bench
"$build/setup_tool/link/bench/recorder_link_bench" --benchmark_counters_tabular=true "$@"

# The updater's device layer: formats and firmware writes on a virtual player
# beside mkfs.fat, and whole updates beside dd (with fsync), each case in a
# process of its own, with the processor time split between the product and
# the virtual bus, the peak memory by image size, and the aims at the end.
# Its options come from $HVX_DEVICE_BENCH_ARGS (e.g. "--repeat 9
# --sizes-gib 1,4,32 --update-media-mib 64,1024 --update-image-mib 4,16").
# The setup tool's cold-start aim is tools/startup-bench.sh's.
cmake --build "$build" -j 2 --target kvdevice_bench boot_download_bench
read -ra device_args <<<"${HVX_DEVICE_BENCH_ARGS:-}"
echo
"$build/updater/device/bench/kvdevice_bench" "${device_args[@]}"

# Downloads to the virtual boot ROMs and the search's rounds.
echo
"$build/updater/device/bench/boot_download_bench"

# The Linux raw disk's flush after every write beside one flush per drive,
# on a loop device (root only; it says why it is skipped otherwise).
if [ "$(uname -s)" = Linux ]; then
  cmake --build "$build" -j 2 --target linux_flush_bench
  echo
  "$build/platform/linux_flush_bench"
fi
