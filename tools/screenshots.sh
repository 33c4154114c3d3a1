#!/usr/bin/env bash
# Builds the setup tool and renders its window, under Xvfb, in the states
# worth showing; writes docs/screenshots/setup-*.png (or into $1).
#
# Each state is a fresh start of the real program on a virtual device bus
# (hvxsim) with its own preferences (HVX_REGISTRY); the tabs are clicked with
# xdotool, as a user would. Nothing in the program knows it is photographed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Writes one registry value in the stand-in's format: a 32-bit little-endian
# type tag, then the data (text as UTF-16LE without a terminator).
write_preferences() {
  local registry=$1 language=$2 mode=$3
  local key="$registry/HKEY_LOCAL_MACHINE/software/halvex/hvxcamsetuptool"
  mkdir -p "$key"
  {
    printf '\x01\x00\x00\x00'
    printf '%s' "$language" | iconv -f ASCII -t UTF-16LE
  } >"$key/currentlanguage.val"
  printf "\\x04\\x00\\x00\\x00\\x0$mode\\x00\\x00\\x00" >"$key/currentsettingsmode.val"
}

# Runs inside the X server: one start of the tool per state.
shoot() {
  local tool=$1 hvxsim=$2 work=$3 out=$4
  shift 4
  for state in "$@"; do
    read -r name language mode model tab <<<"$state"
    local dir="$work/$name"
    mkdir -p "$dir/devices"
    write_preferences "$dir/registry" "$language" "$mode"
    export HVX_SIM="$dir/devices" HVX_REGISTRY="$dir/registry"
    if [ "$model" != "-" ]; then "$hvxsim" create "recorder-$model" --model "$model" >/dev/null; fi

    # Catalogs are looked up in ./lang, beside the build's setup_tool folder.
    (cd "$(dirname "$tool")/.." && exec "$tool") >"$dir/log" 2>&1 &
    local pid=$!
    # Found by its class: the title is translated.
    local geometry="" window
    for _ in $(seq 100); do
      window=$(xdotool search --onlyvisible --class HVXCamSetupTool 2>/dev/null | head -n 1 || true)
      [ -n "$window" ] && geometry=$(xwininfo -id "$window" 2>/dev/null || true)
      [ -n "$geometry" ] && break
      sleep 0.1
    done
    if [ -z "$geometry" ]; then
      echo "$name: the window did not appear" >&2
      cat "$dir/log" >&2
      kill $pid 2>/dev/null || true
      return 1
    fi
    local x y w h
    x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$geometry")
    y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$geometry")
    w=$(awk '/Width:/ { print $2 }' <<<"$geometry")
    h=$(awk '/Height:/ { print $2 }' <<<"$geometry")
    sleep 2  # first scan and the recorder's pages
    # Tab centres in the window: Date Time, Settings, Option from the top.
    case $tab in
      settings) xdotool mousemove $((x + 60)) $((y + 326)) click 1 ;;
      option) xdotool mousemove $((x + 60)) $((y + 446)) click 1 ;;
    esac
    # Park the pointer outside the window so no hover look is caught.
    xdotool mousemove $((x + w + 20)) $((y + h + 20))
    sleep 1
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/setup-$name.png"
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    echo "$out/setup-$name.png"
  done
}

# Second run of this script, inside the X server.
if [ "${1:-}" = "--inside-x" ]; then
  shift
  shoot "$@"
  exit
fi

"$root/tools/install-deps.sh"
command -v xdotool >/dev/null || {
  echo "screenshots.sh needs xdotool (apt-get install xdotool)" >&2
  exit 1
}
"$root/tools/build.sh" --target HVXCamSetupTool hvxsim hvx_setup_catalogs
build=${HVX_BUILD_DIR:-$root/build}
tool="$build/setup_tool/app/HVXCamSetupTool"
hvxsim="$build/simulator/hvxsim"
out=${1:-$root/docs/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One state: name, language code, settings mode, recorder model ("-" for
# none), tab to click ("-" to stay on the Date Time page).
states=(
  "disconnected en_US 0 - -"
  "settings en_US 1 R42 settings"
  "profiles en_US 0 R42 settings"
  "date-time en_US 0 R45 -"
  "option-de de_DE 0 R42 option"
  "profiles-fr fr_FR 0 R42 settings"
  "date-time-de de_DE 0 R45 -"
)

# An X server of our own: -displayfd hands back a free display number once
# the server accepts clients, and -noreset keeps it up between the tool's
# starts (a server that resets when its last client leaves made a following
# start fail with "Unable to initialize GTK+").
exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"
# Wait until the server answers, not only until it has a number.
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
"$0" --inside-x "$tool" "$hvxsim" "$work" "$out" "${states[@]}"
