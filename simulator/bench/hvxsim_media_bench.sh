#!/usr/bin/env bash
# Times what a large virtual player's media costs: making it, showing it
# (which scans every drive for data), exporting and importing its data drive,
# and the disk its image takes. Prints figures; asserts nothing.
#   hvxsim_media_bench.sh [RUNNER...] HVXSIM [SIZE...]   (sizes default: 1G 32G)
#   e.g. hvxsim_media_bench.sh wine64 build-win/simulator/hvxsim.exe 1G
set -u
program=()
while [ $# -gt 0 ]; do
  program+=("$1"); shift
  case ${program[-1]} in *hvxsim|*hvxsim.exe) break ;; esac
done
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1G 32G)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"${program[@]}" --version >/dev/null 2>&1 || { echo "cannot run ${program[*]}" >&2; exit 1; }

# timed LABEL COMMAND...: wall milliseconds of one run.
timed() {
  local label=$1; shift
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>"$dir/err" || { echo "$label failed: $(cat "$dir/err")" >&2; }
  end=$(date +%s%N)
  printf '  %-34s %6d ms\n' "$label" $(((end - start) / 1000000))
}

head -c $((8 << 20)) /dev/urandom >"$dir/data.bin"
echo "${program[*]}"
timed "start (--version)" "${program[@]}" --version
for size in "${sizes[@]}"; do
  bus=(--dir "$dir/bus")
  echo "player with $size media:"
  timed "create" "${program[@]}" "${bus[@]}" create p --kind player --media-size "$size"
  printf '  %-34s %6s KiB\n' "disk used by the new image" "$(du -k "$dir/bus/p.d/media.img" | cut -f1)"
  timed "import 8 MiB into the data drive" "${program[@]}" "${bus[@]}" import-drive p 1 "$dir/data.bin"
  timed "show (scans every drive)" "${program[@]}" "${bus[@]}" show p
  timed "export the data drive" "${program[@]}" "${bus[@]}" export-drive p 1 "$dir/drive1.img"
  printf '  %-34s %6s KiB (image %s bytes)\n' "disk used after the import" \
    "$(du -k "$dir/bus/p.d/media.img" | cut -f1)" "$(stat -c %s "$dir/bus/p.d/media.img")"
  printf '  %-34s %6s KiB\n' "disk used by the exported drive" "$(du -k "$dir/drive1.img" | cut -f1)"
  timed "remove" "${program[@]}" "${bus[@]}" remove p
  rm -f "$dir/drive1.img"
done
