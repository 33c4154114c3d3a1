#!/usr/bin/env bash
# Re-extracts the setup tool's catalog keys into setup_tool/translations/hvx_setup.pot
# and merges them into each language's .po (new keys arrive untranslated,
# vanished ones become obsolete). With --pot-only it only writes the template.
#
#   tools/update-catalogs.sh [--pot-only] [--output FILE]
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
out="$repo/setup_tool/translations/hvx_setup.pot"
merge=1
while (($#)); do
  case "$1" in
    --pot-only) merge=0 ;;
    --output) out=$(realpath -m "$2"); shift ;;
    *) echo "usage: $0 [--pot-only] [--output FILE]" >&2; exit 2 ;;
  esac
  shift
done

# Every source of the window, not its tests and not the command-line companion
# (which shows no catalog texts).
cd "$repo"
mapfile -t sources < <(find setup_tool \( -path '*/tests' -o -path 'setup_tool/cli' -o -path '*/bench' \) -prune \
                         -o \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort)

xgettext --language=C++ --from-code=UTF-8 --sort-by-file --add-comments=TRANSLATORS: \
  --keyword=_ --keyword=wxTRANSLATE --keyword=wxGetTranslation:1 \
  --keyword=wxPLURAL:1,2 --keyword=wxGETTEXT_IN_CONTEXT:1c,2 --keyword=wxTRANSLATE_IN_CONTEXT:1c,2 \
  --package-name=HVXCamSetupTool --msgid-bugs-address=none \
  --output="$out" "${sources[@]}"
# A stable header: no creation date churn in the repository.
sed -i '/^"POT-Creation-Date:/d' "$out"

((merge)) || exit 0
for po in setup_tool/translations/*.po; do
  msgmerge --quiet --update --backup=none --no-fuzzy-matching --sort-by-file "$po" "$out"
  untranslated=$(msgattrib --untranslated --no-obsolete "$po" | grep -c '^msgid ' || true)
  # The header counts as one msgid in msgattrib's output when anything is listed.
  ((untranslated > 1)) && echo "$po: $((untranslated - 1)) keys to translate"
done
exit 0
