# Sanitizer builds: HVX_SANITIZE names the sanitizers every target of the kit
# is built with, as -fsanitize takes them ("address,undefined" or "thread").
# tools/test.sh --sanitize and --tsan use their own build folders for this.
set(HVX_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined or thread")

# Seconds a test program may run: a ceiling for a test that hangs, far above
# what a test takes on a loaded two-core machine (a window test of the setup
# tool took 120 s there under AddressSanitizer beside a build). ThreadSanitizer
# runs the device layer's interruption sweep five to ten times slower still.
set(HVX_TEST_TIMEOUT 300)
if(HVX_SANITIZE MATCHES "thread")
  set(HVX_TEST_TIMEOUT 600)
endif()

if(HVX_SANITIZE)
  # Any report stops the program, so a finding fails its test instead of
  # scrolling past in the log.
  add_compile_options(-fsanitize=${HVX_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${HVX_SANITIZE})
  # Line tables are all a report needs, and -O1 keeps the sanitized suite
  # quick to build (it is built on every CI run) while still fast to run.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-O1 -gline-tables-only)
  else()
    add_compile_options(-O1 -g1)
  endif()
endif()
