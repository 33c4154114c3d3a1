#!/usr/bin/env bash
# The kit's udev rule: `udevadm verify` where udevadm has it (systemd 254 and
# later), and always the recorded devices of udev/ through udev_rule_match.py
# (which devices get the uaccess tag and which must not).
set -euo pipefail
rules=$1
here=$(cd "$(dirname "$0")" && pwd)
if udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$rules"
else
  echo "udevadm has no verify here; the recorded devices decide"
fi
python3 "$here/udev_rule_match.py" "$rules" "$here"/udev/*.txt
