# The kit's mingw-w64 toolchain, with the wxWidgets for MSW that
# tools/windows/build-wx-msw.sh built outside the sysroot: its prefix joins the
# find roots, so FindwxWidgets finds wx-config's headers and libraries there.
#   cmake -S . -B build-win-gui -DCMAKE_TOOLCHAIN_FILE=tools/windows/mingw-w64-wx-msw.cmake \
#         -DHVX_GUI=ON -DwxWidgets_CONFIG_EXECUTABLE=<cache>/wx-.../bin/wx-config
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/toolchains/mingw-w64-x86_64.cmake)

if(wxWidgets_CONFIG_EXECUTABLE)
  get_filename_component(_hvx_wx_prefix ${wxWidgets_CONFIG_EXECUTABLE} REALPATH)
  # <prefix>/lib/wx/config/<name> (what bin/wx-config links to) or <prefix>/bin/wx-config
  string(REGEX REPLACE "/(lib/wx/config|bin)/[^/]+$" "" _hvx_wx_prefix ${_hvx_wx_prefix})
  list(APPEND CMAKE_FIND_ROOT_PATH ${_hvx_wx_prefix})
endif()
