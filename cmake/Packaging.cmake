# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: what only the package installs (manual pages, the
# copyright file, the Debian changelog) and how CPack makes the .deb.
#   cpack -G DEB          in a build folder; ./scripts/package does it all.
#
# The package version is the newest entry of packaging/changelog, which must
# be of this project's version: a release adds its changelog entry.

set(TARVIK_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
file(STRINGS ${TARVIK_PACKAGING_DIR}/changelog TARVIK_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT TARVIK_CHANGELOG_TOP MATCHES "^tarvik \\(([^-)]+)-([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog does not start with a \"tarvik (VERSION-REVISION) ...\" line")
endif()
set(TARVIK_DEBIAN_UPSTREAM ${CMAKE_MATCH_1})
set(TARVIK_DEBIAN_REVISION ${CMAKE_MATCH_2})
if(NOT TARVIK_DEBIAN_UPSTREAM STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's newest entry is ${TARVIK_DEBIAN_UPSTREAM}, the project is "
                      "${PROJECT_VERSION}: add a changelog entry for the new version")
endif()

# Manual pages and the changelog are installed gzipped, without a time stamp
# in the gzip header (-n), so that a rebuild makes the same bytes.
find_program(TARVIK_GZIP gzip REQUIRED)
set(TARVIK_PACKAGE_FILES)
function(tarvik_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${TARVIK_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  set(TARVIK_PACKAGE_FILES ${TARVIK_PACKAGE_FILES} ${output} PARENT_SCOPE)
endfunction()

set(TARVIK_PAGES_DIR ${PROJECT_BINARY_DIR}/packaging)
foreach(page tarvik tarvik-cli kardo-sim)
  configure_file(${TARVIK_PACKAGING_DIR}/man/${page}.1.in ${TARVIK_PAGES_DIR}/${page}.1 @ONLY)
  tarvik_gzip(${TARVIK_PAGES_DIR}/${page}.1 ${TARVIK_PAGES_DIR}/${page}.1.gz)
  install(FILES ${TARVIK_PAGES_DIR}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
tarvik_gzip(${TARVIK_PACKAGING_DIR}/changelog ${TARVIK_PAGES_DIR}/changelog.Debian.gz)
add_custom_target(tarvik_package_files ALL DEPENDS ${TARVIK_PACKAGE_FILES})
install(FILES ${TARVIK_PAGES_DIR}/changelog.Debian.gz ${TARVIK_PACKAGING_DIR}/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VENDOR "The Tarvik developers")
set(CPACK_PACKAGE_CONTACT "Tarvik maintainers <maintainers@users.noreply.c-seed-993c11ad.example>")
set(CPACK_PACKAGE_VERSION ${TARVIK_DEBIAN_UPSTREAM})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check ADIF logs and upload QSL cards to the Kardo service")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tarvik opens an amateur radio log in ADIF (the Amateur Data Interchange\n"
  "Format) as a table, checks and repairs it, and uploads every contact as a\n"
  "QSL card to the Kardo card-exchange web service, one contact per request.\n"
  "It also sends single cards, verifies contacts, asks for QSL routes and\n"
  "checks a login, and shows everything the service says in two logs.\n"
  "\n"
  "The package also holds tarvik-cli, the same log table on the command\n"
  "line, and kardo-sim, a local Kardo service for trying the program\n"
  "without an account.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TARVIK_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarvik.example/")
# Depends: the shared libraries the binaries link (dpkg-shlibdeps), and the
# SVG image plugin, which Qt loads at run time for the program's icons.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
