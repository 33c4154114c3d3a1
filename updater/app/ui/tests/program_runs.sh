# Runs of KvUpdaterApp with a virtual player, for the program tests: sourced
# with `app`, `dir` and `fail` set. Every wait ends on what it waits for (a
# log line, the program's end); its ceiling only stops a run that hangs, and
# is long enough for a sanitizer build on a loaded machine.
sim="$(dirname "$app")/../../../simulator/hvxsim"
deploy="$(cd "$(dirname "$0")/../../../deploy/sample" && pwd)"
ceiling=${HVX_TEST_CEILING:-300}   # seconds
export XDG_STATE_HOME="$dir/state"

# Whether this machine can run them: a display, xdotool and the simulator.
have_player_runs() { [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null && [ -x "$sim" ]; }

fresh() {  # <mode>|none: a new bus, working folder and player
  rm -rf "$dir/bus" "$dir/run"; mkdir -p "$dir/bus" "$dir/run"
  cp "$deploy"/* "$dir/run/"
  export HVX_SIM="$dir/bus"
  [ "$1" = none ] || "$sim" create p --kind player --mode "$1" > /dev/null
}

# Whether a log line is there yet; the time stamps are left out.
has_line() {  # <file> <line>
  sed 's/^[^:]*:[^:]*:[^:]*: //; s/\r$//' "$1" 2>/dev/null | grep -qxF "$2"
}

wait_line() {  # <file> <line> [seconds]
  end=$(($(date +%s) + ${3:-$ceiling}))
  while [ "$(date +%s)" -lt "$end" ]; do
    has_line "$1" "$2" && return 0
    sleep 0.1
  done
  has_line "$1" "$2"
}

press() {  # <keys>: to the updater's window, as typed (XTEST)
  w=$(xdotool search --name "^Firmware Update$" 2> /dev/null | head -n 1)
  [ -n "$w" ] || return 1
  xdotool windowfocus --sync "$w" 2> /dev/null
  xdotool key "$1"
}

# Presses the keys until the log shows they were taken: a key that arrives
# before the window takes it is simply pressed again.
press_until() {  # <keys> <file> <line>
  end=$(($(date +%s) + ceiling))
  while [ "$(date +%s)" -lt "$end" ]; do
    press "$1"
    wait_line "$2" "$3" 5 && return 0
  done
  return 1
}

# Starts the program in the background in the run folder with its log in
# ui.txt and its exit status in rc.txt.
launch() {  # <arguments...>
  (cd "$dir/run" && "$app" "$@" /log ui.txt 2> /dev/null; echo $? > rc.txt) &
  launched=$!
}

# Presses the keys until the program launched last has ended; one that never
# does is ended and fails the test.
close_with() {  # <keys>
  end=$(($(date +%s) + ceiling))
  while kill -0 "$launched" 2> /dev/null && [ "$(date +%s)" -lt "$end" ]; do
    press "$1"
    i=0
    while [ $i -lt 50 ] && kill -0 "$launched" 2> /dev/null; do sleep 0.1; i=$((i + 1)); done
  done
  if kill -0 "$launched" 2> /dev/null; then
    fail "the program did not close"
    pkill -P "$launched"
  fi
  wait "$launched"
}
