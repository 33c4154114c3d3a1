#!/bin/sh
# Every program of the kit, driven as a user would from a terminal without a
# display: --help and --version print and end with 0, an unknown option is
# one line saying so and "Try 'NAME --help'." with exit 2, and HVX_SIM naming
# a folder that does not exist stops the program with 1 (a device file that
# cannot be read is reported). Arguments: the programs' paths, after
# `--runner COMMAND` when the programs run through an emulator (a Windows
# build's programs through wine64). Their line ends may be CR LF.
set -u
runner=
if [ "${1:-}" = --runner ]; then
  runner=$2
  shift 2
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
unset DISPLAY WAYLAND_DISPLAY HVX_SIM
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# call PROGRAM ARGS...: output in out and err, without the CR of CR LF.
call() {
  timeout 60 $runner "$@" > out 2> err
  rc=$?
  for f in out err; do tr -d '\r' < $f > $f.lf && mv $f.lf $f; done
  return $rc
}

# run EXPECTED-STATUS PROGRAM ARGS...: output in out and err.
run() {
  want=$1
  shift
  call "$@"
  rc=$?
  [ "$rc" -eq "$want" ] || fail "$* ended with $rc, not $want: $(cat err)"
}

version=
for program in "$@"; do
  name=$(basename "$program" .exe)
  run 0 "$program" --help
  grep -q "$name" out || fail "$name --help does not name the program: $(head -n 3 out)"
  [ -s err ] && fail "$name --help wrote to stderr: $(cat err)"

  run 0 "$program" --version
  line=$(cat out)
  case $line in
    "$name "[0-9]*.[0-9]*) ;;
    *) fail "$name --version printed '$line'" ;;
  esac
  # One version for the whole kit.
  [ -z "$version" ] && version=${line#"$name "}
  [ "${line#"$name "}" = "$version" ] || fail "$name --version is ${line#"$name "}, not $version"

  for option in --frobnicate -x; do
    run 2 "$program" "$option"
    printf "%s: unknown option '%s'\nTry '%s --help'.\n" "$name" "$option" "$name" > expected
    cmp -s expected err || fail "$name $option said: $(cat err)"
    [ -s out ] && fail "$name $option wrote to stdout: $(cat out)"
  done
done

# HVX_SIM naming a folder that does not exist, per program and the command
# that would reach a device.
check_sim() {  # NAME ARGS...
  name=$1
  shift
  HVX_SIM="$dir/no such folder" run 1 "$@"
  grep -q "HVX_SIM names $dir/no such folder" err || fail "$name with a missing HVX_SIM folder said: $(cat err)"
  mkdir -p "$dir/bus"
  printf 'not a device description\n' > "$dir/bus/broken.dev"
  HVX_SIM="$dir/bus" call "$@"
  grep -q "broken.dev" err || fail "$name did not report the unreadable broken.dev: $(cat err)"
  if [ "$name" = hvxcam ]; then
    grep -q "no recorder found; see the warning above" err || fail "hvxcam did not point at the warning: $(cat err)"
  fi
}
for program in "$@"; do
  name=$(basename "$program" .exe)
  case $name in
    hvxcam) check_sim "$name" "$program" --timeout 0.5 show ;;
    kvdevice) check_sim "$name" "$program" info ;;
    HVXCamSetupTool) check_sim "$name" "$program" ;;
    KvUpdaterApp) check_sim "$name" "$program" /silent ;;
  esac
done

# Program by program: what each does without a display where it used to
# mislead.
for program in "$@"; do
  name=$(basename "$program" .exe)
  case $name in
    Setup)
      # The package is checked before anything runs; nothing is installed.
      mkdir -p "$dir/empty" && (cd "$dir/empty" && run 1 "$program" missing.msi)
      grep -q "the installer package missing.msi is not in $dir/empty" "$dir/empty/err" ||
        fail "Setup without its package said: $(cat "$dir/empty/err")"
      ;;
    KvUpdaterApp)
      # A log in a folder that does not exist is refused, not skipped.
      run 2 "$program" /silent /log "$dir/missing/log.txt"
      grep -q "cannot write the log file $dir/missing/log.txt: $dir/missing does not exist" err ||
        fail "KvUpdaterApp /log into a missing folder said: $(cat err)"
      [ -e "$dir/missing" ] && fail "KvUpdaterApp made the missing log folder"
      # /? names the program as it is called here and lists /silent.
      run 0 "$program" /?
      grep -q "^$name \[/autostart\]" err || fail "KvUpdaterApp /? does not name $name: $(head -n 3 err)"
      grep -q "^/silent" err || fail "KvUpdaterApp /? does not list /silent"
      # Without a display nothing can be done: the desktop's settings (here a
      # key file instead of dconf) are not touched.
      mkdir -p "$dir/config"
      XDG_CONFIG_HOME="$dir/config" GSETTINGS_BACKEND=keyfile call "$program"
      [ -z "$(find "$dir/config" -type f)" ] || fail "KvUpdaterApp without a display wrote $(find "$dir/config" -type f)"
      ;;
  esac
done
exit $failed
