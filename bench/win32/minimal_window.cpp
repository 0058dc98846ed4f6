// The benchmark's Windows floor: the repair window's frame and its described controls, the
// list's lines from the command line, made with bare Win32 calls and no logic. Built with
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
#include <string>
#include <string_view>

#include "platform/win32/window_styles.h"
#include "window/Unit1_form.h"

namespace {

// The description's texts are ASCII, which widens byte for byte.
std::wstring Wide(std::string_view Text) { return std::wstring(Text.begin(), Text.end()); }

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

  const TFormDescription& Form = Form1Description;
  const std::wstring ClassName = L"T" + Wide(Form.Name);
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  Class.lpfnWndProc = WindowProc;
  Class.hInstance = Instance;
  Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  Class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  Class.lpszClassName = ClassName.c_str();
  RegisterClassExW(&Class);

  RECT Frame{0, 0, Form.ClientWidth, Form.ClientHeight};
  AdjustWindowRectEx(&Frame, FormStyle, FALSE, FormExStyle);
  const HWND Window = CreateWindowExW(
      FormExStyle, ClassName.c_str(), Wide(Form.Caption).c_str(), FormStyle, Form.Left, Form.Top,
      Frame.right - Frame.left, Frame.bottom - Frame.top, nullptr, nullptr, Instance, nullptr);
  LOGFONTW Described{};
  Described.lfHeight = Form.Font.Height;
  Described.lfWeight = FW_NORMAL;
  Described.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(Described.lfFaceName, Wide(Form.Font.Name).c_str(), LF_FACESIZE);
  const HFONT Font = CreateFontIndirectW(&Described);

  for (const TControlDescription& Item : Form.Controls) {
    const int Left = Item.Left, Top = Item.Top;
    switch (Item.Kind) {
      case ckButton:
        Control(Window, L"BUTTON", Wide(Item.Caption).c_str(), 0, ButtonStyle, Left, Top,
                Item.Width, Item.Height, Font);
        break;
      case ckListBox: {
        const HWND List = Control(Window, L"LISTBOX", L"", WS_EX_CLIENTEDGE, ListBoxStyle, Left,
                                  Top, Item.Width, Item.Height, Font);
        SendMessageW(List, LB_SETITEMHEIGHT, 0, MAKELPARAM(Item.ItemHeight, 0));
        for (int i = 1; i < __argc; ++i)
          SendMessageW(List, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(__wargv[i]));
        break;
      }
    }
  }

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
