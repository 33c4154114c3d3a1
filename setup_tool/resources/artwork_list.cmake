# Every bitmap of the setup tool's window: resource name, template, values.
# Sizes are fixed by the templates; tests/bitmap_resources_test.cpp checks them.

# Palette. Colours that two drawings must share (header pieces, frame, task
# bars and the icons drawn on them) come from here only.
set(BRAND_NAVY   "#1c3f95")   # also the banner's text colour
set(BRAND_BLUE   "#2f66d0")
set(BRAND_CYAN   "#22b5e8")
set(BANNER_TINT  "#f0f4fc")
set(BANNER_MARK  "#a9c6f5")
set(CHROME       "#eef1f6")   # tab column and the window around the page
set(FRAME_LINE   "#c8d1de")
set(PAGE         "#ffffff")
set(DIVIDER      "#e6e7e8")   # IDR_LINE: RGB (230, 231, 232)
set(HOVER        "#eaf1fd")
set(PRESSED      "#d6e4fb")
set(INK          "#5a6b85")
set(OK_GREEN     "#22a45d")
set(IDLE_GREY    "#9aa4b2")
set(WARN_AMBER   "#f2a51a")
set(STOP_RED     "#d94a45")
set(TASK         "#3a72d8")
set(TASK_SELECT  "#ef8a25")
set(GRID         "#e3e6eb")
set(GRID_FAINT   "#f3f4f6")
set(LEGEND_BG    "#ffffe1")   # the legend panel: RGB (255, 255, 225)
set(SCHEDULE_RULE "#d5dae1")

# Main window: banner, status strip, sync button, tabs, page frame.
hvx_artwork(IDR_BANNER banner.svg.in)

hvx_artwork(IDR_STATUS_CONNECTED status.svg.in LAMP=@lamp_connected.svgf)
hvx_artwork(IDR_STATUS_DISCONNECTED status.svg.in LAMP=@lamp_disconnected.svgf)
hvx_artwork(IDR_STATUS_WARNING status.svg.in LAMP=@lamp_warning.svgf)
hvx_artwork(IDR_STATUS_TICK status.svg.in LAMP=@icon_tick.svgf)

# Button states: out, over (mouse inside), down (pressed).
set(STATE_BG_OUT  ${PAGE})
set(STATE_BG_OVER ${HOVER})
set(STATE_BG_DOWN ${PRESSED})
set(STATE_INK_OUT  ${BRAND_BLUE})
set(STATE_INK_OVER ${BRAND_BLUE})
set(STATE_INK_DOWN ${BRAND_NAVY})
foreach(state OUT OVER DOWN)
  hvx_artwork(IDR_SYNC_${state} header_button.svg.in W=260 ICON_X=12
              BG=${STATE_BG_${state}} ICON_INK=${STATE_INK_${state}} ICON=@icon_sync.svgf)
  hvx_artwork(IDR_SCHEDULE_BUTTON_TICK_${state} header_button.svg.in W=150 ICON_X=8
              BG=${STATE_BG_${state}} ICON_INK=${STATE_INK_${state}} ICON=@icon_tick.svgf)
  hvx_artwork(IDR_SCHEDULE_BUTTON_CROSS_${state} header_button.svg.in W=150 ICON_X=8
              BG=${STATE_BG_${state}} ICON_INK=${STATE_INK_${state}} ICON=@icon_cross.svgf)
endforeach()

# Tabs: out is the resting tab, over the hovered one, down the selected one.
set(TAB_SURFACE_OUT  ${CHROME})
set(TAB_SURFACE_OVER ${HOVER})
set(TAB_SURFACE_DOWN ${PAGE})
set(TAB_INK_OUT  ${INK})
set(TAB_INK_OVER ${BRAND_BLUE})
set(TAB_INK_DOWN ${BRAND_NAVY})
foreach(tab TIME:clock SETTINGS:gear OPTION:sliders)
  string(REPLACE ":" ";" tab ${tab})
  list(GET tab 0 tab_name)
  list(GET tab 1 icon)
  foreach(state OUT OVER DOWN)
    string(TOLOWER ${state} card)
    hvx_artwork(IDR_TAB_${tab_name}_${state} tab.svg.in
                SURFACE=${TAB_SURFACE_${state}} INK=${TAB_INK_${state}}
                CARD=@tab_card_${card}.svgf ICON=@icon_${icon}.svgf)
  endforeach()
