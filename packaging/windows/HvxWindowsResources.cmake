# Windows resources of a window program: its icon (Explorer, the taskbar and
# wx's wxICON(IDR_MAINFRAME) read it from the program file), wx's standard
# resources with the common-controls manifest (without it Windows draws the
# controls in their oldest look), and the version information.
#
#   include(${PROJECT_SOURCE_DIR}/packaging/windows/HvxWindowsResources.cmake)
#   hvx_windows_program_resources(<target> <icon source: .svg or .xpm> "<description>")
#
# The icon is rendered at build time (rsvg-convert for SVG, ImageMagick for
# the .ico), like the rest of the artwork. Include only when WIN32.
enable_language(RC)
find_program(HVX_IMAGEMAGICK_CONVERT convert REQUIRED)
find_program(HVX_RSVG_CONVERT rsvg-convert REQUIRED)

function(hvx_windows_program_resources target icon_source description)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(ico ${dir}/${target}.ico)
  set(sizes 16 24 32 48 256)
  if(icon_source MATCHES "\\.svg$")
    set(pngs)
    set(commands)
    foreach(size ${sizes})
      list(APPEND pngs ${dir}/icon-${size}.png)
      list(APPEND commands COMMAND ${HVX_RSVG_CONVERT} -w ${size} -h ${size} -o ${dir}/icon-${size}.png ${icon_source})
    endforeach()
    add_custom_command(OUTPUT ${ico}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      ${commands}
      COMMAND ${HVX_IMAGEMAGICK_CONVERT} ${pngs} ${ico}
      DEPENDS ${icon_source}
      COMMENT "Rendering the icon of ${target}"
      VERBATIM)
  else()
    # A small bitmap drawing: scaled by whole steps, never smoothed.
    add_custom_command(OUTPUT ${ico}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${HVX_IMAGEMAGICK_CONVERT} ${icon_source} -define icon:auto-resize=48,32,16 ${ico}
      DEPENDS ${icon_source}
      COMMENT "Converting the icon of ${target}"
      VERBATIM)
  endif()

  string(REPLACE "." "," version_commas "${PROJECT_VERSION}.0")
  set(rc ${dir}/${target}.rc)
  file(WRITE ${rc}.in [=[
// Generated from packaging/windows/HvxWindowsResources.cmake.
#include <winver.h>
// Common controls 6, no DPI awareness: the windows are laid out in pixels.
#define wxUSE_RC_MANIFEST 1
#define wxUSE_DPI_AWARE_MANIFEST 0
#include "wx/msw/wx.rc"

// Sorts before wx's own icons, so it is the program file's icon.
IDR_MAINFRAME ICON "@ico@"

VS_VERSION_INFO VERSIONINFO
FILEVERSION @version_commas@
PRODUCTVERSION @version_commas@
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "Halvex"
      VALUE "FileDescription", "@description@"
      VALUE "FileVersion", "@PROJECT_VERSION@"
      VALUE "InternalName", "@target@"
      VALUE "LegalCopyright", "Copyright (C) 2026 Halvex. All rights reserved."
      VALUE "OriginalFilename", "@target@.exe"
      VALUE "ProductName", "HVX Cam"
      VALUE "ProductVersion", "@PROJECT_VERSION@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]=])
  configure_file(${rc}.in ${rc} @ONLY)
  # windres reads the icon when it compiles the script.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ico})
  target_sources(${target} PRIVATE ${rc})
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
