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

void TScriptedWidgetSet::ShowMessage(const std::string& Caption, const std::string& Text) {
  Show({TRecordedBox::Message, Text, Caption, MB_OK, {"OK"}});
}

int TScriptedWidgetSet::MessageBox(const std::string& Text, const std::string& Caption, int Flags) {
  if (Flags != MB_YESNO)
    throw std::logic_error("The scripted widget set asks Yes/No questions only");
  Show({TRecordedBox::Question, Text, Caption, Flags, {"Yes", "No"}});
  if (Answers.empty()) return IDNO;
  const int Answer = Answers.front();
  Answers.pop_front();
  return Answer;
}

void TScriptedWidgetSet::ShowError(const std::string& Caption, const std::string& Text) {
  Show({TRecordedBox::Error, Text, Caption, MB_ICONSTOP | MB_OK, {"OK"}});
}
