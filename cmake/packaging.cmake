# Release packages: a .deb of korlfix for Linux, a .zip of KorlFix.exe for Windows, each with
# the README.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${KORLFIX_DOC_DIR})

set(CPACK_PACKAGE_NAME "korlfix")
set(CPACK_PACKAGE_VENDOR "KORL Fix")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Repairs stuck KORL saved games")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "KorlFix-${PROJECT_VERSION}-windows")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR "DEB")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KORL Fix developers <korlfix@localhost>")
  set(CPACK_DEBIAN_PACKAGE_SECTION "games")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Repairs stuck KORL saved games\n Started in the folder of the game's save slots, it edits a few fixed values of\n the chosen slot file in place: three repairs, each one button.")
  # The Qt runtime packages and the C++ runtime, from the libraries korlfix links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
