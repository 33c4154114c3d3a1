#!/usr/bin/env bash
# Installs the Debian packages the kit needs to build, test and run, when any
# of them is missing. Quiet when everything is there already.
set -euo pipefail
packages=(build-essential cmake ninja-build ccache pkg-config libwxgtk3.2-dev libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xauth x11-utils imagemagick gettext locales dosfstools mtools)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
