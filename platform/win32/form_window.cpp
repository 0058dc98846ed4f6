#include "platform/win32/form_window.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/form_layout.h"
#include "platform/win32/dpi.h"
#include "platform/win32/wide_strings.h"
#include "platform/win32/window_styles.h"

namespace {

// Clear of IDOK and IDCANCEL, which the dialog manager sends for Enter and Escape when no
// push button has the focus.
constexpr int FirstControlId = 100;

// The program's icon: the first icon group of its resources, the one Explorer shows.
constexpr WORD ProgramIconId = 1;

// The icons are set once the first frame is on the screen: under Wine, handing them to X
// before the window is mapped put several milliseconds before its first frame, in a trace.
constexpr UINT_PTR IconTimerId = 0x1C0;  // clear of the small numbers that others pick

int SystemColorIndex(TColor Color) {
  switch (Color) {
    case clBtnFace:
      return COLOR_BTNFACE;
    case clWindowText:
      return COLOR_WINDOWTEXT;
  }
  throw std::logic_error("No such system colour: " + std::to_string(Color));
}

// The native control of a described one. One case per kind, without a default: a kind this
// window cannot make does not compile.
struct TNativeControl {
  const wchar_t* Class;
  DWORD ExStyle;
  DWORD Style;
  std::string_view Text;
  bool IsListBox;
};

TNativeControl NativeControlOf(const TControlDescription& Described) {
  switch (Described.Kind) {
    case ckButton:
      return {L"BUTTON", 0, ButtonStyle, Described.Caption, false};
    case ckListBox:
      // A list box draws no window text: there it is the list's name, as its accessible object
      // also gives it.
      return {L"LISTBOX", WS_EX_CLIENTEDGE, ListBoxStyle, Described.AccessibleName, true};
  }
  throw std::logic_error("No such kind of control: " + std::string(Described.Name));
}

TScreenRect ScreenRectOf(const RECT& Rect) {
  return {static_cast<int>(Rect.left), static_cast<int>(Rect.top),
          static_cast<int>(Rect.right - Rect.left), static_cast<int>(Rect.bottom - Rect.top)};
}

std::wstring ClassNameOf(const TFormDescription& Description) {
  return L"T" + Widen(Description.Name);  // Form1 lives in a window of class TForm1
}

void RegisterFormClass(const std::wstring& ClassName, TColor Color, WNDPROC WindowProc) {
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  Class.lpfnWndProc = WindowProc;
  Class.cbWndExtra = DLGWINDOWEXTRA;
  Class.hInstance = GetModuleHandleW(nullptr);
  Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  Class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(SystemColorIndex(Color) + 1));
  Class.lpszClassName = ClassName.c_str();
  if (!RegisterClassExW(&Class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw std::runtime_error("Cannot register the window class: " +
                             SystemErrorText(GetLastError()));
  }
}

}  // namespace

void TWin32FormPeer::TDestroyWindow::operator()(HWND Window) const {
  // The object is going away: from here on the window must not call back into it.
  SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
  DestroyWindow(Window);
}

TWin32FormPeer::TWin32FormPeer(const TFormDescription& Description, TClickSink Click,
                               TErrorSink HandleError)
    : Click(std::move(Click)),
      HandleError(std::move(HandleError)),
      DesignedDpi(Description.PixelsPerInch > 0 ? Description.PixelsPerInch : DesignDpi),
      DesignedClient{Description.ClientWidth, Description.ClientHeight},
      FontName(Widen(Description.Font.Name)),
      DesignedFontHeight(Description.Font.Height) {
  const std::wstring ClassName = ClassNameOf(Description);
  RegisterFormClass(ClassName, Description.Color, WindowProc);
  const SIZE Outer = WindowSizeFor(DesignedClient, FormStyle, FormExStyle, DesignedDpi);
  const HWND Window =
      CreateWindowExW(FormExStyle, ClassName.c_str(), Widen(Description.Caption).c_str(), FormStyle,
                      Description.Left, Description.Top, Outer.cx, Outer.cy, nullptr, nullptr,
                      GetModuleHandleW(nullptr), this);
  if (!Window) {
    throw std::runtime_error("Cannot create the window: " + SystemErrorText(GetLastError()));
  }
  Frame.reset(Window);
  RemoveSizingCommands();
  CreateControls(Description);
  Layout(DpiOfWindow(Window));
  KeepOnWorkArea();
}

TWin32FormPeer::~TWin32FormPeer() = default;

