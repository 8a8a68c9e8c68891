# Desktop integration and the Debian package. The application identifier names the desktop file, the
# metainfo file and the icon, and the program sets it as its program name and window class, so the dock
# matches the running window to its launcher.
include(GNUInstallDirs)

set(CORVANTA_APP_ID io.corvanta.client)
set(CORVANTA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${CORVANTA_PACKAGING_DIR}/${CORVANTA_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CORVANTA_PACKAGING_DIR}/${CORVANTA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/hicolor/${size}x${size}/${CORVANTA_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/icons/hicolor/scalable/${CORVANTA_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CORVANTA_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page and the changelog go in compressed, as Debian keeps them; -n leaves the name and time
# out, so the same text gives the same bytes.
find_program(CORVANTA_GZIP gzip REQUIRED)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
set(CORVANTA_MANPAGE_GZ ${PROJECT_BINARY_DIR}/packaging/corvanta.1.gz)
set(CORVANTA_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
foreach(pair "corvanta.1|${CORVANTA_MANPAGE_GZ}" "changelog|${CORVANTA_CHANGELOG_GZ}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 _corvanta_source)
  list(GET pair 1 _corvanta_output)
  add_custom_command(
    OUTPUT ${_corvanta_output}
    COMMAND ${CORVANTA_GZIP} -9 -n -c ${CORVANTA_PACKAGING_DIR}/${_corvanta_source} > ${_corvanta_output}
    DEPENDS ${CORVANTA_PACKAGING_DIR}/${_corvanta_source}
    VERBATIM)
endforeach()
unset(_corvanta_source)
unset(_corvanta_output)
add_custom_target(corvanta_packaging_docs ALL DEPENDS ${CORVANTA_MANPAGE_GZ} ${CORVANTA_CHANGELOG_GZ})
install(FILES ${CORVANTA_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CORVANTA_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The .deb. Its dependencies come from the binary (dpkg-shlibdeps), so they follow whatever the build
# linked. The icon cache and the desktop database are refreshed by the triggers of the packages that own
# them; the package needs no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvanta)
set(CPACK_PACKAGE_VENDOR brenwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for the Corvanta AI chat service")
set(CPACK_PACKAGE_HOMEPAGE_URL https://chat.corvanta.app/)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CORVANTA_PACKAGE_MAINTAINER "brenwick <packages@corvanta.app>" CACHE STRING
  "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CORVANTA_PACKAGE_MAINTAINER})
# The extended description; CPack puts the summary before it and indents it as the control file wants.
set(CPACK_PACKAGE_DESCRIPTION "Corvanta shows the Corvanta AI chat service in a window of its own, with its
own icon, its own entry in the application menu and the dock, and a browser
profile of its own kept in the user's data folder.")
# Directories and files owned by root with the usual modes, whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
