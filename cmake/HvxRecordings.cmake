# The suite's recordings of device roads (tools/tests/recordings), replayed
# against the programs; added once every folder has made its targets. A
# cross build's programs and hvxsim run through its emulator (wine64).
function(hvx_recording_replays)
  if(NOT HVX_BUILD_TESTS OR NOT TARGET hvxsim OR NOT TARGET hvxcam OR NOT TARGET kvdevice)
    return()
  endif()
  set(runner)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(runner --runner ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  add_test(NAME recording_replays
    COMMAND bash ${PROJECT_SOURCE_DIR}/tools/tests/replay_recordings_test.sh ${runner}
            $<TARGET_FILE:hvxsim> $<TARGET_FILE:hvxcam> $<TARGET_FILE:kvdevice>)
  set_tests_properties(recording_replays PROPERTIES TIMEOUT 300)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL hvx_recording_replays)
