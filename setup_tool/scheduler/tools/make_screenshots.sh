#!/usr/bin/env bash
# Writes docs/screenshots/schedule-<language>.png and schedule-task-<language>.png:
# the schedule dialog and the task dialog in each language with the product's
# catalogs, on a private X server. Usage: make_screenshots.sh [build-folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-${HVX_BUILD_DIR:-$root/build}}
cmake --build "$build" --target setup_scheduler_text_fit_test -j2
HVX_SCREENSHOT_DIR="$root/docs/screenshots" xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  "$build/setup_tool/scheduler/setup_scheduler_text_fit_test" \
  --gtest_filter='*PicturesOfBothDialogs/fr_FR:*PicturesOfBothDialogs/zh_CN:*PicturesOfBothDialogs/zh_TW'
