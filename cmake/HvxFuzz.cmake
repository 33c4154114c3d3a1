# Fuzz targets. Each area keeps its targets in a fuzz/ folder beside its
# tests/: <name>_fuzz.cpp defines LLVMFuzzerTestOneInput, seeds/<name>/ holds
# starting inputs taken from the tests' fixtures and regressions/<name>/ every
# input that ever failed.
#
# With HVX_FUZZ=ON (clang only) the targets are libFuzzer programs
# (tools/fuzz.sh runs them); with any compiler they are plain programs that
# replay the stored inputs. Either way CTest replays seeds and regressions, so
# an old failure that comes back fails the normal test run.
option(HVX_FUZZ "Build the fuzz targets as libFuzzer programs (needs clang)" OFF)

if(HVX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "HVX_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Coverage feedback from every library the targets reach.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Builds every fuzz target (tools/test.sh builds this one in its sanitizer folder).
add_custom_target(hvx_fuzz_targets)

# hvx_add_fuzzer(<name> SOURCES <files> LIBS <libraries>): the program
# fuzz_<name> and its replay test. Skipped when a library is not part of this
# build (an area left out of HVX_PROGRAM_AREAS).
function(hvx_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  foreach(lib ${F_LIBS})
    if(NOT TARGET ${lib})
      return()
    endif()
  endforeach()
  set(target fuzz_${name})
  set(inputs ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${name} ${CMAKE_CURRENT_SOURCE_DIR}/regressions/${name})
  if(HVX_FUZZ)
    add_executable(${target} ${F_SOURCES})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    # -runs=0 runs every stored input once and stops.
    set(command ${target} -runs=0 ${inputs})
  else()
    add_executable(${target} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    set(command ${target} ${inputs})
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  hvx_warnings(${target})
  add_dependencies(hvx_fuzz_targets ${target})
  if(HVX_BUILD_TESTS)
    add_test(NAME ${target} COMMAND ${command})
    set_tests_properties(${target} PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()

# Adds every <area>/fuzz/ folder (up to three levels deep); called once every
# area's libraries exist.
function(hvx_add_fuzz_folders)
  if(NOT HVX_BUILD_TESTS AND NOT HVX_FUZZ)
    return()
  endif()
  file(GLOB lists CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/*/fuzz/CMakeLists.txt
    ${PROJECT_SOURCE_DIR}/*/*/fuzz/CMakeLists.txt
    ${PROJECT_SOURCE_DIR}/*/*/*/fuzz/CMakeLists.txt)
  foreach(list ${lists})
    get_filename_component(dir ${list} DIRECTORY)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    # Build folders inside the source tree hold no fuzz/ folders of their own.
    if(NOT rel MATCHES "^(build[^/]*|out)/")
      add_subdirectory(${dir} ${PROJECT_BINARY_DIR}/${rel})
    endif()
  endforeach()
endfunction()
