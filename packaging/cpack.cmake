# The Debian package, made by `cpack -G DEB` in the build folder: the
# program, its private files under /usr/lib/hopskein, and the desktop files.
# Library dependencies come from dpkg-shlibdeps; the postinst gives the echo
# helper its capability (debian/postinst).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hopskein)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Hopskein developers")
set(CPACK_PACKAGE_CONTACT "The Hopskein developers <hopskein@hopskein.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphical route tracer")
set(CPACK_PACKAGE_DESCRIPTION
    "Hopskein traces the route to a host with ICMP echo requests of rising\n"
    "time-to-live and merges every hop that answers into one tree of all the\n"
    "routes traced since its window opened, with a log of every probe. It\n"
    "never needs to run as root: its small echo helper holds the one\n"
    "capability needed to send the probes.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://hopskein.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# setcap for the postinst; the dialog face the windows are laid out for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
