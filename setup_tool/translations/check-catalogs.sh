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
  { msgattrib --untranslated --no-obsolete "$work/$code.po"; msgattrib --only-fuzzy --no-obsolete "$work/$code.po"; } \
    | msguniq --no-location 2>/dev/null | msgattrib --no-obsolete --no-wrap > "$work/$code.missing" || true
  # Drop the header entry; what is left are the missing keys.
  missing=$(awk 'BEGIN{RS=""} !/^msgid ""\nmsgstr ""/ && /msgid/' "$work/$code.missing")
  if [ -n "$missing" ]; then
    echo "$code: keys without a translation:"
    printf '%s\n' "$missing" | grep -E '^(msgid|")' | sed 's/^/  /'
    status=1
  fi
  if ! msgfmt -c -o /dev/null "$po"; then
    echo "$code: msgfmt -c rejects the catalog"
    status=1
  fi
done
((status == 0)) && echo "all keys translated in: $*"
exit $status
