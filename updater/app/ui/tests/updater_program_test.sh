#!/bin/sh
# Runs KvUpdaterApp as a program against the virtual services: the silent
# logged run writes the title line and the drive table (and, with no
# firmware file, ends with -11); start-ups that end on an error end with a
# non-zero exit code.
set -u
app=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
export HVX_SIM="$dir" XDG_RUNTIME_DIR="$dir"
unset HVX_SIM_OS_CLASS HVX_SIM_ADMIN HVX_SIM_LANGID HVX_SIM_AUTOPLAY_OPEN
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# No firmware file here: the detection ends on -11, and so does the run.
"$app" /silent /log out.txt; rc=$?
[ "$rc" -eq 245 ] || fail "silent run without its firmware file ended with $rc, not -11"
cr=$(printf '\r')
sed "s/^[^:]*:[^:]*:[^:]*: //" out.txt > lines.txt   # drop the time stamp
printf '%s\n' \
  "Firmware Update, Version: 1.824.0.000$cr" \
  "gDriveArray[6]$cr" \
  "$cr" \
  "[0x0A] Data_t,        \"Data\", <>, <0>$cr" \
  "[0x0B] HiddenData_t,  \"Janus Drive\", <>, <0>$cr" \
  "[0x0C] HiddenData_t,  \"Hidden 2\", <>, <0>$cr" \
  "[0x50] System_t,      \"Firmware Img 1\", <firmware.sb>, <file_size>$cr" \
  "[0x60] System_t,      \"Firmware Img 2\", <firmware.sb>, <file_size>$cr" \
  "[0x70] System_t,      \"Firmware Img 3\", <firmware.sb>, <file_size>$cr" \
  "$cr" > expected.txt
head -n 10 lines.txt | cmp -s - expected.txt || { fail "log differs"; diff expected.txt lines.txt | cat -A; }

"$app" /silent /std /min /log err.txt; rc=$?
[ "$rc" -ne 0 ] || fail "/std /min ended with 0"

HVX_SIM_ADMIN=0 "$app" /silent; rc=$?
[ "$rc" -ne 0 ] || fail "a run without administrator rights ended with 0"

# The unsupported-system box always shows; without a display it goes to stderr.
HVX_SIM_OS_CLASS=10 env -u DISPLAY "$app" /silent 2> box.txt; rc=$?
[ "$rc" -ne 0 ] || fail "an unsupported system ended with 0"
grep -q "This operating system is not supported." box.txt || fail "no unsupported-system text"

# The user's language on Linux (LC_ALL, LC_MESSAGES, LANG) picks the table the
# boxes speak; here the box of conflicting layout switches, on stderr.
check_language() {  # <variable> <locale> <text>
  env -u DISPLAY -u HVX_SIM -u LC_ALL -u LC_MESSAGES -u LANG "$1=$2" "$app" /std /min 2> box.txt
  grep -q "$3" box.txt || fail "$1=$2: box not in its language: $(cat box.txt)"
}
check_language LANG en_US.UTF-8 "Internal program error: Request is invalid"
check_language LANG es_ES.UTF-8 "Error interno del programa: solicitud no válida"
check_language LANG zh_TW.UTF-8 "內部程式錯誤：要求無效"
check_language LC_MESSAGES de_DE.UTF-8 "Interner Programmfehler: Ungültige Anforderung"
check_language LANG fr_FR.UTF-8 "Erreur interne du programme : requête non valide"
check_language LC_ALL it_IT.UTF-8 "Errore interno del programma: richiesta non valida"
check_language LANG ja_JP.UTF-8 "内部プログラム エラー: 要求が無効です"
check_language LANG ko_KR.UTF-8 "내부 프로그램 오류: 요청이 잘못되었습니다."
check_language LANG zh_CN.UTF-8 "内部程序错误：请求无效"

# "/log English": the box in the user's language, the log line in English.
HVX_SIM_LANGID=0407 HVX_SIM_ADMIN=0 env -u DISPLAY "$app" /log english en.txt 2> box.txt
grep -q "Für ein Firmware-Update benötigen Sie Administratorrechte." box.txt || fail "box not in German: $(cat box.txt)"
grep -q ": You must have administrative user priveleges" en.txt || fail "log not in English"

# With a virtual player on the bus and the sample deployment, as a user runs
# it: the window shows Ready, Alt+S presses START, the update ends Complete,
# Alt+C closes (real keys through the X server). From hostlink and recovery
# mode; with no player "Please connect device".
. "$(dirname "$0")/program_runs.sh"
if have_player_runs; then
  for mode in hostlink recovery; do
    fresh $mode
    launch
    wait_line "$dir/run/ui.txt" "*Ready" || fail "$mode: no Ready"
    press_until alt+s "$dir/run/ui.txt" "<User clicked START.>" || fail "$mode: Alt+S did not press START"
    wait_line "$dir/run/ui.txt" "*Complete" || fail "$mode: no Complete after Alt+S"
    close_with alt+c
    [ "$(cat "$dir/run/rc.txt")" = 0 ] || fail "$mode: the window run ended with $(cat "$dir/run/rc.txt")"
  done
  fresh none
  launch
  wait_line "$dir/run/ui.txt" "*Please connect device" || fail "no player: not Please connect device"
  close_with alt+c
else
  echo "skipped: the runs with a player need DISPLAY, xdotool and hvxsim"
fi

exit $failed
