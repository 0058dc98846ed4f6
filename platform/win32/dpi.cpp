#include "platform/win32/dpi.h"

namespace {

using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using TGetSystemMetricsForDpi = int(WINAPI*)(int, UINT);
using TLoadIconWithScaleDown = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);

// A function of a loaded system DLL that older systems lack, or nullptr.
template <class TFunction>
TFunction SystemFunction(const wchar_t* Dll, const char* Name) {
  const HMODULE Module = GetModuleHandleW(Dll);
  if (!Module) return nullptr;
  // Through the generic function pointer type, which converts to any other without a warning.
  return reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(GetProcAddress(Module, Name)));
}

template <class TFunction>
TFunction User32Function(const char* Name) {
  return SystemFunction<TFunction>(L"user32.dll", Name);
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

int SystemMetricForDpi(int Index, int Dpi) {
  const auto ForDpi = User32Function<TGetSystemMetricsForDpi>("GetSystemMetricsForDpi");
  if (ForDpi) return ForDpi(Index, static_cast<UINT>(Dpi));
  // Older systems give the size at the screen's one DPI.
  return Scaled(GetSystemMetrics(Index), Dpi, ScreenDpi());
}

HICON LoadIconForDpi(HINSTANCE Module, const wchar_t* Name, int Index, int Dpi) {
  const int Size = SystemMetricForDpi(Index, Dpi);
  // Since Windows Vista; it scales down from the next larger image, where LoadImageW would
  // stretch the nearest one.
  const auto ScaleDown =
      SystemFunction<TLoadIconWithScaleDown>(L"comctl32.dll", "LoadIconWithScaleDown");
  HICON Icon = nullptr;
  if (ScaleDown && SUCCEEDED(ScaleDown(Module, Name, Size, Size, &Icon))) return Icon;
  return static_cast<HICON>(LoadImageW(Module, Name, IMAGE_ICON, Size, Size, LR_DEFAULTCOLOR));
}

SIZE WindowSizeFor(SIZE Client, DWORD Style, DWORD ExStyle, int Dpi) {
  const auto AdjustForDpi = User32Function<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");
  RECT Frame{0, 0, Client.cx, Client.cy};
  if (!AdjustForDpi || !AdjustForDpi(&Frame, Style, FALSE, ExStyle, static_cast<UINT>(Dpi))) {
    AdjustWindowRectEx(&Frame, Style, FALSE, ExStyle);
  }
  return {Frame.right - Frame.left, Frame.bottom - Frame.top};
}
