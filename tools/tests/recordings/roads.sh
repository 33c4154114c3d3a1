# Sourced by the renewal script and the replay test: each_road FUNCTION calls
# FUNCTION NAME DEVICES PROGRAM-LINE for every road of roads.txt.
roads_folder=$(cd "$(dirname "${BASH_SOURCE[0]:-$0}")" && pwd)

trim() { sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }

each_road() {
  while IFS='|' read -r name devices program; do
    case "$name" in '#'*|'') continue ;; esac
    "$1" "$(printf %s "$name" | trim)" "$(printf %s "$devices" | trim)" "$(printf %s "$program" | trim)"
  done < "$roads_folder/roads.txt"
}
kit_root=$(cd "$roads_folder/../../.." && pwd)
