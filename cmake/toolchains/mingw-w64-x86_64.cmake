# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix threads model,
# so std::thread and std::mutex work). Tests run under wine64 through CTest.
#   cmake -G Ninja -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HVX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HVX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HVX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${HVX_MINGW_TRIPLET}-windres)

# Headers and libraries come from the cross sysroot only; programs (msgfmt,
# the resource generator's host build) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${HVX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each .exe runs on its own: no libgcc, libstdc++ or winpthread DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest (and every add_test command naming a target) starts Windows programs
# through wine64; Debian keeps the 64-bit loader outside PATH.
find_program(HVX_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT HVX_WINE64)
  find_program(HVX_WINE64 NAMES wine64 wine)
endif()
if(HVX_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${HVX_WINE64})
endif()
