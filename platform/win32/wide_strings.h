// UTF-8 inside the program, UTF-16 at the Win32 boundary.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/windows_api.h"

std::wstring Widen(std::string_view Utf8);
std::string Narrow(std::wstring_view Wide);

// The system's own description of an error code, in UTF-8, as FormatMessageW gives it
// (trailing line break included); "Error <code>" when the system has none.
std::string SystemErrorText(DWORD Code);
