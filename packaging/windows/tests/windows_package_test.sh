#!/usr/bin/env bash
# The Windows packages as a user gets them: the zip holds exactly the
# programs, the README and the setup tool's catalogs in lang\<code>\LC_MESSAGES;
# the installer (when given) installs silently under wine64 (/S) the same
# files with the same bytes, registers its uninstaller, and the installed
# programs start (--version from another folder; the setup tool's window in
# German from C:\, which it can only title in German with the catalogs
# beside it); the silent uninstall removes it all again.
#
# Usage: windows_package_test.sh ZIP [INSTALLER]
# Needs unzip and wine64; Xvfb and xdotool for the window check (skipped without).
set -uo pipefail
zip=$(readlink -f "$1")
installer=${2:+$(readlink -f "$2")}
passed=0 failed=0 skipped=0
pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
skip() { skipped=$((skipped + 1)); echo "skip: $*"; }

work=$(mktemp -d)
pids=()
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [[ -d $work/prefix ]] && WINEPREFIX=$work/prefix "$(dirname "$wine")/wineserver" -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# --- the zip
top=$(basename "$zip" .zip)
version=${top#hvx-cam-}
version=${version%-win64}
unzip -Z1 "$zip" | grep -v '/$' | sed "s|^$top/||" | sort >"$work/listing"
expected=(HVXCamSetupTool.exe Setup.exe KvUpdaterApp.exe hvxcam.exe kvdevice.exe hvxsim.exe README.txt)
for code in de_DE fr_FR zh_CN zh_TW; do expected+=("lang/$code/LC_MESSAGES/$code.mo"); done
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
if [[ -n $installer ]]; then
    # With the installer every program was built: the zip holds them all and nothing else.
    if diff -u "$work/expected" "$work/listing"; then pass "zip holds exactly the programs, README and catalogs"
    else fail "zip contents differ from the list above"; fi
else
    # Without the GUI programs: whatever it holds comes from that list.
    if [[ -z $(comm -13 "$work/expected" "$work/listing") ]]; then pass "zip holds only known files"
    else fail "zip holds unexpected files: $(comm -13 "$work/expected" "$work/listing" | tr '\n' ' ')"; fi
fi
if unzip -Z1 "$zip" | grep -qv "^$top/"; then fail "zip entries outside $top/"; else pass "zip unpacks into $top/"; fi
mkdir -p "$work/unzipped"
unzip -q "$zip" -d "$work/unzipped"
for mo in "$work/unzipped/$top"/lang/*/LC_MESSAGES/*.mo; do
    [[ -f $mo ]] || continue
    # A GNU catalog starts with its magic number, either byte order.
    magic=$(od -An -tx1 -N4 "$mo" | tr -d ' ')
    [[ $magic == de120495 || $magic == 950412de ]] && pass "${mo#"$work/unzipped/$top/"} is a catalog" ||
        fail "${mo#"$work/unzipped/$top/"} is not a catalog"
done
grep -q $'\r$' "$work/unzipped/$top/README.txt" && pass "README.txt has Windows line ends" ||
    fail "README.txt without CRLF"

[[ -n $installer ]] || { echo "$passed passed, $failed failed, $skipped skipped"; exit $((failed > 0)); }

# --- the installer, in a prefix of its own
# The display comes first: wine's desktop process, started with the prefix's
# first program, keeps the display it found for every later window.
display=0
unset DISPLAY
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xdpyinfo >/dev/null; then
    display=1
    exec 3>"$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    exec 3>&-
    for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$work/display")"
    # Until the server answers, not only until it has a number.
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" wineboot -i >/dev/null 2>&1
installed="$WINEPREFIX/drive_c/Program Files/HVX Cam"
"$wine" "$installer" /S >"$work/install.log" 2>&1
status=$?
[[ $status -eq 0 ]] && pass "silent install exits 0" || fail "silent install exits $status"
same=1
while read -r file; do
    cmp -s "$work/unzipped/$top/$file" "$installed/$file" || { same=0; echo "  differs or missing: $file"; }
done <"$work/listing"
((same)) && pass "every file of the zip installed with the same bytes" || fail "installed files differ from the zip"
[[ -f $installed/Uninstall.exe ]] && pass "uninstaller installed" || fail "no Uninstall.exe"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\HVXCamKit'
"$wine" reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q "$version" &&
    pass "uninstall entry names version $version" || fail "no uninstall entry with version $version"

# Each program from another working folder, the way a shell or script starts it.
for program in HVXCamSetupTool Setup KvUpdaterApp hvxcam kvdevice hvxsim; do
    [[ -f $installed/$program.exe ]] || { fail "$program.exe not installed"; continue; }
    answer=$(cd "$WINEPREFIX/drive_c" && "$wine" "C:\\Program Files\\HVX Cam\\$program.exe" --version 2>&1 | tr -d '\r')
    [[ $answer == "$program $version" ]] && pass "installed $program --version" ||
        fail "installed $program --version said '$answer'"
done

if ((display)); then
    "$wine" reg add 'HKLM\SOFTWARE\Halvex\HVXCamSetupTool' /v CurrentLanguage /t REG_SZ /d de_DE /f >/dev/null 2>&1
    mkdir -p "$work/no-recorders"
    sim=$("$wine" winepath -w "$work/no-recorders" 2>/dev/null | tr -d '\r')
    (cd "$WINEPREFIX/drive_c" && HVX_SIM=$sim exec "$wine" "C:\\Program Files\\HVX Cam\\HVXCamSetupTool.exe") \
        >"$work/tool.log" 2>&1 &
    pid=$!
    pids+=($pid)
    window=
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name '^HVX Cam Setup-Tool$' 2>/dev/null | head -n1)
        [[ -n $window ]] && break
        sleep 0.1
    done
    [[ -n $window ]] && pass "installed setup tool opens its window in German from C:\\" ||
        { fail "no German setup tool window"; sed 's/^/  /' "$work/tool.log"; }
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
else
    skip "window check (needs Xvfb, xdotool and xdpyinfo)"
fi

# The uninstaller copies itself away and returns at once: wait for its work.
"$wine" "C:\\Program Files\\HVX Cam\\Uninstall.exe" /S >/dev/null 2>&1
for _ in $(seq 200); do [[ -e $installed ]] || break; sleep 0.1; done
[[ ! -e $installed ]] && pass "silent uninstall removes the install folder" ||
    fail "left after uninstall: $(cd "$installed" && find . -type f | tr '\n' ' ')"
"$wine" reg query "$key" >/dev/null 2>&1 && fail "uninstall entry still there" || pass "uninstall entry removed"

echo "$passed passed, $failed failed, $skipped skipped"
exit $((failed > 0))
