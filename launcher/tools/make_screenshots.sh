#!/usr/bin/env bash
# Writes docs/screenshots/launcher-choose.png and launcher-running.png from the
# launcher's window on a private X server. Usage: make_screenshots.sh [build-folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-${HVX_BUILD_DIR:-$root/build}}
cmake --build "$build" --target launcher_gui_tests -j2
HVX_SCREENSHOT_DIR="$root/docs/screenshots" xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  "$build/launcher/tests/launcher_gui_tests" --gtest_filter='LauncherScreenshots.*'