TListBoxPeer& TWin32FormPeer::ListBox(std::string_view Name) {
  for (TControl& Control : Controls) {
    if (Control.Name == Name && Control.ListBox) return *Control.ListBox;
  }
  throw std::logic_error("The form has no list box " + std::string(Name));
}

// The children are made in tab order: each new child goes below those made before it, as a
// dialog template's controls do, and the dialog manager tabs through them in that order.
void TWin32FormPeer::CreateControls(const TFormDescription& Description) {
  for (const TControlDescription* Control : InTabOrder(Description.Controls)) {
    const TControlDescription& Described = *Control;
    const TNativeControl Native = NativeControlOf(Described);
    DWORD Style = Native.Style;
    // The first control takes the focus when the window is activated; a push button there is
    // the default one from the first frame, as the dialog manager makes a focused push button.
    if (Controls.empty() && Described.Kind == ckButton) Style |= BS_DEFPUSHBUTTON;
    const int Id = FirstControlId + static_cast<int>(Controls.size());
    const HWND Window = CreateWindowExW(
        Native.ExStyle, Native.Class, Widen(Native.Text).c_str(), Style, Described.Left,
        Described.Top, Described.Width, Described.Height, Frame.get(),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), GetModuleHandleW(nullptr), nullptr);
    if (!Window) {
      throw std::runtime_error("Cannot create the control " + std::string(Described.Name) + ": " +
                               SystemErrorText(GetLastError()));
    }
    Controls.push_back({std::string(Described.Name), Described.Kind, Id,
                        RECT{Described.Left, Described.Top, Described.Left + Described.Width,
                             Described.Top + Described.Height},
                        Described.ItemHeight, Window,
                        Native.IsListBox
                            ? std::make_unique<TWin32ListBoxPeer>(Window, Described.AccessibleName,
                                                                  Described.EmptyText)
                            : nullptr});
  }
}

void TWin32FormPeer::RemoveSizingCommands() {
  const HMENU SystemMenu = GetSystemMenu(Frame.get(), FALSE);
  if (!SystemMenu) return;
  for (const UINT Command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
    DeleteMenu(SystemMenu, Command, MF_BYCOMMAND);
  }
}

