// The widget set of the Linux desktop, on Qt 6 Widgets.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/widget_set.h"

class QApplication;

class TQtWidgetSet : public TWidgetSet {
 public:
  TQtWidgetSet();
  ~TQtWidgetSet() override;

  std::unique_ptr<TFormPeer> CreateForm(const TFormDescription& Description, TClickSink Click,
                                        TErrorSink HandleError) override;
  void Run(TFormPeer& MainForm) override;
  void ShowMessage(const TBoxText& Box) override;
  int MessageBox(const TBoxText& Box, int Flags) override;
  void ShowError(const TBoxText& Box) override;

 private:
  // QApplication keeps referring to its arguments for as long as it lives.
  std::string ProgramFile;
  int Argc = 1;
  char* Argv[2];
  std::unique_ptr<QApplication> App;
  QPointer<QWidget> MainWindow;  // the first form's: it owns the question and error boxes
};
