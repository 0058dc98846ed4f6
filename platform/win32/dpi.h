// Pixels per inch of the monitor a window is on, and sizes scaled to it. The calls that know
// about per-monitor DPI came with Windows 10; on older systems the screen's one DPI stands.
#pragma once

#include "platform/win32/windows_api.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

inline constexpr int DesignDpi = 96;

int DpiOfWindow(HWND Window);

// The outer size of a window whose client area is Client, at Dpi.
SIZE WindowSizeFor(SIZE Client, DWORD Style, DWORD ExStyle, int Dpi);

inline int Scaled(int Value, int Dpi, int DesignedDpi) { return MulDiv(Value, Dpi, DesignedDpi); }
