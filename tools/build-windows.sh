#!/usr/bin/env bash
# Cross-builds the kit for 64-bit Windows with Debian's mingw-w64 into
# build-win/ (or $HVX_WIN_BUILD_DIR): the libraries without wx, the
# command-line tools (hvxcam, kvdevice, hvxsim) as static .exe files that run
# on their own, and the tests (tools/test-windows.sh runs them under wine).
#
#   tools/build-windows.sh [--gui] [--package] [--keep-going] [targets...]
#   --gui      also builds wxWidgets for MSW (tools/windows/build-wx-msw.sh,
#              cached outside the tree) and the window programs into build-win-gui/
#   --package  then packs the build (tools/windows/package-windows.sh)
#   --keep-going  builds every target that can be built when one fails
# HVX_JOBS sets the build's job count (default 6).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HVX_WIN_BUILD_DIR:-$root/build-win}
jobs=${HVX_JOBS:-6}
gui=0
package=0
ninja_args=()
targets=()
for arg in "$@"; do
  case $arg in
    --gui) gui=1 ;;
    --package) package=1 ;;
    --keep-going) ninja_args=(-k 0) ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("$arg") ;;
  esac
done

# The cross toolchain and GoogleTest's sources (built with it), when missing.
packages=(cmake ninja-build ccache g++-mingw-w64-x86-64-posix googletest gettext)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" >/dev/null
fi
# With --keep-going a failed part still fails the script, but only at the end.
status=0
build_step() {
  "$@" ${ninja_args[@]+-- "${ninja_args[@]}"} && return 0
  local failed=$?
  ((${#ninja_args[@]})) || exit "$failed"
  status=$failed
}
build_step cmake --build "$build" -j "$jobs" ${targets[@]+--target "${targets[@]}"}

package_dir=$build
if ((gui)); then
  wx_script=$root/tools/windows/build-wx-msw.sh
  [ -x "$wx_script" ] || { echo "build-windows.sh: --gui needs $wx_script" >&2; exit 1; }
  # The script prints its wx-config last.
  wx_config=$(JOBS=$jobs "$wx_script" | tail -n1)
  gui_build=${HVX_WIN_GUI_BUILD_DIR:-$root/build-win-gui}
  if [ ! -f "$gui_build/build.ninja" ]; then
    cmake -S "$root" -B "$gui_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHVX_GUI=ON \
      -DCMAKE_TOOLCHAIN_FILE="$root/tools/windows/mingw-w64-wx-msw.cmake" \
      -DwxWidgets_CONFIG_EXECUTABLE="$wx_config" >/dev/null
  fi
  build_step cmake --build "$gui_build" -j "$jobs"
  package_dir=$gui_build
fi

if ((package)); then
  package_script=$root/tools/windows/package-windows.sh
  [ -x "$package_script" ] || { echo "build-windows.sh: --package needs $package_script" >&2; exit 1; }
  "$package_script" "$package_dir" || status=$?
fi
exit "$status"
