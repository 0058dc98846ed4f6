# Checks KorlFix.exe as a file: it imports system DLLs only (the runtimes are linked in), and
# it carries its icon, manifest and version information, both with the project's version.
# Usage: cmake -DOBJDUMP=... -DWINDRES=... -DPROGRAM=... -DVERSION=... -P check_program_file.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE Headers RESULT_VARIABLE Failed)
if(Failed)
  message(FATAL_ERROR "objdump cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" Imports "${Headers}")
if(NOT Imports)
  message(FATAL_ERROR "No imports found in ${PROGRAM}")
endif()
set(SystemDlls KERNEL32.DLL USER32.DLL GDI32.DLL COMCTL32.DLL MSVCRT.DLL)
foreach(Import IN LISTS Imports)
  string(REPLACE "DLL Name: " "" Dll "${Import}")
  string(STRIP "${Dll}" Dll)
  string(TOUPPER "${Dll}" Dll)
  if(NOT Dll IN_LIST SystemDlls)
    message(FATAL_ERROR "${PROGRAM} imports ${Dll}, which Windows does not provide")
  endif()
  message(STATUS "imports ${Dll}")
endforeach()

execute_process(COMMAND ${WINDRES} -i ${PROGRAM} -O rc OUTPUT_VARIABLE Resources
                RESULT_VARIABLE Failed)
if(Failed)
  message(FATAL_ERROR "windres cannot read the resources of ${PROGRAM}")
endif()
foreach(Expected
        "1 14 /* RT_GROUP_ICON */"
        "1 24 /* RT_MANIFEST */"
        "name=\"\"KorlFix\"\" version=\"\"${VERSION}.0\"\""
        "name=\"\"Microsoft.Windows.Common-Controls\"\" version=\"\"6.0.0.0\"\""
        ">true/pm</dpiAware>"
        ">PerMonitorV2, PerMonitor</dpiAwareness>"
        "requestedExecutionLevel level=\"\"asInvoker\"\""
        "1 VERSIONINFO"
        "VALUE \"OriginalFilename\", \"KorlFix.exe\""
        "VALUE \"ProductName\", \"KORL Fix\""
        "VALUE \"CompanyName\", \"The KORL Fix developers\""
        "VALUE \"LegalCopyright\", \"Copyright (c) 2026 The KORL Fix developers. MIT License.\""
        "VALUE \"FileVersion\", \"${VERSION}\"")
  string(FIND "${Resources}" "${Expected}" At)
  if(At EQUAL -1)
    message(FATAL_ERROR "The resources of ${PROGRAM} lack: ${Expected}")
  endif()
endforeach()
