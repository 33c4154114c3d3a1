#!/usr/bin/env bash
# Starts the setup tool in one language from a given working folder and prints
# its window's title (translated from the catalog the tool found), then closes
# it. Needs DISPLAY. Usage: setup_tool_title.sh PROGRAM LANGUAGE FOLDER
# (LANGUAGE as the tool stores it, e.g. de_DE; "-" for none).
set -euo pipefail
program=$1 language=$2 folder=$3
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

# The preference in the registry stand-in's format: a 32-bit little-endian
# type tag, then the text as UTF-16LE without a terminator.
key="$work/registry/HKEY_LOCAL_MACHINE/software/halvex/hvxcamsetuptool"
mkdir -p "$key" "$work/devices"
if [ "$language" != - ]; then
  { printf '\x01\x00\x00\x00'; printf '%s' "$language" | iconv -f ASCII -t UTF-16LE; } >"$key/currentlanguage.val"
fi
export HVX_SIM="$work/devices" HVX_REGISTRY="$work/registry"
(cd "$folder" && exec "$program") >"$work/log" 2>&1 &
pid=$!
# The window is waited for, not a fixed time: a sanitizer build on a loaded
# machine may take long to show it; the ceiling only ends a tool that hangs.
end=$(($(date +%s) + 300))
while [ "$(date +%s)" -lt "$end" ]; do
  # --all: xdotool's default is any one condition, which took a window of the
  # previous language's tool while that one was still closing.
  window=$(xdotool search --all --onlyvisible --pid "$pid" --class HVXCamSetupTool 2>/dev/null | head -n 1 || true)
  # A window found during start-up can be gone by the time its name is asked
  # (BadWindow, empty name): look again until a window answers with a title.
  if [ -n "$window" ] && name=$(xdotool getwindowname "$window" 2>/dev/null) && [ -n "$name" ]; then
    printf '%s\n' "$name"
    grep -i "catalog" "$work/log" >&2 || true
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
echo "setup_tool_title: no window from $program" >&2
cat "$work/log" >&2
exit 1
