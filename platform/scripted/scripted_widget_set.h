// A widget set without windows, for tests: it records every box it is asked to show and
// answers questions from a script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/widget_set.h"

struct TRecordedBox {
  enum TKind { Message, Question, Error };
  TKind Kind;
  std::string Caption;
  std::string Text;
  int Flags;
  std::vector<std::string> Buttons;

  bool operator==(const TRecordedBox&) const = default;
};

class TScriptedWidgetSet : public TWidgetSet {
 public:
  std::vector<TRecordedBox> Boxes;

  // The answers to the coming questions, first one first. A question with no answer left
  // is answered No.
  std::deque<int> Answers;

  // Runs while a box is "on the screen", after it is recorded.
  std::function<void(const TRecordedBox&)> WhileShown;

  std::unique_ptr<TFormPeer> CreateForm(const TFormDescription& Description, TClickSink Click,
                                        TErrorSink HandleError) override;
  void Run(TFormPeer& MainForm) override;
  void ShowMessage(const TBoxText& Box) override;
  int MessageBox(const TBoxText& Box, int Flags) override;
  void ShowError(const TBoxText& Box) override;

 private:
  void Show(TRecordedBox Box);
};
