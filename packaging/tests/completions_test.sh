#!/usr/bin/env bash
# Bash completions of the three command-line tools, driven as bash-completion
# drives them: the words typed so far in, the candidates out.
# Usage: completions_test.sh COMPLETIONS_DIR
set -uo pipefail
dir=$1
source /usr/share/bash-completion/bash_completion
for tool in hvxcam kvdevice hvxsim; do source "$dir/$tool"; done
devices=$(mktemp -d)
trap 'rm -rf "$devices"' EXIT
touch "$devices/cam.dev" "$devices/player.dev"
export HVX_SIM=$devices
failures=0

# `line` is what was typed ("|" ends it); `expect` the candidates, sorted.
check() {
  local line=$1 expect=$2
  COMP_LINE=$line COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "_${COMP_WORDS[0]}" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
  if [ "$got" != "$expect" ]; then
    echo "FAIL: '$line' gave '$got', expected '$expect'"
    failures=$((failures + 1))
  fi
}

check "hvxcam " "list schedule set-clock show write-settings"
check "hvxcam sch" "schedule"
check "hvxcam schedule " "clear load print"
check "hvxcam --drive E schedule " "clear load print"
check "hvxcam set-clock " "now"
check "hvxcam write-settings --" "--bytes --drive --file --help --json --record --timeout"
check "hvxcam --dr" "--drive"
check "kvdevice " "allocate detect format info list prepare write-firmware"
check "kvdevice --mode " "hostlink updater"
check "kvdevice --serial 0A1B " "allocate detect format info list prepare write-firmware"
check "kvdevice format --" "--dir --drive --fat16 --fat32 --help --json --label --mode --record --serial --verbose"
check "kvdevice list " ""
check "hvxsim " "create export-drive import-drive insert-card list plug remove remove-card replay set show unplug"
check "hvxsim replay --" "--check --image --name --result"
check "hvxsim replay --result c" "cam"
check "hvxsim show " "cam player"
check "hvxsim plug p" "player"
check "hvxsim create cam --model R4" "R41 R42 R45"
check "hvxsim create p --kind player --mode " "hid hostlink mtp recovery updater"
check "hvxsim --dir $devices unplug c" "cam"
echo "$failures failures"
exit $((failures > 0))
