#!/usr/bin/env bash
# Builds everything and runs every test through CTest. GUI tests share one
# Xvfb server started here; HOME and XDG folders point at a scratch folder so
# tests never touch the user's own settings.
#
#   tools/test.sh              what CI runs: the programs built (build/, no tests), the Debian
#                              packages (tools/package-test.sh), the whole suite built with
#                              AddressSanitizer and UBSan (build-asan/), and beside them the
#                              Windows build's tests under wine and the parity (tools/test-windows.sh)
#   tools/test.sh --plain      the suite of the normal build (build/), no packages, wine or sanitizers
#   tools/test.sh --fuzz-asan  only the fuzz targets' replays built with AddressSanitizer and UBSan (build-asan/)
#   tools/test.sh --sanitize   the whole suite with AddressSanitizer and UBSan (build-asan/)
#   tools/test.sh --tsan       ThreadSanitizer over the link and device tests (build-tsan/)
# Arguments after the mode go to ctest, e.g. tools/test.sh --sanitize -R platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Paths inside the tree are hashed relative to it, so every clone shares the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
mode=normal
case "${1:-}" in
  --plain) mode=plain; shift ;;
  --fuzz-asan) mode=fuzz; shift ;;
  --sanitize) mode=sanitize; shift ;;
  --tsan) mode=tsan; shift ;;
esac
# Wall time of every stage, printed at the end so that the cost of each stays visible.
run_started=$(date +%s)
stage_names=() stage_times=()
stage_began=
stage_name=
stage() {  # <name>: the stage that starts now (none: the last one ends)
  local now
  now=$(date +%s)
  if [ -n "$stage_name" ]; then
    stage_names+=("$stage_name")
    stage_times+=($((now - stage_began)))
  fi
  stage_name=${1:-} stage_began=$now
}
print_stages() {
  stage
  ((${#stage_names[@]})) || return 0
  echo "== Stages (wall time)"
  local i
  for i in "${!stage_names[@]}"; do
    printf '%6d s  %s\n' "${stage_times[$i]}" "${stage_names[$i]}"
  done
  [ -n "${windows_wall:-}" ] && printf '%6d s  Windows: cross-build, wine tests, parity (beside the others)\n' "$windows_wall"
  printf '%6d s  total\n' $(($(date +%s) - run_started))
}
stage "install packages"
"$root/tools/install-deps.sh"

scratch=$(mktemp -d)
xvfb_pid=
# A Windows stage still running when the run ends early goes with it.
kill_tree() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
cleanup() {
  [ -n "${windows_pid:-}" ] && kill_tree "$windows_pid"
  print_stages
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

exec 3> "$scratch/display"
# -noreset: by default the server resets when its last client leaves, and a
# program started in that moment cannot open the display ("Unable to
# initialize GTK+"); a test that closes its program and starts it again
# met that on a loaded machine.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
# Waited for, with a ceiling only for a server that never starts.
for _ in $(seq 1200); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "test.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$scratch/display")"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# A sanitizer build in its own folder: `folder` `sanitizers` [targets...].
sanitizer_build() {
  local folder=$1 sanitizers=$2
  shift 2
  if [ ! -f "$folder/build.ninja" ]; then
    cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHVX_SANITIZE="$sanitizers" >/dev/null
  fi
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$folder" -j "${HVX_JOBS:-$(nproc)}" "${targets[@]}"
}

# Every report fails its test; leaks that GTK and its libraries keep for the
# life of the process are suppressed (each with its reason in the file).
sanitizer_env() {
  export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=0:check_initialization_order=1
  export LSAN_OPTIONS=suppressions=$root/cmake/sanitizers/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/cmake/sanitizers/tsan.supp
}

status=0
asan=${HVX_ASAN_BUILD_DIR:-$root/build-asan}
if [ "$mode" = normal ] || [ "$mode" = plain ]; then
  # CI builds with warnings as errors. The whole run tests in the sanitizer
  # build below; the normal build gives the programs for the packages and the
  # Windows parity, and its tests (more than half of its compile time) are
  # built and run by --plain.
  tests=ON
  [ "$mode" = normal ] && tests=OFF
  stage "build"
  cmake -S "$root" -B "${HVX_BUILD_DIR:-$root/build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHVX_WERROR=ON \
    -DHVX_BUILD_TESTS=$tests >/dev/null
  "$root/tools/build.sh"
fi
windows_pid=
if [ "$mode" = normal ]; then
  # The same sources cross-built for Windows, their tests without a window
  # under wine64, and hvxcam and kvdevice answering as the Linux ones do. It
  # runs beside everything below: the window tests run one at a time and
  # mostly wait, and the cross-build takes the processor time they leave.
  # Its packages come first, so that it never meets the package test's apt.
  "$root/tools/test-windows.sh" --packages
  windows_started=$(date +%s)
  # At the lowest priority: the suite's waits end on events, but a test that
  # has work to do should get the processor first.
  (HVX_LINUX_BUILT=1 nice -n 19 "$root/tools/test-windows.sh" > "$scratch/windows.log" 2>&1) &
  windows_pid=$!
fi
if [ "$mode" = plain ]; then
  stage "tests"
  (cd "${HVX_BUILD_DIR:-$root/build}" && ctest --output-on-failure -j "${HVX_TEST_JOBS:-2}" "$@") || status=1
fi
if [ "$mode" = normal ]; then
  # The Debian packages from the same build (nothing compiled again): lintian,
  # apt install, the installed programs run from /, removal.
  echo "== Debian packages: build, lintian, install, run, remove"
  stage "Debian packages"
  "$root/tools/package-test.sh" "${HVX_BUILD_DIR:-$root/build}" || status=1
fi
if [ "$mode" = fuzz ]; then
  echo "== Fuzz replays with AddressSanitizer and UBSan"
  stage "sanitizer build (fuzz targets)"
  sanitizer_build "$asan" address,undefined hvx_fuzz_targets
  stage "fuzz replays"
  (sanitizer_env && cd "$asan" && ctest --output-on-failure -j 2 -L fuzz) || status=1
fi
# The whole suite, GUI tests and fuzz replays included, built with the
# sanitizers.
if [ "$mode" = sanitize ] || [ "$mode" = normal ]; then
  echo "== The whole suite with AddressSanitizer and UBSan"
  stage "sanitizer build"
  sanitizer_build "$asan" address,undefined
  stage "sanitizer tests"
  (sanitizer_env && cd "$asan" && ctest --output-on-failure -j 2 "$@") || status=1
fi
if [ -n "$windows_pid" ]; then
  echo "== Windows: cross-build, tests under wine64, command-line parity (run beside the stages above)"
  stage "waiting for the Windows stage"
  windows_status=0
  wait "$windows_pid" || windows_status=$?
  windows_pid=
  cat "$scratch/windows.log"
  windows_wall=$(($(date +%s) - windows_started))
  [ "$windows_status" -eq 0 ] || status=1
fi
if [ "$mode" = tsan ]; then
  echo "== ThreadSanitizer: link and device tests"
  tsan=${HVX_TSAN_BUILD_DIR:-$root/build-tsan}
  stage "ThreadSanitizer build"
  sanitizer_build "$tsan" thread setup_link_tests \
    $(cd "$root/updater/device/tests" && ls *_test.cpp | sed 's/_test\.cpp$//; s/^/updater_device_/')
  stage "ThreadSanitizer tests"
  (sanitizer_env && cd "$tsan" && ctest --output-on-failure -j 2 -R '^(setup_link_tests|updater_device_)' "$@") || status=1
fi
exit $status
