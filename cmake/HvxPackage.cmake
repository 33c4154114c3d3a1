# Debian packages with CPack (`cpack -G DEB` in the build folder), one per
# install component: the setup tool with hvxcam and Setup, the updater with
# kvdevice, hvxsim, and the udev rule both programs' packages depend on (a
# file belongs to one package only). Library dependencies come from
# dpkg-shlibdeps; only the udev package has maintainer scripts (reloading the
# rules).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hvx-cam)
set(CPACK_PACKAGE_VENDOR Halvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Halvex <support@halvex.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL setup updater sim udev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.halvex.example/)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SOURCE hvx-cam)

set(CPACK_DEBIAN_SETUP_PACKAGE_NAME ${HVX_PACKAGE_setup})
set(CPACK_DEBIAN_UPDATER_PACKAGE_NAME ${HVX_PACKAGE_updater})
set(CPACK_DEBIAN_SIM_PACKAGE_NAME ${HVX_PACKAGE_sim})
set(CPACK_DEBIAN_UDEV_PACKAGE_NAME ${HVX_PACKAGE_udev})
set(CPACK_DEBIAN_UDEV_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_UDEV_PACKAGE_RECOMMENDS udev)
set(CPACK_DEBIAN_UDEV_PACKAGE_CONTROL_EXTRA ${HVX_PACKAGING_DIR}/debian/postinst ${HVX_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_UDEV_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Both windows show Chinese (the updater also Japanese and Korean), which a
# plain desktop's fonts draw as boxes; Noto Sans CJK covers all four scripts.
set(HVX_CJK_FONT_PACKAGE fonts-noto-cjk)
set(CPACK_DEBIAN_SETUP_PACKAGE_DEPENDS "${HVX_PACKAGE_udev} (= ${PROJECT_VERSION}), ${HVX_CJK_FONT_PACKAGE}")
set(CPACK_DEBIAN_UPDATER_PACKAGE_DEPENDS "${HVX_PACKAGE_udev} (= ${PROJECT_VERSION}), ${HVX_CJK_FONT_PACKAGE}")
set(CPACK_DEBIAN_SETUP_PACKAGE_SECTION video)
set(CPACK_DEBIAN_UPDATER_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_UDEV_PACKAGE_SECTION admin)

# The first line is the package's synopsis, the rest its long description.
set(CPACK_COMPONENT_SETUP_DESCRIPTION "set up HVX Cam video recorders
HVXCamSetupTool finds an HVX Cam recorder plugged in over USB, reads its
model, firmware, clock, settings and weekly recording schedule, and writes
changes back, in English, German, French and Chinese. hvxcam does the same
from the command line; Setup runs the tool's installer package in a chosen
language.")
set(CPACK_COMPONENT_UPDATER_DESCRIPTION "update the firmware of HVX players
KvUpdaterApp finds an HVX player over USB in whichever mode it runs, brings
it into a mode that takes firmware, writes the firmware into its media and
keeps its hidden data drives across an erase. kvdevice reaches the same
device layer from the command line for support and production.")
set(CPACK_COMPONENT_SIM_DESCRIPTION "virtual HVX recorders and players for tests and support
hvxsim manages a folder of virtual HVX recorders and players. With HVX_SIM
naming that folder, the HVX Cam programs see these devices instead of the
PC's, so they can be tried and tested without hardware.")
set(CPACK_COMPONENT_UDEV_DESCRIPTION "udev rule giving the logged-in user access to HVX devices
Tags HVX Cam recorders and HVX players (mass storage, SCSI generic, the boot
ROM's recovery and HID download devices, the MTP side) for the user logged
in at the seat, so the setup tool and the updater reach them without root.")

include(CPack)
