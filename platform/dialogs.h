// Message and question boxes. The flag and answer values are the system message box's own, so
// a realisation can pass them through. <windows.h> defines the same names as macros of the
// same values: where it came first, its macros stand for them; otherwise they are declared
// here. Either order of the two headers works.
#pragma once

#include <string>

#ifndef MB_OK
inline constexpr int MB_OK = 0x00000000;
#endif
#ifndef MB_YESNO
inline constexpr int MB_YESNO = 0x00000004;
#endif
#ifndef MB_ICONSTOP
inline constexpr int MB_ICONSTOP = 0x00000010;
#endif

#ifndef IDOK
inline constexpr int IDOK = 1;
#endif
#ifndef IDYES
inline constexpr int IDYES = 6;
#endif
#ifndef IDNO
inline constexpr int IDNO = 7;
#endif

static_assert(MB_OK == 0 && MB_YESNO == 4 && MB_ICONSTOP == 0x10 && IDOK == 1 && IDYES == 6 &&
                  IDNO == 7,
              "the system message box's own values");

// A modal box with Text, no icon and one OK button, captioned with the application's title;
// returns when the user dismisses it.
void ShowMessage(const std::string& Text);
