#!/bin/sh
# Renders the updater's main window in its three layouts (ready with a
# virtual player, during an update, complete) from the real program on the
# virtual bus: updater_screenshots.sh <KvUpdaterApp> <folder>. Needs an X
# server in DISPLAY (Xvfb), xdotool and ImageMagick's import. The product's
# clock runs in real time so that the update lasts long enough to be seen.
set -eu
app=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$(mkdir -p "$2" && cd "$2" && pwd)
sim="$(dirname "$app")/../../../simulator/hvxsim"
deploy="$(cd "$(dirname "$0")/../../../deploy/sample" && pwd)"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export HVX_SIM_CLOCK_SCALE=1 XDG_STATE_HOME="$dir/state"

wait_line() {  # <file> <line>
  i=0
  while [ $i -lt 900 ]; do
    sed 's/^[^:]*:[^:]*:[^:]*: //; s/\r$//' "$1" 2>/dev/null | grep -qxF "$2" && return 0
    sleep 0.1; i=$((i + 1))
  done
  echo "no line '$2' in $1" >&2; return 1
}
window() { xdotool search --name "^Firmware Update$" | head -n 1; }
shot() { import -window "$(window)" "$out/updater-$1.png"; echo "$out/updater-$1.png"; }

for layout in min std adv; do
  rm -rf "$dir/bus" "$dir/run"; mkdir -p "$dir/bus" "$dir/run"
  cp "$deploy"/* "$dir/run/"
  export HVX_SIM="$dir/bus"
  "$sim" create p --kind player --media-size 1G > /dev/null
  (cd "$dir/run" && "$app" /$layout /log log.txt 2> /dev/null) &
  wait_line "$dir/run/log.txt" "*Ready"
  sleep 0.5
  shot $layout-ready
  xdotool windowfocus --sync "$(window)" 2> /dev/null || true
  xdotool key alt+s
  # Within the update's first second (a pause on the window's thread):
  # the window as it was painted last, with the warning.
  wait_line "$dir/run/log.txt" "Firmware Download Started"
  sleep 0.7
  shot $layout-updating
  wait_line "$dir/run/log.txt" "*Complete"
  sleep 0.3
  shot $layout-complete
  xdotool key alt+c
  wait
done
