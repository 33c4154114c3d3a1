#!/usr/bin/env bash
# Builds the setup tool's artwork and puts every bitmap on one sheet, grouped
# by use, each labelled with its resource name and size. Bitmaps under 44
# pixels are magnified (nearest neighbour) so they can be seen; the label says
# by how much.
#   setup_tool/resources/tools/contact-sheet.sh [build folder] [output.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-${HVX_BUILD_DIR:-$root/build}}
out=${2:-$root/docs/screenshots/artwork-contact-sheet.png}
font=DejaVu-Sans
tile="#d9dde3"

cmake --build "$build" --target hvx_setup_artwork -j2 >/dev/null 2>&1 || cmake --build "$build" --target hvx_setup_artwork -j2
png="$build/setup_tool/resources/artwork/png"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# group <title> <columns> <resource name>...: one labelled row of the sheet.
row=0
group() {
    local title=$1 columns=$2
    shift 2
    local args=() name file w h m factor label
    for name in "$@"; do
        file="$png/$name.png"
        [ -e "$file" ] || { echo "no bitmap $name in $png" >&2; exit 1; }
        read -r w h < <(identify -format '%w %h\n' "$file")
        label="$name\n$w x $h"
        m=$(( w > h ? w : h ))
        if (( m < 44 )); then
            factor=$(( (44 + m - 1) / m ))
            convert "$file" -filter point -resize "$((w * factor))x$((h * factor))!" "$work/$name.png"
            file="$work/$name.png"
            label="$label (x$factor)"
            w=$((w * factor))
        fi
        if (( w < 250 )); then  # room for the label
            convert "$file" -background "$tile" -gravity center -extent 250x "$work/$name.tile.png"
            file="$work/$name.tile.png"
        fi
        args+=(-label "$label" "$file")
    done
    row=$((row + 1))
    montage -font "$font" -pointsize 10 -background "$tile" -geometry +6+6 -tile "${columns}x" \
        "${args[@]}" "$work/row$row.png"
    convert "$work/row$row.png" -background white -font "$font" -pointsize 14 -fill '#1c3f95' \
        label:"$title" +swap -gravity west -append -bordercolor white -border 8 "$work/row$row.png"
}

group "Banner" 1 IDR_BANNER
group "Status strip: connected, disconnected, warning, tick; header strip" 5 \
    IDR_STATUS_{CONNECTED,DISCONNECTED,WARNING,TICK} IDR_PAGE_BORDER_TOP
group "Sync button: out, over, down" 3 IDR_SYNC_{OUT,OVER,DOWN}
group "Tabs: out, over, down (selected)" 3 IDR_TAB_{TIME,SETTINGS,OPTION}_{OUT,OVER,DOWN}
group "Page frame, rules, icons" 5 \
    IDR_PAGE_BORDER_{LEFT,RIGHT,BOTTOM_LEFT,BOTTOM,BOTTOM_RIGHT} IDR_LINE IDR_SCHEDULE_LINE IDR_MBINFO IDR_MAINFRAME
group "Schedule dialog buttons: out, over, down" 3 IDR_SCHEDULE_BUTTON_{TICK,CROSS}_{OUT,OVER,DOWN}
group "Schedule cells, 3-hour slots" 5 IDR_SCHEDULE_I_SLOT_EMPTY IDR_SCHEDULE_I_SLOT_{SINGLE,START,MIDDLE,END}{,_SELECT}
group "Schedule cells, 1-hour slots (EDGE starts a 3-hour band)" 6 \
    IDR_SCHEDULE_II_SLOT_EMPTY_{EDGE,CENTER} IDR_SCHEDULE_II_SLOT_{SINGLE,START,MIDDLE,END}{,_SELECT}_{EDGE,CENTER}
group "Trigger icons over task bars, and the legend" 6 \
    IDR_SCHEDULE_SLOT_CFG_{VOX,VIB,MOTION,PIR}{,_SELECT} IDR_SCHEDULE_REMARK_{TASK,VOX,VIB,MOTION,PIR}
group "Time column" 1 IDR_SCHEDULE_TIME_BG

mkdir -p "$(dirname "$out")"
convert $(seq -f "$work/row%g.png" 1 "$row") -background white -gravity west -append +repage -depth 8 "$out"
echo "$out"
