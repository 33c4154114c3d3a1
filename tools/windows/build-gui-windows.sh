#!/usr/bin/env bash
# Builds the Windows programs with their windows: wxWidgets for MSW first
# (tools/windows/build-wx-msw.sh, reused from its cache), then build-win-gui/
# configured with the mingw-w64 toolchain and HVX_GUI=ON, and in it the three
# GUI programs, the command-line tools and the setup tool's catalogs, which is
# what tools/windows/package-windows.sh packs.
#
# Usage: tools/windows/build-gui-windows.sh [BUILD_DIR] [-- extra cmake arguments]
# Environment: JOBS (default 6), HVX_WX_MSW_CACHE (see build-wx-msw.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-win-gui
if [[ $# -gt 0 && $1 != -- ]]; then build=$1; shift; fi
[[ ${1:-} == -- ]] && shift
jobs=${JOBS:-6}

command -v cmake >/dev/null && command -v ninja >/dev/null ||
    { echo "build-gui-windows.sh: needs cmake and ninja (apt-get install cmake ninja-build)" >&2; exit 1; }
command -v rsvg-convert >/dev/null && command -v msgfmt >/dev/null ||
    { echo "build-gui-windows.sh: needs rsvg-convert and msgfmt (apt-get install librsvg2-bin gettext)" >&2; exit 1; }

start=$(date +%s)
wx_config=$("$root/tools/windows/build-wx-msw.sh" -j"$jobs" | tail -n1)
wx_done=$(date +%s)

# The GUI programs only: the logic tests are tools/test-windows.sh's.
mkdir -p "$build"
cmake -G Ninja -S "$root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/tools/windows/mingw-w64-wx-msw.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DHVX_GUI=ON -DHVX_BUILD_TESTS=OFF \
    -DwxWidgets_CONFIG_EXECUTABLE="$wx_config" "$@" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; exit 1; }
targets=(HVXCamSetupTool Setup KvUpdaterApp hvxcam kvdevice hvxsim hvx_setup_catalogs)
ninja -C "$build" -j"$jobs" "${targets[@]}"
rm -f "$build/configure.log"

echo "build-gui-windows.sh: wx $((wx_done - start)) s, programs $(($(date +%s) - wx_done)) s; in $build:"
for exe in setup_tool/app/HVXCamSetupTool launcher/Setup updater/app/ui/KvUpdaterApp setup_tool/cli/hvxcam \
    updater/device/kvdevice simulator/hvxsim; do
    ls -l "$build/$exe.exe"
done
