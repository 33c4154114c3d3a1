# CI (tools/test.sh) turns warnings into errors; local builds keep going.
option(HVX_WERROR "Treat compiler warnings as errors" OFF)
if(HVX_WERROR)
  add_compile_options(-Werror)
endif()

# Every program answers --version with the kit's version, and one test
# drives them all through the command-line conventions they share; run once
# every folder has made its targets.
function(hvx_program_conventions)
  set(programs)
  foreach(t hvx_setup_cli HVXCamSetupTool Setup KvUpdaterApp kvdevice hvxsim)
    if(TARGET ${t})
      target_compile_definitions(${t} PRIVATE HVX_KIT_VERSION="${PROJECT_VERSION}")
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        list(APPEND programs $<TARGET_FILE:${t}>)
      endif()
    endif()
  endforeach()
  if(TARGET hvxcam)
    list(APPEND programs $<TARGET_FILE:hvxcam>)
  endif()
  # A cross build's programs run through its emulator (wine64 for Windows).
  if(HVX_BUILD_TESTS)
    set(runner)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
      set(runner --runner ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()
    add_test(NAME program_conventions
      COMMAND sh ${PROJECT_SOURCE_DIR}/tools/tests/program_conventions_test.sh ${runner} ${programs})
    set_tests_properties(program_conventions PROPERTIES TIMEOUT 300)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL hvx_program_conventions)

# Common warnings for every target of the kit.
function(hvx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# A GoogleTest executable (GUI tests get a live wx application and
# test_support/wx_test_support.h) registered with CTest. GUI tests are labelled so the
# test runner can give them a display.
function(hvx_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE ${T_LIBS} hvx_wx_gtest_main Threads::Threads)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  endif()
  hvx_warnings(${name})
  # test_support/source_tree.h finds fixtures from it.
  target_compile_definitions(${name} PRIVATE HVX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  if(T_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui TIMEOUT ${HVX_TEST_TIMEOUT} RUN_SERIAL TRUE)
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${HVX_TEST_TIMEOUT})
  endif()
endfunction()

# Every target under `dir`, recursively.
function(hvx_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    hvx_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The precompiled <wx/wx.h> reaches every wx target through hvx_wx_pch; on a
# target of one or two sources compiling it costs more than it saves.
function(hvx_skip_pch_on_small_targets)
  hvx_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "STATIC_LIBRARY")
      get_target_property(sources ${t} SOURCES)
      list(FILTER sources INCLUDE REGEX "\\.cpp$")
      list(LENGTH sources count)
      if(count LESS_EQUAL 2)
        set_target_properties(${t} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
      endif()
    endif()
  endforeach()
endfunction()

# A library of every .cpp matching `pattern`; an interface library while the
# folder has no sources yet, so areas can grow file by file.
function(hvx_area_library name pattern)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${pattern})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_LIBS})
    hvx_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_LIBS})
  endif()
endfunction()

# One test executable per *_test.cpp matching `pattern`, named <prefix>_<file stem>,
# so one half-finished test file cannot stop the others from building.
function(hvx_add_tests_per_file prefix pattern)
  cmake_parse_arguments(T "GUI" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${pattern})
  foreach(test ${tests})
    get_filename_component(stem ${test} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    if(T_GUI)
      hvx_add_test(${prefix}_${stem} GUI SOURCES ${test} LIBS ${T_LIBS})
    else()
      hvx_add_test(${prefix}_${stem} SOURCES ${test} LIBS ${T_LIBS})
    endif()
  endforeach()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/HvxSanitize.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/HvxHardening.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/HvxFuzz.cmake)
