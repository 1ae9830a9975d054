# What `cmake --install` and the Debian package install: the program, its
# manual, and under the documentation directory the README, the changelog
# and the copyright file.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS velkedit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (--strip, and the package) also drops the compiler's
# .comment section, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/velkedit\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# Documentation is installed compressed, without a time stamp in the gzip
# header, so that the same sources give the same package.
set(VELK_GZIPPED)
function(VelkGzip source name)
  set(output ${CMAKE_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9n -c ${source} > ${output}
    DEPENDS ${source})
  set(VELK_GZIPPED ${VELK_GZIPPED} ${output} PARENT_SCOPE)
endfunction()
VelkGzip(${CMAKE_SOURCE_DIR}/doc/velkedit.1 velkedit.1)
VelkGzip(${CMAKE_SOURCE_DIR}/README.md README.md)
VelkGzip(${CMAKE_SOURCE_DIR}/packaging/changelog changelog)
add_custom_target(documentation ALL DEPENDS ${VELK_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/velkedit.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/README.md.gz ${CMAKE_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The copyright file in Debian's machine-readable form, made from LICENSE so
# that the licence is written down once.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE VELK_LICENSE)
if(NOT VELK_LICENSE MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no copyright line followed by the licence text")
endif()
set(VELK_COPYRIGHT ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" VELK_LICENSE_TEXT)
# Continuation lines start with a space; an empty line is written " .".
string(REPLACE "\n\n" "\n.\n" VELK_LICENSE_TEXT "${VELK_LICENSE_TEXT}")
string(REPLACE "\n" "\n " VELK_LICENSE_TEXT " ${VELK_LICENSE_TEXT}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Whoever builds and hands out the package is its maintainer; the default
# address says plainly that there is no mailbox behind it.
set(VELK_PACKAGE_MAINTAINER "velkedit developers <velkedit@maintainer.invalid>"
  CACHE STRING "Maintainer field of the Debian package")
set(VELK_PACKAGE_HOMEPAGE "" CACHE STRING "Homepage field of the Debian package (none when empty)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkedit)
set(CPACK_PACKAGE_CONTACT "${VELK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sysop's editor and configuration utility for the VELK door game")
set(CPACK_PACKAGE_DESCRIPTION [[
velkedit is run by the BBS system operator in the directory of the text
game VELK to edit the game's data files: the player roster, the monster
names, the fights per day, the locked baud rate and the FOSSIL switch. It
also resets the game, writes the batch file with which the BBS starts the
game, and starts the game as a chosen player through a drop file.

It works on an 80x25 colour text screen in any terminal with a terminfo
description, and rewrites every file byte for byte in the game's format.]])
if(VELK_PACKAGE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELK_PACKAGE_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps finds the runtime libraries the binary links (tinfo among
# them); the check below stops cpack when it cannot run.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/cpack_checks.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
