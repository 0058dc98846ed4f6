#include "platform/win32/dpi.h"

namespace {

using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// A user32 function that older systems lack, or nullptr.
template <class TFunction>
TFunction User32Function(const char* Name) {
  const HMODULE User32 = GetModuleHandleW(L"user32.dll");
  if (!User32) return nullptr;
  // Through the generic function pointer type, which converts to any other without a warning.
  return reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(GetProcAddress(User32, Name)));
}

int ScreenDpi() {
  const HDC Screen = GetDC(nullptr);
  const int Dpi = Screen ? GetDeviceCaps(Screen, LOGPIXELSY) : DesignDpi;
  if (Screen) ReleaseDC(nullptr, Screen);
  return Dpi > 0 ? Dpi : DesignDpi;
}

}  // namespace

int DpiOfWindow(HWND Window) {
  const auto GetDpiForWindow = User32Function<TGetDpiForWindow>("GetDpiForWindow");
  if (GetDpiForWindow) {
    if (const UINT Dpi = GetDpiForWindow(Window)) return static_cast<int>(Dpi);
  }
  return ScreenDpi();
}

SIZE WindowSizeFor(SIZE Client, DWORD Style, DWORD ExStyle, int Dpi) {
  const auto AdjustForDpi = User32Function<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");
  RECT Frame{0, 0, Client.cx, Client.cy};
  if (!AdjustForDpi || !AdjustForDpi(&Frame, Style, FALSE, ExStyle, static_cast<UINT>(Dpi))) {
    AdjustWindowRectEx(&Frame, Style, FALSE, ExStyle);
  }
  return {Frame.right - Frame.left, Frame.bottom - Frame.top};
}
