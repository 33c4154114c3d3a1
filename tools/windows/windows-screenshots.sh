#!/usr/bin/env bash
# Renders the Windows programs under wine64 inside Xvfb and writes
# docs/screenshots/windows-*.png (or into OUT_DIR): the setup tool on a
# virtual R42 recorder (Date Time and Settings pages, Settings and Option in
# German, Profiles in French, the schedule and task dialogs), Setup's language window, and KvUpdaterApp on a
# virtual player with the sample deployment. The virtual devices are made by the Linux hvxsim; the
# programs find them through HVX_SIM as a Windows path (Z:\...).
#
# Usage: tools/windows/windows-screenshots.sh [BUILD_DIR] [OUT_DIR]
#   BUILD_DIR  the Windows GUI build (default build-win-gui/)
#   OUT_DIR    default docs/screenshots/
# Environment: HVXSIM, the Linux hvxsim (default build/simulator/hvxsim).
# Needs wine64, Xvfb, xdotool, xdpyinfo and ImageMagick's import.
#
# Wine's windows without a window manager are bare X windows of their client
# area, so the pictures show what the program draws, as the Linux ones do.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-win-gui}" && pwd)
out=${2:-$root/docs/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
hvxsim=${HVXSIM:-$root/build/simulator/hvxsim}

wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine || true)
for tool in "$wine" Xvfb xdotool xdpyinfo import; do
    command -v "$tool" >/dev/null || { echo "windows-screenshots.sh: $tool is missing (apt-get install wine64 xvfb xdotool x11-utils imagemagick)" >&2; exit 1; }
done
[[ -x $hvxsim ]] || { echo "windows-screenshots.sh: no Linux hvxsim at $hvxsim (tools/build.sh --target hvxsim, or set HVXSIM)" >&2; exit 1; }
exe() { [[ -f $build/$1 ]] && echo "$build/$1"; return 0; }
setup_tool=$(exe setup_tool/app/HVXCamSetupTool.exe)
launcher=$(exe launcher/Setup.exe)
updater=$(exe updater/app/ui/KvUpdaterApp.exe)

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # Only this run's own prefix: its server and whatever still runs in it.
    [[ -d $work/prefix ]] && WINEPREFIX=$work/prefix "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# An X server of our own (-displayfd: a free display, known once it accepts clients).
exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" wineboot -i >/dev/null 2>&1
winpath() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# Waits for a top-level window of the given title; prints its X window id.
wait_window() {
    local window
    for _ in $(seq 200); do
        window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
        [[ -n $window ]] && { echo "$window"; return 0; }
        sleep 0.1
    done
    echo "windows-screenshots.sh: no window \"$1\"" >&2
    return 1
}
shot() {  # window, name
    import -window "$1" "$out/windows-$2.png"
    echo "$out/windows-$2.png"
}
stop() {  # pid
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# The setup tool's two preferences, in the prefix's registry.
preferences() {  # language, settings mode
    local key='HKLM\SOFTWARE\Halvex\HVXCamSetupTool'
    "$wine" reg add "$key" /v CurrentLanguage /t REG_SZ /d "$1" /f >/dev/null 2>&1
    "$wine" reg add "$key" /v CurrentSettingsMode /t REG_DWORD /d "$2" /f >/dev/null 2>&1
}

# From the R42's Settings page: the last row's "Schedule Recording" choice,
# its "Edit..." link, then a task dragged over Sunday from 00:00 to 06:00 and
# created.
schedule_dialogs() {  # main window
    local main=$1 schedule task
    xdotool mousemove --window "$main" 400 400
    for _ in $(seq 12); do xdotool click 5; sleep 0.1; done
    sleep 0.5
    xdotool mousemove --window "$main" 291 517 click 1
    sleep 0.5
    xdotool mousemove --window "$main" 367 517 click 1
    schedule=$(wait_window "Schedule Settings")
    sleep 1
    xdotool mousemove --window "$schedule" 130 100 mousedown 1
    sleep 0.2
    xdotool mousemove --window "$schedule" 130 140
    sleep 0.2
    xdotool mousemove --window "$schedule" 130 180
    sleep 0.2
    xdotool mouseup 1
    task=$(wait_window "Create Task")
    xdotool mousemove 1270 1010
    sleep 1
    shot "$task" schedule-task
    # "Create", and the week with its first task.
    xdotool mousemove --window "$task" 80 230 click 1
    sleep 1
    xdotool mousemove 1270 1010
    # Xvfb keeps nothing behind a closed window: the week is redrawn in full
    # (covered and uncovered) before it is taken.
    xdotool windowunmap --sync "$schedule" windowmap --sync "$schedule"
    sleep 1.5
    shot "$schedule" schedule
}

if [[ -n $setup_tool ]]; then
    mkdir -p "$work/recorders"
    HVX_SIM=$work/recorders "$hvxsim" create cam --model R42 >/dev/null
    sim=$(winpath "$work/recorders")
    # name, language, settings mode, tab (tab centres from the window's top left)
    for state in "date-time en_US 0 -" "settings en_US 1 settings" "option-de de_DE 0 option" \
        "settings-de de_DE 1 settings" "profiles-fr fr_FR 0 settings"; do
        read -r name language mode tab <<<"$state"
        preferences "$language" "$mode"
        # Started from its build folder's parent, where ./lang holds the catalogs.
        (cd "$(dirname "$setup_tool")/.." && HVX_SIM=$sim exec "$wine" "$setup_tool") >"$work/setup-$name.log" 2>&1 &
        pid=$!
        window=$(xdotool search --sync --onlyvisible --class hvxcamsetuptool.exe 2>/dev/null | head -n1)
        sleep 3  # the first scan and the recorder's pages
        case $tab in
            settings) xdotool mousemove --window "$window" 60 326 click 1 ;;
            option) xdotool mousemove --window "$window" 60 446 click 1 ;;
        esac
        xdotool mousemove 1270 1010  # no hover look
        sleep 1
        shot "$window" "setup-$name"
        [[ $name == settings ]] && schedule_dialogs "$window"
        stop $pid
    done
fi

if [[ -n $launcher ]]; then
    # Setup opens its window only beside its package; an empty stand-in will do.
    mkdir -p "$work/package"
    : >"$work/package/HVXCamSetupTool1011.msi"
    (cd "$work/package" && exec "$wine" "$launcher") >"$work/launcher.log" 2>&1 &
    pid=$!
    window=$(wait_window "HVX Cam Setup Tool Setup")
    sleep 1
    shot "$window" launcher
    stop $pid
fi

if [[ -n $updater ]]; then
    mkdir -p "$work/players" "$work/run"
    cp "$root"/updater/deploy/sample/* "$work/run/"
    HVX_SIM=$work/players "$hvxsim" create player --kind player --media-size 1G >/dev/null
    (cd "$work/run" && HVX_SIM=$(winpath "$work/players") exec "$wine" "$updater" /adv /log log.txt) \
        >"$work/updater.log" 2>&1 &
    pid=$!
    window=$(wait_window "Firmware Update")
    # Until the search has found the player and the window says so.
    log_line() { for _ in $(seq 600); do grep -q "$1" "$work/run/log.txt" 2>/dev/null && return 0; sleep 0.1; done; return 1; }
    log_line ': \*Ready' || { echo "windows-screenshots.sh: the updater never got ready" >&2; exit 1; }
    sleep 1
    shot "$window" updater-ready
    # START clicked (its place in the advanced layout), then the whole update
    # on the virtual player; the pointer parked outside again.
    xdotool mousemove --window "$window" 188 354 click 1
    sleep 0.3
    xdotool mousemove 1270 1010
    log_line ': \*\(Complete\|Error\)' || { echo "windows-screenshots.sh: the update did not end" >&2; exit 1; }
    sleep 1
    shot "$window" updater-complete
    stop $pid
fi
