// Message and question boxes. The flag and answer values are the system message box's own, so
// a realisation can pass them through.
#pragma once

#include <string>

inline constexpr int MB_OK = 0x00000000;
inline constexpr int MB_YESNO = 0x00000004;
inline constexpr int MB_ICONSTOP = 0x00000010;

inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// A modal box with Text, no icon and one OK button, captioned with the application's title;
// returns when the user dismisses it.
void ShowMessage(const std::string& Text);
