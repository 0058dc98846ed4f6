#include "platform/win32/list_box_peer.h"

#include "platform/exceptions.h"
#include "platform/win32/list_box_accessible.h"
#include "platform/win32/wide_strings.h"

#ifndef EVENT_OBJECT_DESCRIPTIONCHANGE
#define EVENT_OBJECT_DESCRIPTIONCHANGE 0x800D
#endif

TWin32ListBoxPeer::TWin32ListBoxPeer(HWND Window, std::string_view AccessibleName,
                                     std::string_view EmptyText)
    : Window(Window), AccessibleName(Widen(AccessibleName)), EmptyText(Widen(EmptyText)) {
  if (this->AccessibleName.empty() && this->EmptyText.empty()) return;
  // The list stays the system's list box; its procedure is wrapped only to tell screen readers
  // its name, and to draw and tell what the list says while it is empty.
  SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SystemProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListProc)));
}

TWin32ListBoxPeer::~TWin32ListBoxPeer() {
  // Normally the window went first, and undid the wrapping as it went.
  if (!SystemProc) return;
  SetWindowLongPtrW(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SystemProc));
  SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
}

void TWin32ListBoxPeer::Add(const std::string& Item) {
  const LRESULT Added =
      SendMessageW(Window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(Item).c_str()));
  if (Added == LB_ERR || Added == LB_ERRSPACE) throw Exception("The list cannot take another item");
  if (Count() == 1 && !EmptyText.empty()) {
    // What the empty list said is no longer so: gone from the screen (where it was drawn: not
    // before the window is shown) and from screen readers.
    if (IsWindowVisible(Window)) InvalidateRect(Window, nullptr, TRUE);
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, Window, OBJID_CLIENT, CHILDID_SELF);
  }
}

std::string TWin32ListBoxPeer::Item(int Index) const {
  const LRESULT Length = SendMessageW(Window, LB_GETTEXTLEN, static_cast<WPARAM>(Index), 0);
  if (Index < 0 || Length == LB_ERR) {
    throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
  }
  std::wstring Text(static_cast<std::size_t>(Length) + 1, L'\0');
  const LRESULT Copied = SendMessageW(Window, LB_GETTEXT, static_cast<WPARAM>(Index),
                                      reinterpret_cast<LPARAM>(Text.data()));
  Text.resize(Copied == LB_ERR ? 0 : static_cast<std::size_t>(Copied));
  return Narrow(Text);
}

int TWin32ListBoxPeer::Count() const {
  return static_cast<int>(SendMessageW(Window, LB_GETCOUNT, 0, 0));
}

int TWin32ListBoxPeer::ItemIndex() const {
  const LRESULT Selected = SendMessageW(Window, LB_GETCURSEL, 0, 0);
  return Selected == LB_ERR ? -1 : static_cast<int>(Selected);
}

void TWin32ListBoxPeer::SetItemIndex(int Index) {
  // -1 clears the selection; the control answers LB_ERR for it, which is no error here.
  SendMessageW(Window, LB_SETCURSEL, static_cast<WPARAM>(Index), 0);
}

bool TWin32ListBoxPeer::ShowsEmptyText() const { return !EmptyText.empty() && Count() == 0; }

LRESULT CALLBACK TWin32ListBoxPeer::ListProc(HWND Window, UINT Message, WPARAM WParam,
                                             LPARAM LParam) noexcept {
  auto* Peer = reinterpret_cast<TWin32ListBoxPeer*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  return Peer ? Peer->Handle(Message, WParam, LParam)
              : DefWindowProcW(Window, Message, WParam, LParam);
}

LRESULT TWin32ListBoxPeer::Handle(UINT Message, WPARAM WParam, LPARAM LParam) noexcept {
  const WNDPROC System = SystemProc;
  switch (Message) {
    case WM_PAINT:
      if (!ShowsEmptyText()) break;
      // A list box paints into the device context it is handed; the words go over that.
      if (WParam) {
        CallWindowProcW(System, Window, Message, WParam, 0);
        Paint(reinterpret_cast<HDC>(WParam));
      } else {
        PAINTSTRUCT Painting;
        if (const HDC Canvas = BeginPaint(Window, &Painting)) {
          CallWindowProcW(System, Window, Message, reinterpret_cast<WPARAM>(Canvas), 0);
          Paint(Canvas);
        }
        EndPaint(Window, &Painting);
      }
      return 0;
    case WM_PRINTCLIENT: {
      const LRESULT Printed = CallWindowProcW(System, Window, Message, WParam, LParam);
      if (ShowsEmptyText() && (LParam & PRF_CLIENT)) Paint(reinterpret_cast<HDC>(WParam));
      return Printed;
    }
    case WM_SIZE:
      if (ShowsEmptyText()) InvalidateRect(Window, nullptr, TRUE);  // wrapped anew
      break;
    case WM_GETOBJECT:
      if (static_cast<DWORD>(LParam) == static_cast<DWORD>(OBJID_CLIENT)) {
        if (const LRESULT Answer = AnswerListObject(Window, WParam, AccessibleName, EmptyText))
          return Answer;
      }
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(System));
      SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
      SystemProc = nullptr;
      break;
  }
  return CallWindowProcW(System, Window, Message, WParam, LParam);
}

// The words in the system's grey text, wrapped to the list's width, from below the first row,
// where the list draws its focus rectangle while it has the focus.
void TWin32ListBoxPeer::Paint(HDC Canvas) noexcept {
  RECT Area;
  if (!GetClientRect(Window, &Area)) return;
  const int Saved = SaveDC(Canvas);
  if (const auto Font = reinterpret_cast<HFONT>(SendMessageW(Window, WM_GETFONT, 0, 0)))
    SelectObject(Canvas, Font);
  TEXTMETRICW Metrics{};
  GetTextMetricsW(Canvas, &Metrics);
  const auto RowHeight = static_cast<LONG>(SendMessageW(Window, LB_GETITEMHEIGHT, 0, 0));
  Area.top += RowHeight > 0 ? RowHeight : Metrics.tmHeight;
  InflateRect(&Area, -(Metrics.tmAveCharWidth + 1) / 2, 0);
  SetTextColor(Canvas, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(Canvas, TRANSPARENT);
  DrawTextW(Canvas, EmptyText.c_str(), static_cast<int>(EmptyText.size()), &Area,
            DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  RestoreDC(Canvas, Saved);
}
