#!/usr/bin/env bash
# Builds wxWidgets 3.2 for MSW with Debian's mingw-w64 toolchain, from Debian's
# source package, into a cache folder outside the repository, and prints the
# path of the resulting wx-config on its last line.
#
# Debian's wxWidgets source is repacked without the bundled zlib, libpng,
# libjpeg, libtiff and expat, and Debian ships none of those built for
# mingw-w64, so zlib and libpng are built here too, from their own Debian
# source packages, into the same prefix. The programs need only wx's core and
# base (PNG artwork, no XML, HTML or JPEG), so the rest of wx is left out.
#
# A finished build is kept under a folder named after the versions and flags
# and reused as long as those stay the same.
#
# Usage: tools/windows/build-wx-msw.sh [--print-config] [-jN]
#   --print-config  only print the wx-config path of a finished build
#                   (exit 1 when there is none)
# Environment:
#   HVX_WX_MSW_CACHE    cache folder (default ~/.cache/hvx-cam/wx-msw)
#   HVX_WX_MSW_SOURCES  a folder already holding the source packages'
#                       tarballs (otherwise `apt-get source` fetches them)
#   JOBS                parallel jobs (default 6)
set -euo pipefail

cache=${HVX_WX_MSW_CACHE:-$HOME/.cache/hvx-cam/wx-msw}
jobs=${JOBS:-6}
print_only=0
for arg in "$@"; do
    case $arg in
        --print-config) print_only=1 ;;
        -j*) jobs=${arg#-j} ;;
        -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) echo "build-wx-msw.sh: unknown option $arg" >&2; exit 2 ;;
    esac
done

host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
# gnu++20 rather than c++20: mingw-w64's headers hide functions wx relies on
# (strdup, _wcsdup, ...) in strict mode; the ABI is the same for the kit's
# -std=c++20 code.
cflags="-O2"
cxxflags="-O2 -std=gnu++20"
wx_options=(
    --with-msw --disable-shared --enable-unicode --disable-debug --enable-optimise
    --with-zlib=sys --with-libpng=sys --without-libjpeg --without-libtiff
    --without-expat --disable-xrc --without-liblzma --without-libcurl
    --disable-html --disable-webview --disable-mediactrl --disable-richtext
    --disable-aui --disable-ribbon --disable-propgrid --disable-stc --without-opengl
    --disable-webrequest --disable-sockets --disable-protocol --disable-url --disable-fs_inet
    --disable-tests
)

