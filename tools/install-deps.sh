#!/usr/bin/env bash
# Installs the Debian packages the kit needs to build, test and run, when any
# of them is missing. Quiet when everything is there already.
set -euo pipefail
packages=(build-essential cmake ninja-build ccache pkg-config libwxgtk3.2-dev libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xauth x11-utils imagemagick gettext locales dosfstools mtools file)
packages+=(librsvg2-bin)  # renders the setup tool's artwork (SVG to PNG) at build time
packages+=(xdotool)      # clicks the setup tool's tabs for tools/screenshots.sh
# Chinese, Japanese and Korean glyphs for the windows (the packages depend on
# the same font), and fontconfig for the fit tests' glyph check
packages+=(fonts-noto-cjk libfontconfig-dev)
packages+=(libusb-1.0-0-dev libmtp-dev)  # the player's boot ROM and MTP side (updater)
# man pages, Debian packages and their checks (cmake/HvxInstall.cmake, tools/package-test.sh)
packages+=(scdoc lintian appstream desktop-file-utils bash-completion python3)
packages+=(libxml2-utils polkitd)  # xmllint and polkit's DTD check the updater's polkit action
# clang and its libFuzzer runtime, only for tools/fuzz.sh
if [ "${HVX_DEPS_FUZZ:-0}" = 1 ]; then packages+=(clang libclang-rt-14-dev); fi
"$(dirname "$0")/install-packages.sh" "${packages[@]}"

# The setup tool's five languages need their system locales.
wanted=(en_US.UTF-8 de_DE.UTF-8 fr_FR.UTF-8 zh_CN.UTF-8 zh_TW.UTF-8)
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
need_gen=0
for l in "${wanted[@]}"; do
  n=$(echo "$l" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
  grep -qx "$n" <<<"$have" || need_gen=1
done
if ((need_gen)) && [ "$(id -u)" -eq 0 ]; then
  for l in "${wanted[@]}"; do
    sed -i "s/^# *$l UTF-8/$l UTF-8/" /etc/locale.gen
    grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" >> /etc/locale.gen
  done
  locale-gen >/dev/null
fi
