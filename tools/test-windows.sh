#!/usr/bin/env bash
# Cross-builds the kit and its tests for Windows (tools/build-windows.sh) and
# runs every test that needs no window under wine64, through CTest, in a
# scratch wine prefix with its own HOME and temporary folder, so nothing of
# the user's own wine or settings is touched. Prints each test's time and a
# summary; exits non-zero when anything fails.
#
#   tools/test-windows.sh [ctest arguments...]     e.g. tools/test-windows.sh -R platform
# HVX_JOBS sets the build's job count (default 6), HVX_CTEST_JOBS the tests run at once (4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HVX_WIN_BUILD_DIR:-$root/build-win}
started=$(date +%s.%N)
elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }

# wine64 runs the tests (the toolchain is installed by build-windows.sh).
packages=(wine64)
"$root/tools/install-packages.sh" "${packages[@]}"
# --packages: only what the run needs installed, so that a caller can install
# first and then run this beside other work that uses apt.
if [ "${1:-}" = --packages ]; then
  exec "$root/tools/build-windows.sh" --packages
fi
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "test-windows.sh: no wine64" >&2; exit 1; }

status=0
# A part that does not build fails the run, but the tests of the parts that did still run.
if ! "$root/tools/build-windows.sh" --keep-going; then
  echo "test-windows.sh: the Windows build failed; running the tests that were built" >&2
  status=1
fi
build_time=$(elapsed "$started")

scratch=$(mktemp -d)
cleanup() {
  # Only this prefix's server: other wine users on the machine keep theirs.
  WINEPREFIX="$scratch/wine" "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
export WINEPREFIX="$scratch/wine" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko: their installers would ask with a window, and no test needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
export TMPDIR="$scratch/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR"
# No display: a test that needed one would fail here instead of opening a window.
unset DISPLAY WAYLAND_DISPLAY

# Wine makes the prefix on its first start; once, before the tests run in parallel.
prefix_started=$(date +%s.%N)
"$wine" wineboot -i >/dev/null 2>&1
# Tests that make (hidden) windows get wine's null graphics driver: no display
# needed. The desktop process wineboot started keeps the driver it began with,
# so the prefix's server is left to stop before the tests start it anew.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver=$(dirname "$wine")/wineserver
"$wineserver" -w
# One server and its system processes (services, the desktop) for the whole
# run, started here with nothing attached: the first program of a prefix
# starts them, and they would keep that program's output open, so CTest
# would wait for that test until the last process of the run had ended.
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" wineboot </dev/null >/dev/null 2>&1
("$wine" explorer.exe /desktop </dev/null >/dev/null 2>&1 &)
prefix_time=$(elapsed "$prefix_started")

tests_started=$(date +%s.%N)
# Window tests (label gui) need wx for MSW and a display: tools/build-windows.sh --gui.
ctest --test-dir "$build" -LE gui -j "${HVX_CTEST_JOBS:-4}" --output-on-failure --timeout 600 "$@" || status=$?

# hvxcam and kvdevice for Windows answer as the Linux ones do. The parity test
# takes the Linux programs from build/ (or $HVX_BUILD_DIR) when they are
# there, else from a Linux build of the command-line tools alone (no wx) in
# build-win-host/.
parity=$root/tools/tests/windows_cli_parity.sh
if [ -x "$parity" ] && [ $# -eq 0 ]; then
  linux_build=${HVX_BUILD_DIR:-$root/build}
  linux_programs=(setup_tool/cli/hvxcam updater/device/kvdevice simulator/hvxsim)
  have_all() { for p in "${linux_programs[@]}"; do [ -x "$1/$p" ] || return 1; done; }
  parity_started=$(date +%s.%N)
  if ! have_all "$linux_build"; then
    linux_build=$root/build-win-host
    if [ ! -f "$linux_build/build.ninja" ]; then
      cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHVX_GUI=OFF \
        -DHVX_BUILD_TESTS=OFF >/dev/null
    fi
  fi
  # Brought up to date either way: both sides are built from the same sources
  # (HVX_LINUX_BUILT=1: the caller has just built them and may be using that tree).
  if [ "${HVX_LINUX_BUILT:-0}" != 1 ] || ! have_all "$linux_build"; then
    cmake --build "$linux_build" -j "${HVX_JOBS:-6}" --target hvxcam kvdevice hvxsim >/dev/null || status=1
  fi
  echo "== command-line parity, Linux ($linux_build) and Windows ($build)"
  HVX_WINE64="$wine" "$parity" "$linux_build" "$build" || status=1
  # hvxsim too: the same commands leave byte-identical device folders.
  echo "== hvxsim parity"
  "$root/simulator/tests/hvxsim_parity_test.sh" "$linux_build/simulator/hvxsim" "$wine" \
    "$build/simulator/hvxsim.exe" || status=1
  # Recordings made on one system replay on the other.
  echo "== recordings across the systems"
  "$root/tools/tests/replay_cross_test.sh" "$linux_build" "$wine" "$build" || status=1
  echo "parity: $(elapsed "$parity_started") s"
fi
tests_time=$(elapsed "$tests_started")

echo
echo "Windows build ${build_time} s, wine prefix ${prefix_time} s, tests ${tests_time} s, total $(elapsed "$started") s"
if ((status)); then
  echo "test-windows.sh: FAILED"
else
  echo "test-windows.sh: all passed"
fi
exit "$status"
