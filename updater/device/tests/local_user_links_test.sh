#!/usr/bin/env bash
# A second local user against kvdevice update run as root on the virtual
# bus: links and files planted (setpriv --reuid, as another user) in the
# state folder, the kept-images folder, its HDS folder and the lock folder.
# No file outside is touched: a folder or lock another user controls is
# refused with a message that says why, and a link in a folder of root's
# own is replaced, never followed. Lock files are made 0644 (no umask
# change). Needs root and setpriv; skipped (77) without them.
set -u
kvdevice=$1
hvxsim=$2
sample=$3
[ "$(id -u)" = 0 ] && command -v setpriv >/dev/null || { echo "skipped: needs root and setpriv"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 0755 "$dir"
cd "$dir" || exit 1
export HVX_SIM_CLOCK_SCALE=1000 MTOOLSRC=/dev/null
cp -r "$sample" fw
fail=0
other() { setpriv --reuid=4242 --regid=4242 --clear-groups "$@"; }
kept=hvx-kv-updater/chip6400-0a0b0c0d

# fresh: a new bus (a folder the other user may write, as a shared lock
# folder is), a player with its own settings drive, and a secret of root's.
fresh() {
  rm -rf bus state shared secret victim
  mkdir -p bus && chmod 1777 bus
  export HVX_SIM="$dir/bus" XDG_STATE_HOME="$dir/state"
  "$hvxsim" create p --kind player --mode hostlink --protocol 5.0 --serial 0a0b0c0d --media-size 64M \
    --return-delay 0 >/dev/null
  "$kvdevice" --dir fw format --yes >/dev/null 2>&1
  n=$("$hvxsim" show p | awk '$1 == "drive" && index($0, "tag 0x0C,") {sub(":", "", $2); print $2; exit}')
  "$hvxsim" export-drive p "$n" settings.img >/dev/null
  head -c "$(stat -c %s settings.img)" /dev/urandom > settings.want
  "$hvxsim" import-drive p "$n" settings.want >/dev/null
  printf 'root only\n' > secret && chmod 0600 secret
}
# check CASE WANT_EXIT MESSAGE: an update, then nothing outside touched.
check() {
  local case=$1 want=$2 message=$3
  "$kvdevice" --dir fw update --format --erase-media --yes >out.txt 2>&1; rc=$?
  if { [ "$want" = 0 ] && [ "$rc" -ne 0 ]; } || { [ "$want" != 0 ] && [ "$rc" -eq 0 ]; }; then
    echo "FAIL: $case: exit $rc"; cat out.txt; fail=1
  fi
  [ -z "$message" ] || grep -qF -- "$message" out.txt || { echo "FAIL: $case: no '$message'"; cat out.txt; fail=1; }
  [ "$(cat secret)" = "root only" ] && [ "$(stat -c %a secret)" = 600 ] || { echo "FAIL: $case: secret changed"; fail=1; }
  [ ! -e victim ] || { echo "FAIL: $case: a file was made through a link"; fail=1; }
  "$hvxsim" export-drive p "$n" settings.img >/dev/null
  cmp -s settings.img settings.want || { echo "FAIL: $case: the player's settings drive changed"; fail=1; }
}

# The state folder others can write (a shared $XDG_STATE_HOME).
fresh
mkdir -m 0777 shared && export XDG_STATE_HOME="$dir/shared"
other mkdir -p "shared/$kept" && other ln -s "$dir/secret" "shared/$kept/settings.bin.part"
check shared_state_folder 1 "shared is not safe to keep files in: other users can write it (mode 0777)"

# A kept folder another user made in a sticky state folder.
fresh
mkdir -m 1777 state
other mkdir -p "state/$kept/HDS.part" && other ln -s "$dir/secret" "state/$kept/HDS.part/LICENSE.HDS"
check kept_folder_of_another_user 1 "belongs to another user (uid 4242)"

# Root's own kept folders left open to others (an old umask): closed again,
# the links in them replaced, never followed.
for link in settings.bin.part settings.bin janus.bin HDS.part/LICENSE.HDS; do
  fresh
  mkdir -p "state/$kept/HDS.part" && chmod 0777 "state/$kept" "state/$kept/HDS.part"
  other ln -s "$dir/secret" "state/$kept/$link"
  check "open_folder_$link" 0 ""
  # Gone once everything went back, else closed to others.
  [ ! -e "state/$kept" ] || [ "$(stat -c %a "state/$kept")" = 700 ] ||
    { echo "FAIL: $link: the kept folder was not closed"; fail=1; }
done

# The player's lock file a link, or a file of another user's: refused.
fresh
rm -f bus/hvx-device-player-0a0b0c0d.lock && ln -s "$dir/victim" bus/hvx-device-player-0a0b0c0d.lock
check lock_file_a_link 1 "is a link: refused"
fresh
rm -f bus/hvx-device-player-0a0b0c0d.lock && other touch bus/hvx-device-player-0a0b0c0d.lock
check lock_file_of_another_user 1 "belongs to another user (uid 4242)"
# The bus's search turn a link: no file made, the update goes on.
fresh
rm -f bus/hvx-device-kvdevice-search.lock && ln -s "$dir/victim" bus/hvx-device-kvdevice-search.lock
check search_lock_a_link 0 ""
# Made readable by all, writable by root alone, whatever the umask.
fresh
rm -f bus/hvx-device-player-0a0b0c0d.lock
(umask 0; "$kvdevice" --dir fw update --format --erase-media --yes >/dev/null 2>&1)
[ "$(stat -c %a bus/hvx-device-player-0a0b0c0d.lock)" = 644 ] || { echo "FAIL: lock file mode"; fail=1; }

exit $fail
