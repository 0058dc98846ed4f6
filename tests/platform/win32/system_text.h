// The system's description of an error code as the error messages show it, read here without
// the program's own helpers.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

inline std::wstring TrimmedSystemWideText(DWORD Code) {
  wchar_t Buffer[512];
  DWORD Size = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                              Code, 0, Buffer, 512, nullptr);
  while (Size > 0 && (Buffer[Size - 1] <= L' ' || Buffer[Size - 1] == L'.')) --Size;
  return std::wstring(Buffer, Size);
}

inline std::string TrimmedSystemText(DWORD Code) {
  const std::wstring Wide = TrimmedSystemWideText(Code);
  const int Size = static_cast<int>(Wide.size());
  std::string Text(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, Wide.data(), Size,
                                                                nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, Wide.data(), Size, Text.data(), static_cast<int>(Text.size()),
                      nullptr, nullptr);
  return Text;
}
