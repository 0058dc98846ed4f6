// The system's description of an error code as the error messages show it, read here without
// the program's own helpers.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

inline std::string TrimmedSystemText(DWORD Code) {
  wchar_t Buffer[512];
  DWORD Size = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                              Code, 0, Buffer, 512, nullptr);
  while (Size > 0 && (Buffer[Size - 1] <= L' ' || Buffer[Size - 1] == L'.')) --Size;
  std::string Text(static_cast<std::size_t>(WideCharToMultiByte(
                       CP_UTF8, 0, Buffer, static_cast<int>(Size), nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, Buffer, static_cast<int>(Size), Text.data(),
                      static_cast<int>(Text.size()), nullptr, nullptr);
  return Text;
}
