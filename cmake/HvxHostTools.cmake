# The updater's resource generator runs during the build, so a cross build
# compiles a second copy for the build machine (cmake/host_tools) instead of
# starting the Windows one under an emulator for every resource file.
# Sets HVX_HOST_RCGEN (the program) and the target hvx_host_tools.
include(ExternalProject)
set(hvx_host_dir ${PROJECT_BINARY_DIR}/host-tools)
set(HVX_HOST_RCGEN ${hvx_host_dir}/kv_rcgen)
ExternalProject_Add(hvx_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/host_tools
  BINARY_DIR ${hvx_host_dir}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS -DHVX_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  # The sub-build decides itself whether the generator's source changed.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${HVX_HOST_RCGEN})
