# The release: its version and its date, written here and nowhere else. Everything that names
# them is made from these at build time: the program's version resource and manifest, the
# manual page, the metainfo, the zip's name and the dates of its entries. debian/changelog
# carries an entry of its own for each release, whose upstream version a test holds to this.
set(KORLFIX_VERSION 1.0.0)
set(KORLFIX_RELEASE_DATE 2026-12-20)

# The zip's entries are dated at noon of that day. A zip's times carry no time zone: whoever
# unpacks it sees that day and hour as they stand.
set(KORLFIX_RELEASE_TIME "${KORLFIX_RELEASE_DATE} 12:00:00")

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # cmake -P cmake/version.cmake: the version alone, for the scripts that name release files.
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${KORLFIX_VERSION})
endif()
