#!/usr/bin/env bash
# Desktop entries and AppStream metainfo: both validators are clean, each entry
# names an icon drawn in packaging/icons and one of the kit's programs, and
# every screenshot the metainfo references is a file of docs/screenshots.
# Usage: desktop_files_test.sh PACKAGING_DIR GENERATED_DIR SCREENSHOTS_DIR
set -euo pipefail
packaging=$1 generated=$2 screenshots=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for id in com.halvex.HVXCamSetupTool com.halvex.KvUpdaterApp; do
  entry=$packaging/desktop/$id.desktop
  metainfo=$generated/$id.metainfo.xml
  desktop-file-validate "$entry" || fail "$entry does not validate"
  appstreamcli validate --no-net --explain "$metainfo" || fail "$metainfo does not validate"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ "$icon" = "$id" ] && [ -f "$packaging/icons/$icon.svg" ] || fail "$entry: icon '$icon' has no drawing"
  program=$(sed -n 's/^Exec=//p' "$entry" | head -n1)
  grep -q "<binary>$program</binary>" "$metainfo" || fail "$metainfo does not provide $program"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "$metainfo: launchable"
  shots=$(grep -o '<image>[^<]*</image>' "$metainfo" | sed 's/<[^>]*>//g' || true)
  [ -n "$shots" ] || fail "$metainfo references no screenshot"
  for url in $shots; do
    [ -f "$screenshots/${url##*/}" ] || fail "$metainfo: screenshot ${url##*/} is not in docs/screenshots"
  done
done
# The updater's route for a user the udev rule does not give the player to:
# its polkit action (packaging/polkit) through pkexec.
admin=$(sed -n '/^\[Desktop Action administrator\]/,/^\[/s/^Exec=//p' "$packaging/desktop/com.halvex.KvUpdaterApp.desktop")
[ "$admin" = "pkexec KvUpdaterApp" ] || fail "the updater's administrator action runs '$admin'"
[ "$failures" -eq 0 ] && echo "desktop entries and metainfo are valid"
exit $((failures > 0))
