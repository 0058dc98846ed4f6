// Pixels per inch of the monitor a window is on, and sizes scaled to it. The calls that know
// about per-monitor DPI came with Windows 10; on older systems the screen's one DPI stands.
#pragma once

#include "platform/win32/windows_api.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

inline constexpr int DesignDpi = 96;

int DpiOfWindow(HWND Window);

// A size of the system's metrics (GetSystemMetrics's index) at Dpi.
int SystemMetricForDpi(int Index, int Dpi);

// The icon resource Name of Module at the size of the system's metric Index (SM_CXSMICON, the
// title bar's, or SM_CXICON, Alt+Tab's) at Dpi, scaled down from a larger image where the
// resource holds none of that size; nullptr where there is no such resource. The caller
// destroys it.
HICON LoadIconForDpi(HINSTANCE Module, const wchar_t* Name, int Index, int Dpi);

// The outer size of a window whose client area is Client, at Dpi.
SIZE WindowSizeFor(SIZE Client, DWORD Style, DWORD ExStyle, int Dpi);

inline int Scaled(int Value, int Dpi, int DesignedDpi) { return MulDiv(Value, Dpi, DesignedDpi); }
