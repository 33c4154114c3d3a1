# Install rules: `cmake --install` puts the programs and everything a Linux
# desktop expects of them (catalogs, icons, desktop entries, AppStream
# metainfo, man pages, bash completions, the udev rule) in the GNU places
# under the prefix. Four components, which are also the Debian packages
# (cmake/HvxPackage.cmake): setup, updater, sim, udev.
include(GNUInstallDirs)

set(HVX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(HVX_GENERATED_DIR ${PROJECT_BINARY_DIR}/packaging)
set(HVX_SETUP_ID com.halvex.HVXCamSetupTool)
set(HVX_UPDATER_ID com.halvex.KvUpdaterApp)
# Debian package of each component; its documentation folder carries the name.
set(HVX_PACKAGE_setup hvx-cam-setup-tool)
set(HVX_PACKAGE_updater kv-updater)
set(HVX_PACKAGE_sim hvxsim)
set(HVX_PACKAGE_udev hvx-cam-udev)
# udev reads <prefix>/lib/udev/rules.d for /usr and /usr/local (not the multiarch libdir).
set(HVX_UDEV_RULES_DIR lib/udev/rules.d CACHE STRING "Where the udev rule goes, relative to the prefix")

# Programs (those of the areas this tree builds).
foreach(entry HVXCamSetupTool:setup hvxcam:setup Setup:setup KvUpdaterApp:updater kvdevice:updater hvxsim:sim)
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 program)
  list(GET entry 1 component)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  endif()
endforeach()

# Catalogs: the setup tool finds them relative to its own file (after ./lang),
# so an installed tool shows its language from any working folder.
set(HVX_CATALOG_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/hvx-cam/lang)
file(RELATIVE_PATH HVX_CATALOGS_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${HVX_CATALOG_INSTALL_DIR})
set_source_files_properties(
  ${PROJECT_SOURCE_DIR}/setup_tool/app/catalog_folders.cpp
  ${PROJECT_SOURCE_DIR}/setup_tool/app/tests/catalog_folders_test.cpp
  DIRECTORY ${PROJECT_SOURCE_DIR}/setup_tool/app
  PROPERTIES COMPILE_DEFINITIONS HVX_INSTALLED_CATALOGS="${HVX_CATALOGS_FROM_BIN}" SKIP_PRECOMPILE_HEADERS ON)
install(DIRECTORY ${PROJECT_BINARY_DIR}/setup_tool/lang/ DESTINATION ${HVX_CATALOG_INSTALL_DIR} COMPONENT setup
        FILES_MATCHING PATTERN "*.mo")

