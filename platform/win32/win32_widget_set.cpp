#include "platform/win32/win32_widget_set.h"

#include <commctrl.h>

#include <stdexcept>

#include "platform/win32/form_window.h"
#include "platform/win32/wide_strings.h"

TWin32WidgetSet::TWin32WidgetSet() {
  // Loads the common controls, version 6 where the program's manifest asks for it.
  INITCOMMONCONTROLSEX Classes{sizeof Classes, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&Classes);
}

std::unique_ptr<TFormPeer> TWin32WidgetSet::CreateForm(const TFormDescription& Description,
                                                       TClickSink Click, TErrorSink HandleError) {
  auto Peer =
      std::make_unique<TWin32FormPeer>(Description, std::move(Click), std::move(HandleError));
  if (!MainWindow || !IsWindow(MainWindow)) MainWindow = Peer->Window();
  return Peer;
}

void TWin32WidgetSet::Run(TFormPeer& MainForm) {
  auto* Form = dynamic_cast<TWin32FormPeer*>(&MainForm);
  if (!Form) throw std::logic_error("The main form was not made by the Win32 widget set");
  MainWindow = Form->Window();
  Form->ShowAsMain();
  MSG Message;
  while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
    // Tab, Shift+Tab, Space and Enter as in a dialog.
    if (Form->Window() && IsDialogMessageW(Form->Window(), &Message)) continue;
    TranslateMessage(&Message);
    DispatchMessageW(&Message);
  }
}

int TWin32WidgetSet::Box(const TBoxText& Shown, UINT Flags) {
  HWND Owner = MainWindow && IsWindow(MainWindow) ? MainWindow : nullptr;
  // Without a window to own it, the box disables every window of the thread instead.
  if (!Owner) Flags |= MB_TASKMODAL;
  return MessageBoxW(Owner, Widen(Shown.Text).c_str(), Widen(Shown.Caption).c_str(), Flags);
}

void TWin32WidgetSet::ShowMessage(const TBoxText& Shown) { Box(Shown, MB_OK); }

int TWin32WidgetSet::MessageBox(const TBoxText& Shown, int Flags) {
  return Box(Shown, static_cast<UINT>(Flags));
}

void TWin32WidgetSet::ShowError(const TBoxText& Shown) { Box(Shown, MB_ICONSTOP | MB_OK); }

std::unique_ptr<TWidgetSet> CreateDefaultWidgetSet() { return std::make_unique<TWin32WidgetSet>(); }
