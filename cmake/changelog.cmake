# The release's version and date, read from the newest entry of debian/changelog: the one
# place they are written, which Debian's own tools read as well. Everything else that names
# them (the program's version resource and manifest, the manual page, the metainfo, the zip's
# name and dates) is made from these at build time.
#   KORLFIX_VERSION       1.2.3
#   KORLFIX_RELEASE_DATE  2026-12-20
#   KORLFIX_RELEASE_TIME  2026-12-20 12:00:00, as the entry gives it (in its own time zone)
set(KorlfixChangelog ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KorlfixChangelog})

# The entry's first line and its sign-off line:
#   korlfix (1.2.3) unstable; urgency=medium
#    -- Name <address>  Sun, 20 Dec 2026 12:00:00 +0000
file(STRINGS ${KorlfixChangelog} KorlfixEntry REGEX "^korlfix \\(|^ -- " LIMIT_COUNT 2)
list(GET KorlfixEntry 0 KorlfixHeading)
if(NOT KorlfixHeading MATCHES "^korlfix \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
  message(FATAL_ERROR "debian/changelog: the newest entry's version is not MAJOR.MINOR.PATCH: "
                      "${KorlfixHeading}")
endif()
set(KORLFIX_VERSION ${CMAKE_MATCH_1})

list(GET KorlfixEntry 1 KorlfixSignOff)
if(NOT KorlfixSignOff MATCHES
   ">  [A-Z][a-z]+, ([0-9]+) ([A-Z][a-z]+) ([0-9]+) ([0-9]+:[0-9]+:[0-9]+) ")
  message(FATAL_ERROR "debian/changelog: the newest entry has no date as Debian writes it: "
                      "${KorlfixSignOff}")
endif()
set(KorlfixDay ${CMAKE_MATCH_1})
set(KorlfixMonthName ${CMAKE_MATCH_2})
set(KorlfixYear ${CMAKE_MATCH_3})
set(KorlfixClock ${CMAKE_MATCH_4})
set(KorlfixMonths Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND KorlfixMonths ${KorlfixMonthName} KorlfixMonth)
if(KorlfixMonth LESS 0)
  message(FATAL_ERROR "debian/changelog: no such month in the newest entry's date: ${KorlfixSignOff}")
endif()
# Two digits each: 100 added, then the leading 1 dropped.
math(EXPR KorlfixDay "${KorlfixDay} + 100")
math(EXPR KorlfixMonth "${KorlfixMonth} + 101")
string(SUBSTRING ${KorlfixDay} 1 2 KorlfixDay)
string(SUBSTRING ${KorlfixMonth} 1 2 KorlfixMonth)
set(KORLFIX_RELEASE_DATE ${KorlfixYear}-${KorlfixMonth}-${KorlfixDay})
set(KORLFIX_RELEASE_TIME "${KORLFIX_RELEASE_DATE} ${KorlfixClock}")