# Icons: hicolor sizes rendered from the SVG drawings with the artwork's renderer.
set(HVX_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_outputs)
foreach(id ${HVX_SETUP_ID} ${HVX_UPDATER_ID})
  if(id STREQUAL HVX_SETUP_ID)
    set(component setup)
  else()
    set(component updater)
  endif()
  set(svg ${HVX_PACKAGING_DIR}/icons/${id}.svg)
  foreach(size ${HVX_ICON_SIZES})
    set(png ${HVX_GENERATED_DIR}/icons/${size}/${id}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${HVX_GENERATED_DIR}/icons/${size}
      COMMAND ${HVX_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${svg}
      DEPENDS ${svg} COMMENT "Rendering the ${size} px icon ${id}" VERBATIM)
    list(APPEND icon_outputs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT ${component})
  endforeach()
  install(FILES ${svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT ${component})
  install(FILES ${HVX_PACKAGING_DIR}/desktop/${id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT ${component})
  configure_file(${HVX_PACKAGING_DIR}/desktop/${id}.metainfo.xml ${HVX_GENERATED_DIR}/${id}.metainfo.xml @ONLY)
  install(FILES ${HVX_GENERATED_DIR}/${id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          COMPONENT ${component})
endforeach()

# Man pages: scdoc sources, turned into roff and compressed as Debian wants them.
find_program(HVX_SCDOC scdoc)
find_program(HVX_GZIP gzip REQUIRED)
set(man_outputs)
if(HVX_SCDOC)
  foreach(page HVXCamSetupTool hvxcam Setup KvUpdaterApp kvdevice hvxsim)
    if(page MATCHES "^(HVXCamSetupTool|hvxcam|Setup)$")
      set(component setup)
    elseif(page MATCHES "^(KvUpdaterApp|kvdevice)$")
      set(component updater)
    else()
      set(component sim)
    endif()
    set(source ${HVX_PACKAGING_DIR}/man/${page}.1.scd)
    set(gz ${HVX_GENERATED_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${HVX_GENERATED_DIR}/man
      COMMAND sh -c "\"$0\" < \"$1\" | \"$2\" -9n > \"$3\"" ${HVX_SCDOC} ${source} ${HVX_GZIP} ${gz}
      DEPENDS ${source} COMMENT "Man page ${page}(1)" VERBATIM)
    list(APPEND man_outputs ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endforeach()
else()
  message(WARNING "scdoc not found: no man pages are built or installed (tools/install-deps.sh installs it)")
endif()

# Per-package documents Debian requires (copyright, changelog).
configure_file(${HVX_PACKAGING_DIR}/debian/changelog.in ${HVX_GENERATED_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${HVX_GENERATED_DIR}/changelog.gz
  COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${HVX_GZIP} ${HVX_GENERATED_DIR}/changelog ${HVX_GENERATED_DIR}/changelog.gz
  DEPENDS ${HVX_GENERATED_DIR}/changelog COMMENT "Package changelog" VERBATIM)
foreach(component setup updater sim udev)
  install(FILES ${HVX_PACKAGING_DIR}/debian/copyright ${HVX_GENERATED_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${HVX_PACKAGE_${component}} COMPONENT ${component})
endforeach()

add_custom_target(hvx_install_data ALL DEPENDS ${icon_outputs} ${man_outputs} ${HVX_GENERATED_DIR}/changelog.gz)

# Bash completions for the three command-line tools.
install(FILES ${HVX_PACKAGING_DIR}/completions/hvxcam DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        COMPONENT setup)
install(FILES ${HVX_PACKAGING_DIR}/completions/kvdevice DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        COMPONENT updater)
install(FILES ${HVX_PACKAGING_DIR}/completions/hvxsim DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        COMPONENT sim)

install(FILES ${HVX_PACKAGING_DIR}/udev/70-hvx-devices.rules DESTINATION ${HVX_UDEV_RULES_DIR} COMPONENT udev)

# The polkit action of `pkexec KvUpdaterApp`, for a user the udev rule does
# not give the player to; it names the installed program.
set(HVX_UPDATER_PATH ${CMAKE_INSTALL_FULL_BINDIR}/KvUpdaterApp)
configure_file(${HVX_PACKAGING_DIR}/polkit/com.halvex.KvUpdaterApp.policy.in
               ${HVX_GENERATED_DIR}/com.halvex.KvUpdaterApp.policy @ONLY)
install(FILES ${HVX_GENERATED_DIR}/com.halvex.KvUpdaterApp.policy DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions
        COMPONENT updater)

if(HVX_BUILD_TESTS)
  add_test(NAME install_udev_rule
           COMMAND ${HVX_PACKAGING_DIR}/tests/udev_rule_test.sh ${HVX_PACKAGING_DIR}/udev/70-hvx-devices.rules)
  add_test(NAME install_desktop_files
           COMMAND ${HVX_PACKAGING_DIR}/tests/desktop_files_test.sh ${HVX_PACKAGING_DIR} ${HVX_GENERATED_DIR}
                   ${PROJECT_SOURCE_DIR}/docs/screenshots)
  # The completions and man pages are held to the programs' own --help.
  set(cli_programs $<TARGET_FILE:hvxcam> $<TARGET_FILE:kvdevice> $<TARGET_FILE:hvxsim>)
  add_test(NAME install_completions
           COMMAND ${HVX_PACKAGING_DIR}/tests/completions_test.sh ${HVX_PACKAGING_DIR}/completions ${cli_programs})
  add_test(NAME install_polkit_policy
           COMMAND python3 ${HVX_PACKAGING_DIR}/tests/polkit_policy_test.py
                   ${HVX_GENERATED_DIR}/com.halvex.KvUpdaterApp.policy ${HVX_UPDATER_PATH})
  add_test(NAME install_man_pages
           COMMAND python3 ${HVX_PACKAGING_DIR}/tests/man_pages_test.py ${HVX_PACKAGING_DIR}/man ${cli_programs})
  # Installs the whole tree into a scratch prefix and runs the programs from there.
  add_test(NAME install_tree COMMAND ${HVX_PACKAGING_DIR}/tests/install_tree_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(install_tree PROPERTIES LABELS gui TIMEOUT 300 RUN_SERIAL TRUE)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/HvxPackage.cmake)
