#include "platform/scripted/scripted_widget_set.h"

#include <stdexcept>

#include "platform/dialogs.h"

std::unique_ptr<TFormPeer> TScriptedWidgetSet::CreateForm(const TFormDescription&, TClickSink,
                                                          TErrorSink) {
  throw std::logic_error("The scripted widget set shows boxes only, no windows");
}

void TScriptedWidgetSet::Run(TFormPeer&) {}

void TScriptedWidgetSet::Show(TRecordedBox Box) {
  Boxes.push_back(std::move(Box));
  if (WhileShown) WhileShown(Boxes.back());
}

void TScriptedWidgetSet::ShowMessage(const TBoxText& Box) {
  Show({.Kind = TRecordedBox::Message,
        .Caption = Box.Caption,
        .Text = Box.Text,
        .Flags = MB_OK,
        .Buttons = {"OK"}});
}

int TScriptedWidgetSet::MessageBox(const TBoxText& Box, int Flags) {
  if (Flags != MB_YESNO)
    throw std::logic_error("The scripted widget set asks Yes/No questions only");
  Show({.Kind = TRecordedBox::Question,
        .Caption = Box.Caption,
        .Text = Box.Text,
        .Flags = Flags,
        .Buttons = {"Yes", "No"}});
  if (Answers.empty()) return IDNO;
  const int Answer = Answers.front();
  Answers.pop_front();
  return Answer;
}

void TScriptedWidgetSet::ShowError(const TBoxText& Box) {
  Show({.Kind = TRecordedBox::Error,
        .Caption = Box.Caption,
        .Text = Box.Text,
        .Flags = MB_ICONSTOP | MB_OK,
        .Buttons = {"OK"}});
}
