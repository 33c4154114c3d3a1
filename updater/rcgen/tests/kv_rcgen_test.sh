#!/bin/sh
# kv_rcgen: a good script compiles; each kind of bad script is refused with a
# message naming the file and line, and leaves no output behind.
set -u
gen=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

printf 'type T\nlanguage 0x7F\n1 u16 0x1234\n2 text width=8 "ab"\n@Firmware.sb file data.bin\nNAMED u32 7\nstrings 0x0009\n3108 "Line\\none \\"q\\""\n' > "$dir/good.rcs"
printf 'xyz' > "$dir/data.bin"
"$gen" "$dir/out.cpp" f "$dir/good.rcs" || fail "good script refused"
grep -q '"NAMED"' "$dir/out.cpp" || fail "named entry missing"
grep -q '"Line\\012one \\042q\\042"' "$dir/out.cpp" || fail "string escapes wrong"

# check_bad <what> <script> [<word the message must hold>]
check_bad() {
  printf "$2" > "$dir/bad.rcs"
  rm -f "$dir/bad.cpp" "$dir/bad.cpp.tmp"
  if timeout 20 "$gen" "$dir/bad.cpp" f "$dir/bad.rcs" 2> "$dir/err.txt"; then fail "$1 accepted"; fi
  grep -q "bad.rcs:" "$dir/err.txt" || grep -q "duplicate" "$dir/err.txt" || fail "$1: no location in message"
  [ -z "${3:-}" ] || grep -q -- "$3" "$dir/err.txt" || fail "$1: message does not say \"$3\": $(cat "$dir/err.txt")"
  [ ! -e "$dir/bad.cpp" ] && [ ! -e "$dir/bad.cpp.tmp" ] || fail "$1 left output"
}
check_bad "text over its width" 'type T\n1 text width=4 "abc"\n'
check_bad "unknown escape" 'strings 9\n1 "a\\q"\n'
check_bad "unterminated text" 'strings 9\n1 "abc\n'
check_bad "entry before type" '1 u8 1\n'
check_bad "bad number" 'type T\n1 u32 12x\n'
check_bad "missing file" 'type T\n1 file nothere.bin\n'
check_bad "duplicate id" 'type T\n1 u8 1\n1 u8 2\n'
check_bad "unknown kind" 'type T\n1 blob 1\n'

# Numbers: within their type, decimal or 0x-hexadecimal, never octal.
check_bad "u8 256" 'type T\n1 u8 256\n' "range"
check_bad "u16 70000" 'type T\n1 u16 70000\n' "range"
check_bad "u16 0x10000" 'type T\n1 u16 0x10000\n' "range"
check_bad "u32 over 32 bits" 'type T\n1 u32 4294967296\n' "range"
check_bad "u32 -1" 'type T\n1 u32 -1\n' "bad number"
check_bad "a plus sign" 'type T\n1 u8 +1\n' "bad number"
check_bad "octal-looking value" 'type T\n1 u16 010\n' "leading zero"
check_bad "language over 16 bits" 'language 0x10000\ntype T\n1 u8 1\n' "range"
check_bad "string language 070" 'strings 070\n1 "a"\n' "leading zero"
check_bad "resource id over 16 bits" 'type T\n65536 u8 1\n' "range"
check_bad "string id over 16 bits" 'strings 9\n70000 "a"\n' "range"
check_bad "empty width" 'type T\n1 text width= "a"\n' "bad number"

# Text sizes are bounded before anything is allocated.
check_bad "huge width" 'type T\n1 text width=1310933730 "a"\n' "width"
check_bad "huge pad" 'type T\n1 text pad=1310933730 "a"\n' "pad"

# An embedded file is a plain file of bounded size.
mkdir -p "$dir/folder"
check_bad "folder as file" 'type T\n1 file folder\n' "not a regular file"
check_bad "device as file" 'type T\n1 file /dev/zero\n' "not a regular file"

