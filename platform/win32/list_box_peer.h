// A native LISTBOX control behind a TListBox.
#pragma once

#include <string>

#include "platform/widget_set.h"
#include "platform/win32/windows_api.h"

class TWin32ListBoxPeer : public TListBoxPeer {
 public:
  explicit TWin32ListBoxPeer(HWND Window) : Window(Window) {}

  void Add(const std::string& Item) override;
  std::string Item(int Index) const override;
  int Count() const override;
  int ItemIndex() const override;
  void SetItemIndex(int Index) override;

 private:
  HWND Window;  // a child of the form's window, destroyed with it
};
