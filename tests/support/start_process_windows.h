// Starting a program from a test. Under Wine a start now and then fails on a busy machine
// ("Internal error") and works a moment later; a test's own start of a program is tried again
// then, as nothing of what is tested has happened yet.
#pragma once

#include "platform/win32/windows_api.h"

inline bool StartProgram(const wchar_t* Program, wchar_t* CommandLine, bool InheritHandles,
                         DWORD Flags, const wchar_t* Folder, STARTUPINFOW& Startup,
                         PROCESS_INFORMATION& Started) {
  for (int Try = 0; Try < 3; ++Try) {
    if (Try > 0) Sleep(1000);
    if (CreateProcessW(Program, CommandLine, nullptr, nullptr, InheritHandles, Flags, nullptr,
                       Folder, &Startup, &Started)) {
      return true;
    }
  }
  return false;
}
