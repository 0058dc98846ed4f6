// Linux programs started from a Windows test under Wine, the way Wine starts any of them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/windows_api.h"
#include "tests/support/start_process_windows.h"

inline bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Runs a Linux shell command to its end; false when it could not be run or failed. Wine does
// not wait for a Linux program with the process handle it gives, so the command leaves its
// exit status in a file of its own, and that is waited for.
inline bool RunLinuxCommand(const std::wstring& Command) {
  std::wstring Line = L"/bin/sh -c \"(" + Command + L"); echo $? >ran.status\"";
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  if (!StartProgram(nullptr, Line.data(), false, 0, nullptr, Startup, Process)) {
    return false;
  }
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  std::string Status;
  for (int i = 0; i < 1000 && Status.empty(); ++i) {
    Sleep(10);
    std::ifstream("ran.status") >> Status;  // empty until the shell has written it whole
  }
  std::filesystem::remove("ran.status");
  return Status == "0";
}
