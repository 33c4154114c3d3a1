#!/usr/bin/env bash
# Fails, naming the keys, when a catalog lacks a translation for a key the
# setup tool's sources use now (untranslated or fuzzy counts as missing).
#
#   check-catalogs.sh <repository root> <code>...
set -euo pipefail
repo=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$repo/tools/update-catalogs.sh" --pot-only --output "$work/current.pot" 2>/dev/null

status=0
for code in "$@"; do
  po="$repo/setup_tool/translations/$code.po"
  if [ ! -f "$po" ]; then
    echo "$code: catalog $po is missing"
    status=1
    continue
  fi
  # Every current key needs a translated, non-fuzzy, live entry in the catalog
  # as committed: an entry msgmerge would only revive from the obsolete ones
  # is not in the compiled catalog.
  if ! msgcmp "$po" "$work/current.pot" >"$work/$code.cmp" 2>&1; then
    echo "$code: keys without a live translation:"
    grep 'used but not defined' "$work/$code.cmp" | while IFS=: read -r _ line _; do
      # The key of the reported .pot entry, as it stands in the template.
      awk -v at="$line" 'NR >= at && /^msgid/ { p = 1 } p && /^msgstr/ { exit } p { print "  " $0 }' "$work/current.pot"
    done
    status=1
  fi
  if ! msgfmt -c -o /dev/null "$po"; then
    echo "$code: msgfmt -c rejects the catalog"
    status=1
  fi
done
((status == 0)) && echo "all keys translated in: $*"
exit $status
