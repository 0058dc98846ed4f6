// The widget set of the Windows program: native windows, the dialog manager's keyboard
// handling in the message loop, and the system's message boxes.
#pragma once

#include <memory>
#include <string>

#include "platform/widget_set.h"
#include "platform/win32/windows_api.h"

class TWin32WidgetSet : public TWidgetSet {
 public:
  TWin32WidgetSet();

  std::unique_ptr<TFormPeer> CreateForm(const TFormDescription& Description, TClickSink Click,
                                        TErrorSink HandleError) override;
  void Run(TFormPeer& MainForm) override;
  void ShowMessage(const TBoxText& Shown) override;
  int MessageBox(const TBoxText& Shown, int Flags) override;
  void ShowError(const TBoxText& Shown) override;

 private:
  // The system's box, owned by the main window so that the window takes no input meanwhile.
  int Box(const TBoxText& Shown, UINT Flags);

  HWND MainWindow = nullptr;  // of the first form; checked before each use, the user may close it
};
