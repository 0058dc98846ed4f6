#include "platform/win32/list_box_peer.h"

#include "platform/exceptions.h"
#include "platform/win32/wide_strings.h"

void TWin32ListBoxPeer::Add(const std::string& Item) {
  const LRESULT Added =
      SendMessageW(Window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(Item).c_str()));
  if (Added == LB_ERR || Added == LB_ERRSPACE) throw Exception("The list cannot take another item");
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
