# Shared by the kvdevice shell tests: sourced after `dir` (a scratch folder)
# is set; `fail` becomes 1 on the first failed check.
fail=0
# The path of a system tool (fsck.fat, mdir ...), whatever PATH holds.
tool() { for t in /usr/sbin /sbin /usr/bin /bin; do [ -x "$t/$1" ] && { echo "$t/$1"; return; }; done; }
expect() {  # expect CODE COMMAND...
  local want=$1; shift
  "$@" >"$dir/out" 2>"$dir/err"; local got=$?
  if [ "$got" -ne "$want" ]; then echo "FAIL ($got != $want): $*"; cat "$dir/out" "$dir/err"; fail=1; fi
}
has() {  # has FILE TEXT: fixed text somewhere in FILE
  grep -qF -- "$2" "$1" || { echo "FAIL: '$2' not in $1"; cat "$1"; fail=1; }
}
