// The program's window in this process, on Qt's offscreen platform, with the means to look at
// it and to answer its boxes from a timer, the way a user answers them.
#pragma once

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form_description.h"
#include "tests/support/working_folder.h"

// What a modal box showed, as the user saw it.
struct TSeenBox {
  std::string Caption;
  std::string Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  std::vector<std::string> Buttons;  // their words, without mnemonic marks
  std::string DefaultButton;
  bool ApplicationModal = false;
  bool OwnedByWindow = false;  // belongs to the program's window rather than to no one
  bool CloseBox = false;       // its frame offers to close it
  std::string StandsOver;      // "screen", "window" or "elsewhere": where its middle is
  // As wide as its frame needs to show the whole caption: the caption in the title bar's font,
  // drawn bold, beside four buttons (icon, minimise, maximise, close) as wide as it is high.
  bool WholeCaption = false;
  bool ButtonIcons = false;      // some button shows an icon beside its words
  bool IconAsQtDrawsIt = false;  // its icon's pixels are those of Qt's own box (none for none)

  bool operator==(const TSeenBox&) const = default;
};
void PrintTo(const TSeenBox& Box, std::ostream* Out);

// What to do with a box once it has been looked at.
using TAnswer = std::function<void(QMessageBox& Box)>;
TAnswer PressButton(std::string Words);  // clicks it with the mouse
TAnswer PressKey(Qt::Key Key);           // types it on the box
// Expects Escape and the close command to leave the box open, then presses the button.
TAnswer ExpectUndismissableThenPress(std::string Words);

// From its construction on, looks for every modal box that comes up, records it and answers
// it with the next answer. A box beyond the answers is recorded too, and pressed away with its
// last button, so that a test expecting no box sees it without hanging.
class TBoxAnswerer {
 public:
  explicit TBoxAnswerer(std::vector<TAnswer> Answers = {});
  ~TBoxAnswerer();
  TBoxAnswerer(const TBoxAnswerer&) = delete;
  TBoxAnswerer& operator=(const TBoxAnswerer&) = delete;

  std::vector<TSeenBox> Seen;

 private:
  class TImpl;
  std::unique_ptr<TImpl> Impl;
};

class WindowTest : public testing::Test {
 protected:
  WindowTest();
  ~WindowTest() override;

  // The offscreen platform's one screen, for the windows made from now on; 1920 x 1080 at 96
  // pixels per inch unless a test says otherwise. Qt scales everything by LogicalDpi / BaseDpi
  // on its own; the fonts alone follow LogicalDpi.
  void UseScreen(int Width, int Height, int LogicalDpi = 96, int BaseDpi = 96);

  // Brings the toolkit up and creates Form1, which lists the slots of Folder.
  void CreateWindow();

  // Runs the message loop, with Steps taken once the window is shown and active; the window
  // is closed after them, which ends the loop.
  void WhileRunning(const std::function<void()>& Steps);

  QWidget& Window();
  QPushButton& Button(std::string_view Name);
  QListWidget& List();
  QWidget& Control(const TControlDescription& Described);  // the widget made for it
  std::vector<std::string> ListedNames();

  void ClickRow(int Row);
  void Click(std::string_view ButtonName);

  TWorkingFolder Folder;
};