endforeach()

hvx_artwork(IDR_PAGE_BORDER_TOP border_top.svg.in)
hvx_artwork(IDR_PAGE_BORDER_LEFT border_left.svg.in)
hvx_artwork(IDR_PAGE_BORDER_RIGHT border_right.svg.in)
hvx_artwork(IDR_PAGE_BORDER_BOTTOM border_bottom.svg.in)
hvx_artwork(IDR_PAGE_BORDER_BOTTOM_LEFT border_bottom_left.svg.in)
hvx_artwork(IDR_PAGE_BORDER_BOTTOM_RIGHT border_bottom_right.svg.in)
hvx_artwork(IDR_LINE pixel.svg.in COLOR=${DIVIDER})
hvx_artwork(IDR_MAINFRAME mainframe.svg.in)

# Schedule dialogs. Cells: kind 2 is one 100 x 60 cell per 3-hour slot; kind 3
# one 100 x 20 cell per hour, its EDGE rows starting a 3-hour band. A task bar
# runs through its cells; START and END round its ends, SINGLE both.
# Per shape: bar top and height for cell height 60, then for 20.
set(BAR_EMPTY  "0;0"   "0;0")
set(BAR_SINGLE "4;52"  "2;16")
set(BAR_START  "4;62"  "2;24")
set(BAR_MIDDLE "-6;72" "-6;32")
set(BAR_END    "-6;62" "-6;24")
foreach(shape EMPTY SINGLE START MIDDLE END)
  list(GET BAR_${shape} 0 y2)
  list(GET BAR_${shape} 1 h2)
  list(GET BAR_${shape} 2 y3)
  list(GET BAR_${shape} 3 h3)
  # A free slot has no selected form: a drag selection paints task shapes.
  set(variants PLAIN)
  if(NOT shape STREQUAL "EMPTY")
    list(APPEND variants SELECT)
  endif()
  foreach(variant ${variants})
    if(variant STREQUAL "PLAIN")
      set(variant "")
      set(fill ${TASK})
    else()
      set(variant "_SELECT")
      set(fill ${TASK_SELECT})
    endif()
    hvx_artwork(IDR_SCHEDULE_I_SLOT_${shape}${variant} slot.svg.in
                H=60 TOP_RULE=${GRID} BAR_Y=${y2} BAR_H=${h2} BAR_R=5 BAR_FILL=${fill})
    hvx_artwork(IDR_SCHEDULE_II_SLOT_${shape}${variant}_EDGE slot.svg.in
                H=20 TOP_RULE=${GRID} BAR_Y=${y3} BAR_H=${h3} BAR_R=3 BAR_FILL=${fill})
    hvx_artwork(IDR_SCHEDULE_II_SLOT_${shape}${variant}_CENTER slot.svg.in
                H=20 TOP_RULE=${GRID_FAINT} BAR_Y=${y3} BAR_H=${h3} BAR_R=3 BAR_FILL=${fill})
  endforeach()
endforeach()

# Trigger icons: drawn over a task bar in the grid (square, the bar's colour)
# and in the legend (a rounded tile on the legend's colour).
foreach(trigger VOX VIB MOTION PIR)
  string(TOLOWER ${trigger} glyph)
  hvx_artwork(IDR_SCHEDULE_SLOT_CFG_${trigger} trigger_icon.svg.in
              BACK=${TASK} TILE=${TASK} TILE_R=0 GLYPH=@glyph_${glyph}.svgf)
  hvx_artwork(IDR_SCHEDULE_SLOT_CFG_${trigger}_SELECT trigger_icon.svg.in
              BACK=${TASK_SELECT} TILE=${TASK_SELECT} TILE_R=0 GLYPH=@glyph_${glyph}.svgf)
  hvx_artwork(IDR_SCHEDULE_REMARK_${trigger} trigger_icon.svg.in
              BACK=${LEGEND_BG} TILE=${TASK} TILE_R=2 GLYPH=@glyph_${glyph}.svgf)
endforeach()
hvx_artwork(IDR_SCHEDULE_REMARK_TASK remark_task.svg.in)
hvx_artwork(IDR_SCHEDULE_TIME_BG time_column.svg.in)
hvx_artwork(IDR_SCHEDULE_LINE pixel.svg.in COLOR=${SCHEDULE_RULE})
hvx_artwork(IDR_MBINFO info.svg.in)
