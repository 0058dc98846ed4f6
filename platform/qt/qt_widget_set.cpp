#include "platform/qt/qt_widget_set.h"

#include <QApplication>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/qt/qt_boxes.h"
#include "platform/qt/qt_form.h"

TQtWidgetSet::TQtWidgetSet() : ProgramFile(ProgramFilePath()), Argv{ProgramFile.data(), nullptr} {
  App = std::make_unique<QApplication>(Argc, Argv);
}

TQtWidgetSet::~TQtWidgetSet() = default;

std::unique_ptr<TFormPeer> TQtWidgetSet::CreateForm(const TFormDescription& Description,
                                                    TClickSink Click) {
  auto Form = std::make_unique<TQtFormPeer>(Description, std::move(Click));
  if (!MainWindow) MainWindow = &Form->Window();
  return Form;
}

void TQtWidgetSet::Run(TFormPeer& MainForm) {
  static_cast<TQtFormPeer&>(MainForm).Show();
  QApplication::exec();  // ends when the last window, the main form, is closed
}

// Not owned by the form: it stands in the middle of the screen.
void TQtWidgetSet::ShowMessage(const std::string& Caption, const std::string& Text) {
  ShowModalBox(nullptr, Caption, Text, MB_OK);
}

int TQtWidgetSet::MessageBox(const std::string& Text, const std::string& Caption, int Flags) {
  return ShowModalBox(MainWindow, Caption, Text, Flags);
}

void TQtWidgetSet::ShowError(const std::string& Caption, const std::string& Text) {
  ShowModalBox(MainWindow, Caption, Text, MB_OK | MB_ICONSTOP);
}

std::unique_ptr<TWidgetSet> CreateDefaultWidgetSet() { return std::make_unique<TQtWidgetSet>(); }
