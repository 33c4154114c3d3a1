#!/usr/bin/env bash
# Bash completions of the three command-line tools, driven as bash-completion
# drives them: the words typed so far in, the candidates out.
# Every command and option a program's --help names is completed, and an
# option's value is skipped exactly when --help shows one.
# Usage: completions_test.sh COMPLETIONS_DIR [PROGRAM...]   (hvxcam, kvdevice, hvxsim)
set -uo pipefail
dir=$1
shift
programs=("$@")
here=$(cd "$(dirname "$0")" && pwd)
source /usr/share/bash-completion/bash_completion
for tool in hvxcam kvdevice hvxsim; do source "$dir/$tool"; done
devices=$(mktemp -d)
trap 'rm -rf "$devices"' EXIT
touch "$devices/cam.dev" "$devices/player.dev"
export HVX_SIM=$devices
failures=0

# The candidates for `line` (what was typed), sorted, on one line.
candidates() {
  local line=$1
  COMP_LINE=$line COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "_${COMP_WORDS[0]}" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | xargs
}

# `line` is what was typed; `expect` the candidates, sorted.
check() {
  local line=$1 expect=$2 got
  got=$(candidates "$line")
  if [ "$got" != "$expect" ]; then
    echo "FAIL: '$line' gave '$got', expected '$expect'"
    failures=$((failures + 1))
  fi
}

# Every word of `want` among the candidates for `line`.
check_has() {
  local line=$1 want=$2 got word
  got=" $(candidates "$line") "
  for word in $want; do
    if [[ $got != *" $word "* ]]; then
      echo "FAIL: '$line' does not offer $word (it offers:$got)"
      failures=$((failures + 1))
    fi
  done
}

# The commands and options of each program's --help (help_words.py) held
# against its completion. hvxcam and kvdevice take options anywhere, so any
# option typed before the command must leave the commands to complete; hvxsim
# takes its own options after the command's name, and --dir before it.
for program in "${programs[@]}"; do
  tool=${program##*/}
  "$program" --help >"$devices/help" || { echo "FAIL: $tool --help"; failures=$((failures + 1)); continue; }
  python3 "$here/help_words.py" "$devices/help" >"$devices/words"
  commands=$(awk '$1 == "command" { print $2 }' "$devices/words" | sort | xargs)
  check "$tool " "$commands"
  for command in $commands; do
    subs=$(awk -v c="$command" '$1 == "sub" && $2 == c { print $3 }' "$devices/words" | sort | xargs)
    [ -n "$subs" ] && check "$tool $command " "$subs"
    check_has "$tool $command --" "$(awk -v c="$command" '$1 == "option" && $2 == c { print $3 }' "$devices/words")"
  done
  check_has "$tool --" "$(awk '$1 == "global" { print $2 }' "$devices/words")"
  case $tool in
    hvxsim) placed=$(awk '$1 == "global" { print $2, $3 }' "$devices/words") ;;
    *) placed=$(awk '$1 == "global" || $1 == "option" { print $(NF - 1), $NF }' "$devices/words" | sort -u) ;;
  esac
  while read -r option kind; do
    [ -n "$option" ] || continue
    typed="$tool $option "
    [ "$kind" = value ] && typed+="x "
    check "$typed" "$commands"
  done <<<"$placed"
done

check "hvxcam " "list schedule set-clock show write-settings"
check "hvxcam sch" "schedule"
check "hvxcam schedule " "clear load print"
check "hvxcam --drive E schedule " "clear load print"
check "hvxcam set-clock " "now"
check "hvxcam write-settings --" "--bytes --drive --file --help --json --record --timeout --version"
check "hvxcam --dr" "--drive"
check "hvxcam schedule --schedule-mode " "clear load print"
check "kvdevice --mode " "hostlink updater"
check "kvdevice --serial 0A1B " "allocate backups detect format info list prepare restore update write-firmware"
check "kvdevice format --" "--dir --drive --fat16 --fat32 --help --json --label --mode --record --serial --verbose --version --yes"
check "kvdevice update --l" "--log"
check "kvdevice restore --image " "janus.bin settings.bin"
check "hvxsim set player --command-log " "0 1"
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
