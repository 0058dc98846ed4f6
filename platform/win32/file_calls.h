// The system calls of the Windows file layer, in one table that a test may override, as
// SQLite's os_win.c keeps its own: a call the table does not name is never made by the file
// layer. The program never changes the table; a test puts in calls that record what was asked
// and fail or fall short where it plans, and puts TFileCalls::System() back after.
#pragma once

#include "platform/win32/windows_api.h"

struct TFileCalls {
  decltype(&::GetFullPathNameW) GetFullPathNameW = ::GetFullPathNameW;
  decltype(&::GetFileAttributesW) GetFileAttributesW = ::GetFileAttributesW;
  decltype(&::CreateFileW) CreateFileW = ::CreateFileW;
  decltype(&::GetFileType) GetFileType = ::GetFileType;
  decltype(&::GetFileInformationByHandle) GetFileInformationByHandle = ::GetFileInformationByHandle;
  decltype(&::GetFileInformationByHandleEx) GetFileInformationByHandleEx =
      ::GetFileInformationByHandleEx;
  decltype(&::ReadFile) ReadFile = ::ReadFile;
  decltype(&::WriteFile) WriteFile = ::WriteFile;
  decltype(&::FlushFileBuffers) FlushFileBuffers = ::FlushFileBuffers;
  decltype(&::CloseHandle) CloseHandle = ::CloseHandle;
  // Under Wine, ntdll's wine_get_version; null on Windows itself. Looked up at run time, as
  // Windows has no such call.
  const char*(__cdecl* WineGetVersion)() = nullptr;

  // The system's own calls.
  static TFileCalls System();
};

// The table the file layer calls through.
TFileCalls& FileCalls();