need() {
    local missing=()
    for tool in "$@"; do command -v "$tool" >/dev/null || missing+=("$tool"); done
    if ((${#missing[@]})); then
        echo "build-wx-msw.sh: missing ${missing[*]}" >&2
        echo "  (Debian: apt-get install g++-mingw-w64-x86-64-posix make dpkg-dev xz-utils bzip2)" >&2
        exit 1
    fi
}

sources=$cache/sources
# Finds a tarball of a source package in the cache, fetching the package when absent.
source_tarball() {  # package, glob
    local package=$1 glob=$2 found
    found=$(compgen -G "$sources/$glob" | head -n1 || true)
    if [[ -z $found && -n ${HVX_WX_MSW_SOURCES:-} ]]; then
        found=$(compgen -G "$HVX_WX_MSW_SOURCES/$glob" | head -n1 || true)
        if [[ -n $found ]]; then mkdir -p "$sources" && cp "$found" "$sources/"; found=$sources/$(basename "$found"); fi
    fi
    if [[ -z $found ]]; then
        need apt-get
        echo "build-wx-msw.sh: fetching Debian's source package $package into $sources" >&2
        mkdir -p "$sources"
        if ! (cd "$sources" && apt-get source --download-only "$package" >&2); then
            echo "build-wx-msw.sh: 'apt-get source $package' failed: it needs a deb-src line in" >&2
            echo "  /etc/apt/sources.list.d/ and 'apt-get update' run after it" >&2
            exit 1
        fi
        found=$(compgen -G "$sources/$glob" | head -n1 || true)
        [[ -n $found ]] || { echo "build-wx-msw.sh: no $glob in $package's source package" >&2; exit 1; }
    fi
    echo "$found"
}

version_of() {  # tarball, package prefix -> upstream version
    basename "$1" | sed -E "s/^$2_([0-9][0-9.]*[0-9]).*/\1/"
}

if ((print_only)); then
    config=$(compgen -G "$cache/wx-*/.built" | head -n1 || true)
    [[ -n $config ]] || exit 1
    echo "$(dirname "$config")/bin/wx-config"
    exit 0
fi

need "$cc" "$cxx" make tar sha256sum
wx_tar=$(source_tarball wxwidgets3.2 'wxwidgets3.2_*.orig.tar.*')
zlib_tar=$(source_tarball zlib 'zlib_*.orig.tar.*')
png_tar=$(source_tarball libpng1.6 'libpng1.6_*.orig.tar.*')
wx_version=$(version_of "$wx_tar" wxwidgets3.2)
zlib_version=$(version_of "$zlib_tar" zlib)
png_version=$(version_of "$png_tar" libpng1.6)

key=$(printf '%s\n' "$(basename "$wx_tar")" "$(basename "$zlib_tar")" "$(basename "$png_tar")" \
    "$("$cxx" -dumpfullversion)" "$cflags" "$cxxflags" "${wx_options[*]}" | sha256sum | cut -c1-10)
prefix=$cache/wx-$wx_version-msw-$key
# wx-config names zlib, libpng and wx's regex library as -l flags, which
# CMake's FindwxWidgets looks up in the cross sysroot only (not where they are
# here): they are named by their full paths instead. Idempotent, so a build
# made before this step gets it on its next reuse.
name_libraries_by_path() {
    local config_script
    config_script=$(readlink -f "$prefix/bin/wx-config")
    sed -i -E \
        -e "s#-l(wxregexu-[^ \"]*)#$prefix/lib/lib\\1.a#g" \
        -e "s#-lpng( |\")#$prefix/lib/libpng.a\\1#g" \
        -e "s#-lz( |\")#$prefix/lib/libz.a\\1#g" "$config_script"
}

if [[ -f $prefix/.built ]]; then
    name_libraries_by_path
    echo "build-wx-msw.sh: wxWidgets $wx_version for MSW already built in $prefix" >&2
    echo "$prefix/bin/wx-config"
    exit 0
fi

work=$cache/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
# A half-installed prefix must never look reusable; the work folder and its
# logs stay for a look after a failure.
trap '[[ -f $prefix/.built ]] || rm -rf "$prefix"' EXIT
start=$(date +%s)

echo "build-wx-msw.sh: zlib $zlib_version" >&2
tar xf "$zlib_tar" -C "$work"
(cd "$work"/zlib-* &&
    CC=$cc AR=$host-ar RANLIB=$host-ranlib CFLAGS=$cflags CHOST=$host \
        ./configure --static --prefix="$prefix" >"$work/zlib.log" 2>&1 &&
    make -j"$jobs" libz.a >>"$work/zlib.log" 2>&1 &&
    make install >>"$work/zlib.log" 2>&1) || { echo "zlib failed, see $work/zlib.log" >&2; exit 1; }

echo "build-wx-msw.sh: libpng $png_version" >&2
tar xf "$png_tar" -C "$work"
(cd "$work"/libpng-* &&
    ./configure --host=$host CC=$cc CFLAGS="$cflags" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
        --prefix="$prefix" --disable-shared --enable-static >"$work/libpng.log" 2>&1 &&
    make -j"$jobs" >>"$work/libpng.log" 2>&1 &&
    make install >>"$work/libpng.log" 2>&1) || { echo "libpng failed, see $work/libpng.log" >&2; exit 1; }

echo "build-wx-msw.sh: wxWidgets $wx_version for MSW (-j$jobs), log in $work/wx.log" >&2
tar xf "$wx_tar" -C "$work"
mkdir -p "$work/wx-build"
(cd "$work/wx-build" &&
    "$(echo "$work"/wxWidgets-*)/configure" --host=$host --build="$(uname -m)-linux-gnu" --prefix="$prefix" \
        CC=$cc CXX=$cxx CFLAGS="$cflags" CXXFLAGS="$cxxflags" \
        CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
        "${wx_options[@]}" >"$work/wx.log" 2>&1 &&
    make -j"$jobs" >>"$work/wx.log" 2>&1 &&
    make install >>"$work/wx.log" 2>&1) || { echo "wxWidgets failed, see $work/wx.log" >&2; tail -n 20 "$work/wx.log" >&2; exit 1; }

name_libraries_by_path

printf 'wx %s\nzlib %s\nlibpng %s\ncxxflags %s\nseconds %s\n' "$wx_version" "$zlib_version" "$png_version" \
    "$cxxflags" "$(($(date +%s) - start))" >"$prefix/.built"
rm -rf "$work"
echo "build-wx-msw.sh: built in $(($(date +%s) - start)) s into $prefix" >&2
echo "$prefix/bin/wx-config"
