#!/usr/bin/env bash
# Builds the kit and starts the setup tool with a virtual R42 recorder (card
# inserted) on the virtual device bus. Without a display it runs under Xvfb,
# waits for the window, saves a screenshot, prints its path and ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh" --target HVXCamSetupTool hvxsim
build=${HVX_BUILD_DIR:-$root/build}
tool="$build/setup_tool/app/HVXCamSetupTool"
hvxsim="$build/simulator/hvxsim"

demo=${HVX_DEMO_DIR:-$root/out/demo}
rm -rf "$demo/devices"
mkdir -p "$demo/registry"
export HVX_SIM="$demo/devices" HVX_REGISTRY="$demo/registry" HVX_TRACE=1
"$hvxsim" create recorder-r42 --model R42
"$hvxsim" list

# Catalogs are looked up in ./lang, so the tool runs from the build folder.
cd "$build/setup_tool"
if [ -n "${DISPLAY:-}" ]; then
  exec "$tool"
fi

shot="$demo/setup-tool.png"
log="$demo/setup-tool.log"
rm -f "$shot"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
  "$1" >"$2" 2>&1 & pid=$!
  for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q "HVX Cam Setup Tool" && break
    sleep 0.1
  done
  sleep 2   # let the first scan and the recorder read finish
  import -window root "$3"
  kill $pid; wait $pid 2>/dev/null || true
' _ "$tool" "$log" "$shot"
echo "module messages:"; sed 's/^/  /' "$log" | grep -v "letter [E-Z]$" || true
echo "screenshot: $shot"
