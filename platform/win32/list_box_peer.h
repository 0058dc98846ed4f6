// A native LISTBOX control behind a TListBox.
#pragma once

#include <string>
#include <string_view>

#include "platform/widget_set.h"
#include "platform/win32/windows_api.h"

class TWin32ListBoxPeer : public TListBoxPeer {
 public:
  // Screen readers name the list AccessibleName. While it holds no item it shows EmptyText
  // inside, in grey, and gives it to screen readers as its description. Both empty leave the
  // list as the system has it.
  TWin32ListBoxPeer(HWND Window, std::string_view AccessibleName, std::string_view EmptyText);
  ~TWin32ListBoxPeer() override;
  TWin32ListBoxPeer(const TWin32ListBoxPeer&) = delete;
  TWin32ListBoxPeer& operator=(const TWin32ListBoxPeer&) = delete;

  void Add(const std::string& Item) override;
  std::string Item(int Index) const override;
  int Count() const override;
  int ItemIndex() const override;
  void SetItemIndex(int Index) override;

 private:
  static LRESULT CALLBACK ListProc(HWND Window, UINT Message, WPARAM WParam,
                                   LPARAM LParam) noexcept;
  LRESULT Handle(UINT Message, WPARAM WParam, LPARAM LParam) noexcept;
  void Paint(HDC Canvas) noexcept;
  bool ShowsEmptyText() const;

  HWND Window;  // a child of the form's window, destroyed with it
  std::wstring AccessibleName;
  std::wstring EmptyText;
  WNDPROC SystemProc = nullptr;  // the list's own window procedure, while it is subclassed
};
