# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack --config build/CPackConfig.cmake -B build/package`
# (or `cmake --build build --target package`) writes velmoria_<version>_<arch>.deb.
# Its library dependencies are computed from the installed programs (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmoria)
set(CPACK_PACKAGE_VENDOR "Quorvane Inc.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live internet radio and TV player")
# Lines of the long description stay within 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
  "Velmoria plays live internet radio and television streams picked from a\nchannel list, or any stream address. It ships dorvik, a small program that\ncloses the windows named in a list file.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELMORIA_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELMORIA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no library links and dpkg-shlibdeps therefore cannot see: the web engine's
# helper process, the list server's SQLite driver (both loaded at run time), and the
# country names and flag pictures the channel list's flags come from. Opening web pages
# and the desktop's caches are helps, not needs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, libqt6sql6-sqlite, iso-codes, iso-flags-png-320x240, libtag1v5")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
