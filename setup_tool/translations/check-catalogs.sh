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
  # The catalog as it would be for the current keys, then what has no usable translation.
  msgmerge --quiet --no-fuzzy-matching -o "$work/$code.po" "$po" "$work/current.pot"
  # Entries without a usable translation, header left out, shown by their keys.
  missing=$(for filter in --untranslated --only-fuzzy; do
              msgattrib "$filter" --no-obsolete --no-wrap "$work/$code.po" |
                awk 'BEGIN { RS = "" } !/(^|\n)msgid ""\nmsgstr ""\n"/ && /msgid/'
            done)
  if [ -n "$missing" ]; then
    echo "$code: keys without a translation:"
    printf '%s\n' "$missing" | awk '/^msgid/ { p = 1 } /^msgstr/ { p = 0 } p { print "  " $0 }'
    status=1
  fi
  if ! msgfmt -c -o /dev/null "$po"; then
    echo "$code: msgfmt -c rejects the catalog"
    status=1
  fi
done
((status == 0)) && echo "all keys translated in: $*"
exit $status
