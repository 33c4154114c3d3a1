#!/usr/bin/env bash
# The Debian packages as a user gets them: built with CPack from an already
# built tree (nothing is compiled again), checked with lintian (no errors, no hardening tags),
# installed with apt, run from their installed paths (hvxcam and kvdevice on a
# virtual bus, --version, the setup tool in German under the current DISPLAY started from
# `/`, man pages and completions where man and bash look, fonts for the CJK texts), and
# removed again.
# Needs root or sudo. tools/test.sh runs it after the suite.
#
#   tools/package-test.sh [BUILD_DIR]     (default: $HVX_BUILD_DIR or build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${HVX_BUILD_DIR:-$root/build}}
packages=(hvx-cam-setup-tool kv-updater hvxsim hvx-cam-udev)
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
out=$(mktemp -d)
cleanup() {
  "${sudo_cmd[@]}" apt-get remove -y -qq --purge "${packages[@]}" >/dev/null 2>&1 || true
  rm -rf "$out"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

echo "== Debian packages"
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
debs=("$out"/*.deb)
for deb in "${debs[@]}"; do
  echo "${deb##*/}: $(dpkg-deb -f "$deb" Depends)"
done

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "${debs[@]}" | tee "$out/lintian.log" || fail "lintian reports errors"
# The programs are built with Debian's hardening flags; a tag here means a
# flag went missing from the build.
! grep -q ' hardening-' "$out/lintian.log" || fail "lintian finds programs built without hardening flags"

echo "== apt-get install"
chmod 755 "$out"  # apt's sandbox user reads the packages
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${debs[@]}" >"$out/apt.log" 2>&1 ||
  { cat "$out/apt.log"; exit 1; }

echo "== installed programs, from /"
cd /
sim=$(mktemp -d -p "$out")
for program in HVXCamSetupTool hvxcam Setup KvUpdaterApp kvdevice hvxsim; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
done
for program in hvxcam HVXCamSetupTool; do
  said=$(env -u DISPLAY "/usr/bin/$program" --version 2>&1) || fail "$program --version: $said"
  echo "$said"
  [[ $said == "$program "[0-9]* ]] || fail "$program --version says '$said'"
done
HVX_SIM=$sim /usr/bin/hvxsim create player --kind player >/dev/null
HVX_SIM=$sim /usr/bin/kvdevice list | tee "$out/players"
grep -qi hostlink "$out/players" || fail "kvdevice list does not show the virtual player"
title=$("$root/packaging/tests/setup_tool_title.sh" /usr/bin/HVXCamSetupTool de_DE /) || true
echo "setup tool in German: '$title'"
[ "$title" = "HVX Cam Setup-Tool" ] || fail "the installed setup tool's German title is '$title'"
for page in HVXCamSetupTool hvxcam Setup KvUpdaterApp kvdevice hvxsim; do
  man -w "$page" >/dev/null 2>&1 || fail "no man page for $page"
done
for tool in hvxcam kvdevice hvxsim; do
  [ -f "/usr/share/bash-completion/completions/$tool" ] || fail "no completion for $tool"
done
[ -f /usr/lib/udev/rules.d/70-hvx-devices.rules ] || fail "the udev rule is not installed"
# The windows' Chinese, Japanese and Korean texts need a font (a dependency).
for lang in zh-cn zh-tw ja ko; do
  [ -n "$(fc-list ":lang=$lang" family)" ] || fail "after installing, no font covers $lang"
done

echo "== apt-get remove"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 remove -y -qq --purge "${packages[@]}" >/dev/null
for program in HVXCamSetupTool hvxcam kvdevice hvxsim; do
  [ ! -e "/usr/bin/$program" ] || fail "/usr/bin/$program is left after removal"
done
[ ! -e /usr/lib/udev/rules.d/70-hvx-devices.rules ] || fail "the udev rule is left after removal"
[ $status -eq 0 ] && echo "packages built, checked, installed, run and removed"
exit $status
