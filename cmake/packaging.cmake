# What the release packages carry beside the program. On Linux, the install tree that the
# Debian package (debian/, built with dh) is made of: the players' README, the manual page,
# the icons, the slot file's type and the entry that opens it. For Windows, the zip, made with
# every build: KorlFix.exe with a README.txt for players and LICENSE.txt, both with Windows
# line ends as Notepad users expect. It is the same bytes on every build of the same commit
# (cmake/release_zip.py), which CPack's zip is not: its entries carry the build's time, the
# builder's user and the permissions of their files. The texts' lists of the buttons are made
# of the table of repairs (cmake/player_texts.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/player_texts.cmake)
if(WIN32)
  set(ZipEntries KorlFix.exe=$<TARGET_FILE:KorlFix>)
  set(ZipTexts)
  foreach(Text IN ITEMS "docs/README.windows.txt.in;README.txt" "LICENSE;LICENSE.txt")
    list(GET Text 0 Source)
    list(GET Text 1 Name)
    # Twice: configure_file ends with CRLF only the lines of its input, not those that a value
    # brings in (the lists of buttons); the second finds nothing left to replace.
    configure_file(${PROJECT_SOURCE_DIR}/${Source} ${PROJECT_BINARY_DIR}/zip/lf/${Name} @ONLY)
    configure_file(${PROJECT_BINARY_DIR}/zip/lf/${Name} ${PROJECT_BINARY_DIR}/zip/${Name}
                   @ONLY NEWLINE_STYLE CRLF)
    list(APPEND ZipEntries ${Name}=${PROJECT_BINARY_DIR}/zip/${Name})
    list(APPEND ZipTexts ${PROJECT_BINARY_DIR}/zip/${Name})
  endforeach()

  # Its name, windows_zip in cmake/release-names.txt, with the version at its *.
  set(Names ${PROJECT_SOURCE_DIR}/cmake/release-names.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${Names})
  file(STRINGS ${Names} ZipName REGEX "^windows_zip='[^']*'$")
  string(REGEX REPLACE "^windows_zip='([^']*)'$" "\\1" ZipName "${ZipName}")
  string(REPLACE "*" "${PROJECT_VERSION}" ZipName "${ZipName}")
  if(ZipName STREQUAL "")
    message(FATAL_ERROR "${Names} names no windows_zip")
  endif()

  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(KORLFIX_ZIP ${PROJECT_BINARY_DIR}/${ZipName})
  add_custom_command(
    OUTPUT ${KORLFIX_ZIP}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/release_zip.py ${KORLFIX_ZIP}
            ${KORLFIX_RELEASE_TIME} ${ZipEntries}
    DEPENDS KorlFix ${ZipTexts} ${PROJECT_SOURCE_DIR}/cmake/release_zip.py
    COMMENT "The zip for Windows players: ${ZipName}"
    VERBATIM)
  add_custom_target(zip ALL DEPENDS ${KORLFIX_ZIP})
  return()
endif()

include(GNUInstallDirs)
configure_file(${PROJECT_SOURCE_DIR}/docs/README.players.md.in
               ${PROJECT_BINARY_DIR}/docs/README.players.md @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/docs/README.players.md RENAME README.md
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
