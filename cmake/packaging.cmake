# What the release packages carry beside the program. On Linux, the install tree that the
# Debian package (debian/, built with dh) is made of: the players' README, the manual page,
# the icons, the slot file's type and the entry that opens it. For Windows, the zip (CPack):
# KorlFix.exe with a README.txt for players and LICENSE.txt, both with Windows line ends as
# Notepad users expect.
if(WIN32)
  foreach(Text IN ITEMS "docs/README.windows.txt.in;README.txt" "LICENSE;LICENSE.txt")
    list(GET Text 0 Source)
    list(GET Text 1 Name)
    configure_file(${PROJECT_SOURCE_DIR}/${Source} ${PROJECT_BINARY_DIR}/zip/${Name} @ONLY
                   NEWLINE_STYLE CRLF)
    install(FILES ${PROJECT_BINARY_DIR}/zip/${Name} DESTINATION .)
  endforeach()

  set(CPACK_PACKAGE_NAME "korlfix")
  set(CPACK_PACKAGE_VENDOR "The KORL Fix developers")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Repairs stuck KORL saved games")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "KorlFix-${PROJECT_VERSION}-windows")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/README.players.md RENAME README.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/korlfix)
configure_file(${PROJECT_SOURCE_DIR}/docs/korlfix.1.in ${PROJECT_BINARY_DIR}/docs/korlfix.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/docs/korlfix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The icons: the PNGs the Qt window is built with, and the drawing itself.
install(DIRECTORY ${PROJECT_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/platform/icons/korlfix.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# A slot file as a type of its own, and the entry that opens one: it starts korlfix in the
# file's folder through a wrapper, since the program takes no arguments.
install(FILES ${PROJECT_SOURCE_DIR}/desktop/korlfix.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
configure_file(${PROJECT_SOURCE_DIR}/desktop/io.github.korlfix.korlfix.desktop.in
               ${PROJECT_BINARY_DIR}/desktop/io.github.korlfix.korlfix.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/desktop/korlfix-open.in
               ${PROJECT_BINARY_DIR}/desktop/korlfix-open @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/desktop/io.github.korlfix.korlfix.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/desktop/io.github.korlfix.korlfix.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/desktop/io.github.korlfix.korlfix.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/desktop/io.github.korlfix.korlfix.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(PROGRAMS ${PROJECT_BINARY_DIR}/desktop/korlfix-open
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/korlfix)