# Ids are decimal: 010 is 10 and 09 is 9; a keyword inside a name is no keyword.
printf 'type T\n010 u8 1\n09 u8 2\ncontext text "ab"\ntextual text width=8 "cd"\nstrings 9\n010 "x"\n' > "$dir/ids.rcs"
if "$gen" "$dir/ids.cpp" f "$dir/ids.rcs" 2> "$dir/err.txt"; then
  grep -q '{"T", 10u, nullptr' "$dir/ids.cpp" || fail "id 010 is not 10"
  grep -q '{"T", 9u, nullptr' "$dir/ids.cpp" || fail "id 09 is not 9"
  grep -q '{"T", 0u, "context"' "$dir/ids.cpp" || fail "named text entry missing"
  grep -q '{"T", 0u, "textual", 127, r3, 8}' "$dir/ids.cpp" || fail "named text entry with width wrong"
  grep -q '{9, 10, "x"}' "$dir/ids.cpp" || fail "string id 010 is not 10"
else
  fail "decimal ids or names holding a keyword refused: $(cat "$dir/err.txt")"
fi

# Translations: each table beside the English one holds every English id with
# the same placeholders in the same order; the message names id and language.
en='strings 0x0009\n3119 "Unable to open %%s firmware file."\n3205 "%%s [/%%s] %%02x %%08X 100%%%%"\n3626 "Version: "\n'
check_bad "missing id" "${en}strings 0x0407\n3119 \"%%s nicht\"\n3205 \"%%s [/%%s] %%02x %%08X\"\n" "string 3626 of the English table is missing in language 0x0407"
check_bad "placeholder dropped" "${en}strings 0x0411\n3119 \"x\"\n3205 \"%%s [/%%s] %%02x %%08X\"\n3626 \"v\"\n" "string 3119 in language 0x0411"
check_bad "placeholders swapped" "${en}strings 0x040C\n3119 \"%%s\"\n3205 \"%%s [/%%s] %%08X %%02x\"\n3626 \"v\"\n" "string 3205 in language 0x040C"
check_bad "placeholder of another type" "${en}strings 0x0412\n3119 \"%%d\"\n3205 \"%%s [/%%s] %%02x %%08X\"\n3626 \"v\"\n" "string 3119 in language 0x0412"
check_bad "placeholder of another width" "${en}strings 0x0804\n3119 \"%%s\"\n3205 \"%%s [/%%s] %%2x %%08X\"\n3626 \"v\"\n" "string 3205 in language 0x0804"
check_bad "a stray percent sign" "${en}strings 0x040C\n3119 \"%%s à 50 %% de\"\n3205 \"%%s [/%%s] %%02x %%08X\"\n3626 \"v\"\n" "string 3119 in language 0x040C"
printf "${en}strings 0x000A\n3119 \"No se puede abrir el archivo de firmware %%s.\"\n3205 \"%%s [/%%s] %%02x %%08X 100 %%%%\"\n3626 \"Versión: \"\n9999 \"extra\"\n" > "$dir/tr.rcs"
"$gen" "$dir/tr.cpp" f "$dir/tr.rcs" 2> "$dir/err.txt" || fail "a complete translation refused: $(cat "$dir/err.txt")"

# A write that fails (here: no file may grow) is an error and leaves nothing.
# The message comes back through a pipe, which the file size limit spares.
rm -f "$dir/full.cpp" "$dir/full.cpp.tmp"
said=$( (trap '' XFSZ; ulimit -f 0; "$gen" "$dir/full.cpp" f "$dir/good.rcs" 2>&1; echo "exit $?") )
case $said in *"exit 0"*) fail "a failed write ended with 0" ;; esac
case $said in *"cannot write"*) ;; *) fail "a failed write is not reported: $said" ;; esac
[ ! -e "$dir/full.cpp" ] && [ ! -e "$dir/full.cpp.tmp" ] || fail "a failed write left output"
exit $failed