void TWin32FormPeer::Layout(int Dpi) {
  LOGFONTW Described{};
  Described.lfHeight = Scaled(DesignedFontHeight, Dpi, DesignedDpi);
  Described.lfWeight = FW_NORMAL;
  Described.lfCharSet = DEFAULT_CHARSET;
  Described.lfQuality = DEFAULT_QUALITY;
  FontName.copy(Described.lfFaceName, LF_FACESIZE - 1);
  std::unique_ptr<HFONT__, TDeleteFont> NewFont(CreateFontIndirectW(&Described));

  // Made at the designed sizes, the window and its controls move only for another DPI: at
  // the designed one the start makes no move that changes nothing.
  const bool Moves = Dpi != LaidOutDpi;
  for (const TControl& Control : Controls) {
    const RECT& At = Control.Designed;
    if (Moves) {
      SetWindowPos(Control.Window, nullptr, Scaled(At.left, Dpi, DesignedDpi),
                   Scaled(At.top, Dpi, DesignedDpi), Scaled(At.right - At.left, Dpi, DesignedDpi),
                   Scaled(At.bottom - At.top, Dpi, DesignedDpi), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (NewFont)
      SendMessageW(Control.Window, WM_SETFONT, reinterpret_cast<WPARAM>(NewFont.get()), TRUE);
    // After the font, which resets a list box's item height to its own.
    if (Control.ListBox && Control.ItemHeight > 0) {
      SendMessageW(Control.Window, LB_SETITEMHEIGHT, 0,
                   MAKELPARAM(Scaled(Control.ItemHeight, Dpi, DesignedDpi), 0));
    }
  }
  if (NewFont) Font = std::move(NewFont);  // the old one is free now: no control uses it
  if (!Moves) return;
  LaidOutDpi = Dpi;

  const SIZE Client{Scaled(DesignedClient.cx, Dpi, DesignedDpi),
                    Scaled(DesignedClient.cy, Dpi, DesignedDpi)};
  const SIZE Outer = WindowSizeFor(Client, FormStyle, FormExStyle, Dpi);
  SetWindowPos(Frame.get(), nullptr, 0, 0, Outer.cx, Outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The program's icon in the title bar, the task bar and Alt+Tab, at the sizes of this DPI. A
// program that carries no icon (a test) keeps the system's.
void TWin32FormPeer::SetIcons(int Dpi) {
  const HINSTANCE Program = GetModuleHandleW(nullptr);
  std::unique_ptr<HICON__, TDestroyIcon> Small(
      LoadIconForDpi(Program, MAKEINTRESOURCEW(ProgramIconId), SM_CXSMICON, Dpi));
  std::unique_ptr<HICON__, TDestroyIcon> Big(
      LoadIconForDpi(Program, MAKEINTRESOURCEW(ProgramIconId), SM_CXICON, Dpi));
  if (Small) {
    SendMessageW(Frame.get(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Small.get()));
    SmallIcon = std::move(Small);  // the old one is free now: the window lets go of it
  }
  if (Big) {
    SendMessageW(Frame.get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Big.get()));
    BigIcon = std::move(Big);
  }
}

// The designed position stands unless the work area of the nearest monitor cannot hold the
// whole window there; then it moves just enough to fit.
void TWin32FormPeer::KeepOnWorkArea() {
  RECT Window;
  if (!GetWindowRect(Frame.get(), &Window)) return;
  MONITORINFO Monitor{};
  Monitor.cbSize = sizeof Monitor;
  if (!GetMonitorInfoW(MonitorFromRect(&Window, MONITOR_DEFAULTTONEAREST), &Monitor)) return;
  const TScreenPoint Placed = PlaceWithin(ScreenRectOf(Window), ScreenRectOf(Monitor.rcWork));
  if (Placed.Left != Window.left || Placed.Top != Window.top) {
    SetWindowPos(Frame.get(), nullptr, Placed.Left, Placed.Top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TWin32FormPeer::ShowAsMain() {
  EndsLoop = true;
  ShowWindow(Frame.get(), SW_SHOWDEFAULT);
  UpdateWindow(Frame.get());
  // Activated, the window gives its first control the focus itself (the dialog manager's
  // rule); asked for again, the focus would redraw the button after the first frame. Only a
  // window not activated yet (a window manager may do it later) is given it here.
  if (!Controls.empty() && GetFocus() != Controls.front().Window) {
    SendMessageW(Frame.get(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Controls.front().Window),
                 TRUE);
  }
  // A timer comes only once no other message waits, after the frame has been painted and
  // shown; the icons then follow within a few hundredths of a second.
  SetTimer(Frame.get(), IconTimerId, USER_TIMER_MINIMUM, nullptr);
}

// The event boundary towards the system: nothing may unwind out of a window procedure.
LRESULT CALLBACK TWin32FormPeer::WindowProc(HWND Window, UINT Message, WPARAM WParam,
                                            LPARAM LParam) noexcept {
  if (Message == WM_NCCREATE) {
    const auto* Creation = reinterpret_cast<const CREATESTRUCTW*>(LParam);
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Creation->lpCreateParams));
  }
  auto* Peer = reinterpret_cast<TWin32FormPeer*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (!Peer) return DefDlgProcW(Window, Message, WParam, LParam);
  try {
    return Peer->Handle(Window, Message, WParam, LParam);
  } catch (...) {
    if (Peer->HandleError) Peer->HandleError();
    return 0;
  }
}

LRESULT TWin32FormPeer::Handle(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  switch (Message) {
    case WM_COMMAND:
      if (HIWORD(WParam) == BN_CLICKED) {
        for (const TControl& Control : Controls) {
          if (Control.Id != LOWORD(WParam) || Control.Kind != ckButton) continue;
          Click(Control.Name);
          break;
        }
      }
      return 0;  // Enter and Escape without a push button in focus: nothing to do
    case WM_CLOSE:
      DestroyWindow(Window);
      return 0;
    case WM_DESTROY:
      if (EndsLoop) PostQuitMessage(0);
      break;
    case WM_NCDESTROY:
      (void)Frame.release();  // gone already; nothing left to destroy
      SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
      break;
    case WM_TIMER:
      if (WParam != IconTimerId) break;
      KillTimer(Window, IconTimerId);
      SetIcons(DpiOfWindow(Window));
      return 0;
    // The colours and the background are the window's own, as DefWindowProc gives them:
    // DefDlgProc would first ask the visual style for a dialog texture, which this window
    // never turns on, and under Wine that is a round trip to the server for each control drawn.
    case WM_ERASEBKGND:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return DefWindowProcW(Window, Message, WParam, LParam);
    case WM_DPICHANGED: {
      SetIcons(HIWORD(WParam));
      Layout(HIWORD(WParam));
      const auto* Suggested = reinterpret_cast<const RECT*>(LParam);
      SetWindowPos(Window, nullptr, Suggested->left, Suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
  }
  return DefDlgProcW(Window, Message, WParam, LParam);
}
