#!/usr/bin/env bash
# Cross-builds the kit for 64-bit Windows with Debian's mingw-w64 into
# build-win/ (or $HVX_WIN_BUILD_DIR): the libraries without wx, the
# command-line tools (hvxcam, kvdevice, hvxsim) as static .exe files that run
# on their own, and the tests (tools/test-windows.sh runs them under wine).
#
#   tools/build-windows.sh [--gui] [--package] [--keep-going] [targets...]
#   --gui      also builds wxWidgets for MSW and the window programs into
#              build-win-gui/ (tools/windows/build-gui-windows.sh)
#   --package  then packs the build (tools/windows/package-windows.sh)
#   --keep-going  builds every target that can be built when one fails
#   --packages only installs the Debian packages the build needs
# HVX_JOBS sets the build's job count (default 6).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${HVX_WIN_BUILD_DIR:-$root/build-win}
jobs=${HVX_JOBS:-6}
gui=0
package=0
packages_only=0
ninja_args=()
targets=()
for arg in "$@"; do
  case $arg in
    --gui) gui=1 ;;
    --package) package=1 ;;
    --keep-going) ninja_args=(-k 0) ;;
    --packages) packages_only=1 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("$arg") ;;
  esac
done

# The cross toolchain and GoogleTest's sources (built with it), when missing.
packages=(cmake ninja-build ccache g++-mingw-w64-x86-64-posix googletest gettext)
"$root/tools/install-packages.sh" "${packages[@]}"
((packages_only)) && exit 0

if [ ! -f "$build/build.ninja" ]; then
  # Warnings are errors here as in the Linux build CI makes.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHVX_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" >/dev/null
fi
# With --keep-going a failed part still fails the script, but only at the end.
status=0
build_step() {
  "$@" && return 0
  local failed=$?
  ((${#ninja_args[@]})) || exit "$failed"
  status=$failed
}
build_step cmake --build "$build" -j "$jobs" ${targets[@]+--target "${targets[@]}"} ${ninja_args[@]+-- "${ninja_args[@]}"}

package_dir=$build
if ((gui)); then
  # wx for MSW (cached outside the tree), then the window programs, the
  # command-line tools and the catalogs in their own build folder.
  gui_script=$root/tools/windows/build-gui-windows.sh
  [ -x "$gui_script" ] || { echo "build-windows.sh: --gui needs $gui_script" >&2; exit 1; }
  gui_build=${HVX_WIN_GUI_BUILD_DIR:-$root/build-win-gui}
  build_step env JOBS="$jobs" "$gui_script" "$gui_build"
  package_dir=$gui_build
fi

if ((package)); then
  package_script=$root/tools/windows/package-windows.sh
  [ -x "$package_script" ] || { echo "build-windows.sh: --package needs $package_script" >&2; exit 1; }
  "$package_script" "$package_dir" || status=$?
fi
exit "$status"
