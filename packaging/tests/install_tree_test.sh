#!/usr/bin/env bash
# `cmake --install` of a built tree into a scratch DESTDIR: every file a user
# and a desktop look for is in its place, and the installed programs work from
# their installed paths started in `/`: the setup tool shows its window in each
# language from the installed catalogs (and the build tree's tool from its own),
# hvxcam and kvdevice answer, kvdevice and hvxsim find a virtual player.
# Needs DISPLAY. Usage: install_tree_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Staged under DESTDIR with a prefix the build was not configured for, so the
# programs can only find their files relative to where they are.
prefix=$scratch/root/opt/hvx-cam
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

DESTDIR=$scratch/root cmake --install "$build" --prefix /opt/hvx-cam >"$scratch/install.log"

for file in bin/HVXCamSetupTool bin/hvxcam bin/Setup bin/KvUpdaterApp bin/kvdevice bin/hvxsim \
    share/hvx-cam/lang/de_DE/LC_MESSAGES/de_DE.mo share/hvx-cam/lang/fr_FR/LC_MESSAGES/fr_FR.mo \
    share/hvx-cam/lang/zh_CN/LC_MESSAGES/zh_CN.mo share/hvx-cam/lang/zh_TW/LC_MESSAGES/zh_TW.mo \
    share/man/man1/{HVXCamSetupTool,hvxcam,Setup,KvUpdaterApp,kvdevice,hvxsim}.1.gz \
    share/bash-completion/completions/{hvxcam,kvdevice,hvxsim} \
    share/applications/com.halvex.{HVXCamSetupTool,KvUpdaterApp}.desktop \
    share/metainfo/com.halvex.{HVXCamSetupTool,KvUpdaterApp}.metainfo.xml \
    share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/com.halvex.{HVXCamSetupTool,KvUpdaterApp}.png \
    share/icons/hicolor/scalable/apps/com.halvex.{HVXCamSetupTool,KvUpdaterApp}.svg \
    lib/udev/rules.d/70-hvx-devices.rules; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
# Each icon is the size its folder says.
for size in 16 48 256; do
  got=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/com.halvex.HVXCamSetupTool.png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size} px icon is $got"
done
# Man pages are roff the man program reads.
zcat "$prefix/share/man/man1/hvxcam.1.gz" | grep -q '^\.SH NAME' || fail "hvxcam.1.gz is not a man page"

cd /
# The installed setup tool in every language, started in `/`.
while IFS='|' read -r language title; do
  got=$("$here/setup_tool_title.sh" "$prefix/bin/HVXCamSetupTool" "$language" / 2>"$scratch/err") || true
  [ "$got" = "$title" ] || fail "installed tool in $language: title '$got', expected '$title' $(cat "$scratch/err")"
  grep -q catalog "$scratch/err" && fail "installed tool in $language: $(cat "$scratch/err")"
done <<'LANGS'
de_DE|HVX Cam Setup-Tool
fr_FR|Outil de configuration HVX Cam
zh_CN|HVX Cam 设置工具
zh_TW|HVX Cam 設定工具
-|HVX Cam Setup Tool
LANGS
# The build tree's tool started in `/` finds the build's catalogs.
got=$("$here/setup_tool_title.sh" "$build/setup_tool/app/HVXCamSetupTool" fr_FR / 2>/dev/null) || true
[ "$got" = "Outil de configuration HVX Cam" ] || fail "build-tree tool in fr_FR: title '$got'"

for program in hvxcam HVXCamSetupTool; do
  got=$(env -u DISPLAY "$prefix/bin/$program" --version 2>&1) || fail "$program --version: $got"
  [[ $got == "$program "[0-9]* ]] || fail "$program --version says '$got'"
done
# The virtual bus: a recorder for hvxcam, a player for kvdevice, made by the installed hvxsim.
export HVX_SIM=$scratch/devices
mkdir -p "$HVX_SIM"
"$prefix/bin/hvxsim" create cam --model R45 >/dev/null || fail "hvxsim create recorder"
"$prefix/bin/hvxsim" create player --kind player >/dev/null || fail "hvxsim create player"
"$prefix/bin/hvxcam" list | grep -q R45 || fail "hvxcam list does not show the R45"
"$prefix/bin/kvdevice" list >"$scratch/players" 2>&1 || fail "kvdevice list: $(cat "$scratch/players")"
grep -qi hostlink "$scratch/players" || fail "kvdevice list does not show the player: $(cat "$scratch/players")"

[ "$failures" -eq 0 ] && echo "installed tree in $prefix works from /"
exit $((failures > 0))
