// The benchmark's Windows floor: the repair window's frame, a list box and three buttons with
// the list's lines from the command line, made with bare Win32 calls and no logic. Built with
// and without the program's manifest, to show what the manifest costs apart from the program.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// after <windows.h>, which it needs
#include <commctrl.h>

#include <cstdlib>

#include "platform/win32/window_styles.h"

namespace {

LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(Window, Message, WParam, LParam);
}

HWND Control(HWND Parent, const wchar_t* Class, const wchar_t* Text, DWORD ExStyle, DWORD Style,
             int Left, int Top, int Width, int Height, HFONT Font) {
  const HWND Window = CreateWindowExW(ExStyle, Class, Text, Style, Left, Top, Width, Height, Parent,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), TRUE);
  return Window;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX Classes{sizeof Classes, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&Classes);

  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  Class.lpfnWndProc = WindowProc;
  Class.hInstance = Instance;
  Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  Class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  Class.lpszClassName = L"TForm1";
  RegisterClassExW(&Class);

  RECT Frame{0, 0, 174, 222};
  AdjustWindowRectEx(&Frame, FormStyle, FALSE, FormExStyle);
  const HWND Window = CreateWindowExW(FormExStyle, L"TForm1", L"KORL Fix", FormStyle, 960, 648,
                                      Frame.right - Frame.left, Frame.bottom - Frame.top, nullptr,
                                      nullptr, Instance, nullptr);
  LOGFONTW Described{};
  Described.lfHeight = -11;
  Described.lfWeight = FW_NORMAL;
  Described.lfCharSet = DEFAULT_CHARSET;
  lstrcpyW(Described.lfFaceName, L"MS Sans Serif");
  const HFONT Font = CreateFontIndirectW(&Described);

  Control(Window, L"BUTTON", L"Central Hall Fix", 0, ButtonStyle, 8, 128, 153, 25, Font);
  const HWND List =
      Control(Window, L"LISTBOX", L"", WS_EX_CLIENTEDGE, ListBoxStyle, 8, 8, 161, 105, Font);
  SendMessageW(List, LB_SETITEMHEIGHT, 0, MAKELPARAM(13, 0));
  for (int i = 1; i < __argc; ++i)
    SendMessageW(List, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(__wargv[i]));
  Control(Window, L"BUTTON", L"Double H Fix", 0, ButtonStyle, 8, 192, 153, 25, Font);
  Control(Window, L"BUTTON", L"Central Hall Swap", 0, ButtonStyle, 8, 160, 153, 25, Font);

  ShowWindow(Window, SW_SHOWDEFAULT);
  UpdateWindow(Window);
  MSG Message;
  while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(Window, &Message)) continue;
    TranslateMessage(&Message);
    DispatchMessageW(&Message);
  }
  DeleteObject(Font);
  return 0;
}
