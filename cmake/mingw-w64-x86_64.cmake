# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads compilers), run
# and tested under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORLFIX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORLFIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORLFIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KORLFIX_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORLFIX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained file per program: the C and C++ runtimes and winpthread linked in, so
# only system DLLs are imported.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Windows programs of this build, test discovery included, run under Wine in the prefix
# KORLFIX_WINE_PREFIX, this build's own unless told (the presets share build/wine-prefix
# among their builds): made on first use, quiet, and without the Mono and Gecko installers.
set(KORLFIX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH
    "The Wine prefix of the tests that run Windows programs, made on first use")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${KORLFIX_WINE_PREFIX}")
