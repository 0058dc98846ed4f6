// A form's native window: a top-level window with a dialog frame that behaves as a dialog
// (its class has the dialog manager's extra bytes and falls back on DefDlgProcW), with one
// child control per described control. Sizes follow the DPI of the monitor it is on.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form_description.h"
#include "platform/widget_set.h"
#include "platform/win32/list_box_peer.h"
#include "platform/win32/windows_api.h"

class TWin32FormPeer : public TFormPeer {
 public:
  TWin32FormPeer(const TFormDescription& Description, TClickSink Click, TErrorSink HandleError);
  ~TWin32FormPeer() override;
  TWin32FormPeer(const TWin32FormPeer&) = delete;
  TWin32FormPeer& operator=(const TWin32FormPeer&) = delete;

  TListBoxPeer& ListBox(std::string_view Name) override;

  // nullptr once the user has closed the window.
  HWND Window() const { return Frame.get(); }

  // Shows the window with the focus on the first control in tab order; the program's icon
  // follows once the loop runs. Closing it from then on ends the thread's message loop.
  void ShowAsMain();

 private:
  struct TControl {
    std::string Name;
    TControlKind Kind;
    int Id;
    RECT Designed;  // left, top, right, bottom in client pixels at the designed DPI
    int ItemHeight;
    HWND Window;
    std::unique_ptr<TWin32ListBoxPeer> ListBox;  // list boxes only
  };
  struct TDestroyWindow {
    void operator()(HWND Window) const;
  };
  struct TDeleteFont {
    void operator()(HFONT Font) const { DeleteObject(Font); }
  };
  struct TDestroyIcon {
    void operator()(HICON Icon) const { DestroyIcon(Icon); }
  };

  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam,
                                     LPARAM LParam) noexcept;
  LRESULT Handle(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  void CreateControls(const TFormDescription& Description);
  void RemoveSizingCommands();
  void Layout(int Dpi);
  void SetIcons(int Dpi);
  void KeepOnWorkArea();

  TClickSink Click;
  TErrorSink HandleError;
  int DesignedDpi;
  int LaidOutDpi = DesignedDpi;  // what the window's and the controls' sizes are made for
  SIZE DesignedClient;
  std::wstring FontName;
  int DesignedFontHeight;
  bool EndsLoop = false;
  std::vector<TControl> Controls;              // in tab order, which is also z-order
  std::unique_ptr<HFONT__, TDeleteFont> Font;  // outlives the controls that use it
  // The program's icon, set once the first frame is shown; they outlive the window.
  std::unique_ptr<HICON__, TDestroyIcon> SmallIcon, BigIcon;
  std::unique_ptr<HWND__, TDestroyWindow> Frame;  // destroyed first, with its children
};
