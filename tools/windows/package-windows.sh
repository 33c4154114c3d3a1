#!/usr/bin/env bash
# Packs the Windows build: a zip of the executables with the setup tool's
# catalogs in the layout it reads beside itself (lang\<code>\LC_MESSAGES\<code>.mo),
# and, when the GUI programs were built, an NSIS installer of the same files.
# Prints the paths of what it wrote and their sizes.
#
# Usage: tools/windows/package-windows.sh [--check] [BUILD_DIR] [OUT_DIR]
#   --check    then test them (packaging/windows/tests/windows_package_test.sh:
#              the zip's contents, a silent install under wine64, the installed
#              programs starting, the silent uninstall)
#   BUILD_DIR  a Windows build tree (default: build-win-gui/ when it holds the
#              setup tool, otherwise build-win/)
#   OUT_DIR    where the packages go (default: BUILD_DIR/packages)
# Needs zip, x86_64-w64-mingw32-strip, and makensis (Debian's nsis) for the installer.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

# Where each program lands in a build tree.
declare -A program_folder=([HVXCamSetupTool]=setup_tool/app [Setup]=launcher [KvUpdaterApp]=updater/app/ui
    [hvxcam]=setup_tool/cli [kvdevice]=updater/device [hvxsim]=simulator)
find_exe() {  # build dir, program name -> path or nothing
    local exe=$1/${program_folder[$2]}/$2.exe
    [[ -f $exe ]] && echo "$exe"
    return 0
}

check=0
[[ ${1:-} == --check ]] && { check=1; shift; }
build=${1:-}
if [[ -z $build ]]; then
    build=$root/build-win
    [[ -n $(find_exe "$root/build-win-gui" HVXCamSetupTool) ]] && build=$root/build-win-gui
fi
[[ -d $build ]] || { echo "package-windows.sh: no build tree $build (tools/build-windows.sh first)" >&2; exit 1; }
build=$(cd "$build" && pwd)
out=${2:-$build/packages}
mkdir -p "$out"
out=$(cd "$out" && pwd)

for tool in zip x86_64-w64-mingw32-strip; do
    command -v $tool >/dev/null || { echo "package-windows.sh: $tool is missing (apt-get install zip binutils-mingw-w64-x86-64)" >&2; exit 1; }
done

version=$(sed -nE 's/^project\(HVXCamKit VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
[[ -n $version ]] || { echo "package-windows.sh: no version in CMakeLists.txt" >&2; exit 1; }
name=hvx-cam-$version-win64

cli_programs=(hvxcam kvdevice hvxsim)
gui_programs=(HVXCamSetupTool Setup KvUpdaterApp)

stage=$(mktemp -d)/$name
trap 'rm -rf "$(dirname "$stage")"' EXIT
mkdir -p "$stage"

missing=()
gui=1
for program in "${cli_programs[@]}" "${gui_programs[@]}"; do
    exe=$(find_exe "$build" "$program")
    if [[ -z $exe ]]; then
        missing+=("$program")
        [[ " ${gui_programs[*]} " == *" $program "* ]] && gui=0
        continue
    fi
    # The build keeps its debug information; the package does not need it.
    x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$exe"
done
if ((${#missing[@]} == ${#cli_programs[@]} + ${#gui_programs[@]})); then
    echo "package-windows.sh: no Windows executables in $build" >&2
    exit 1
fi
((${#missing[@]})) && echo "package-windows.sh: not built, left out: ${missing[*]}" >&2

if [[ -f $stage/HVXCamSetupTool.exe ]]; then
    catalogs=$build/setup_tool/lang
    found=0
    for mo in "$catalogs"/*/LC_MESSAGES/*.mo; do
        [[ -f $mo ]] || continue
        rel=${mo#"$catalogs"/}
        mkdir -p "$stage/lang/$(dirname "$rel")"
        cp "$mo" "$stage/lang/$rel"
        found=$((found + 1))
    done
    ((found)) || { echo "package-windows.sh: the setup tool was built but its catalogs are not in $catalogs" >&2; exit 1; }
fi

# Text files for Windows readers: CRLF line ends.
sed 's/$/\r/' "$root/packaging/windows/README.txt" >"$stage/README.txt"

zip_file=$out/$name.zip
rm -f "$zip_file"
(cd "$(dirname "$stage")" && zip -q -r -X "$zip_file" "$name")
echo "$zip_file $(stat -c %s "$zip_file") bytes"

installer=$out/$name-setup.exe
if ((gui)); then
    command -v makensis >/dev/null || { echo "package-windows.sh: makensis is missing (apt-get install nsis)" >&2; exit 1; }
    # The uninstaller removes exactly the staged files, deepest folders last.
    (cd "$stage" &&
        find . -type f | sed 's|^\./||; s|/|\\|g' | sort | sed 's|.*|  Delete "$INSTDIR\\&"|' &&
        find . -mindepth 1 -type d | sed 's|^\./||; s|/|\\|g' | sort -r | sed 's|.*|  RMDir "$INSTDIR\\&"|') \
        >"$stage.files.nsh"
    rm -f "$installer"
    makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$installer" \
        "$root/packaging/windows/hvx-cam.nsi" >"$out/makensis.log" 2>&1 ||
        { cat "$out/makensis.log" >&2; exit 1; }
    echo "$installer $(stat -c %s "$installer") bytes"
else
    rm -f "$installer"
    echo "package-windows.sh: no installer without the GUI programs" >&2
fi

if ((check)); then
    packages=("$zip_file")
    ((gui)) && packages+=("$installer")
    "$root/packaging/windows/tests/windows_package_test.sh" "${packages[@]}"
fi
