// The list and the buttons: which slots are listed, which repair each button runs, and
// every box it brings up, answered the way a user answers it.
#include <stdlib.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "tests/platform/qt/window_fixture.h"
#include "tests/support/form1_buttons.h"
#include "tests/support/held_open.h"
#include "tests/support/repair_cases.h"
#include "tools/save_image.h"
#include "window/Unit1.h"

namespace {

using Seen_ = std::vector<TSeenBox>;

// The boxes' buttons follow the desktop's language (locale_test.cpp tries German): here they
// are Qt's English words, whatever the desktop running the tests speaks. Set before Qt first
// reads the locale, which it does once per process.
const bool EnglishDesktop = [] {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::unsetenv("LANGUAGE");
  return true;
}();

// The window's buttons, from its description.
std::vector<std::string> AllButtons() {
  std::vector<std::string> Names;
  for (const TControlDescription* Button : ButtonsFromTheTop()) Names.emplace_back(Button->Name);
  return Names;
}

TSeenBox Message(const std::string& Text) {
  return {.Caption = Application.Title,
          .Text = Text,
          .Icon = QMessageBox::NoIcon,
          .Buttons = {"OK"},
          .DefaultButton = "OK",
          .ApplicationModal = true,
          .OwnedByWindow = false,
          .CloseBox = true,
          .StandsOver = "screen",
          .WholeCaption = true,
          .IconAsQtDrawsIt = true};
}

TSeenBox Question(const std::string& Text) {
  return {.Caption = "Swap Rooms",
          .Text = Text,
          .Icon = QMessageBox::NoIcon,
          .Buttons = {"Yes", "No"},
          .DefaultButton = "Yes",
          .ApplicationModal = true,
          .OwnedByWindow = true,
          .StandsOver = "window",
          .WholeCaption = true,
          .IconAsQtDrawsIt = true};
}

TSeenBox Error(const std::string& Text) {
  return {.Caption = Application.Title,
          .Text = Text,
          .Icon = QMessageBox::Critical,
          .Buttons = {"OK"},
          .DefaultButton = "OK",
          .ApplicationModal = true,
          .OwnedByWindow = true,
          .CloseBox = true,
          .StandsOver = "window",
          .WholeCaption = true,
          .IconAsQtDrawsIt = true};
}

const std::string HallQuestion = "Save game is in Central Hall, place in Surveillance Room?";

TEST_F(WindowTest, ListsTheSlotFilesFoundAtStartInSlotOrderWithNoSelection) {
  ASSERT_TRUE(EnglishDesktop);
  TSaveImage().WriteTo(Folder.Path() / "slot2.sav");
  TSaveImage().WriteTo(Folder.Path() / "slot0.sav");
  std::filesystem::create_directory(Folder.Path() / "slot1.sav");
  CreateWindow();
  WhileRunning([&] {
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"slot0.sav", "slot2.sav"}));
    EXPECT_TRUE(List().selectedItems().isEmpty());
    EXPECT_EQ(Form1->ListBox1->ItemIndex, -1);
  });
}

TEST_F(WindowTest, WithoutASelectionNoButtonDoesAnything) {
  TSaveImage().WriteTo(Folder.Path() / "slot0.sav");
  const auto Before = TSaveImage().Bytes();
  CreateWindow();
  WhileRunning([&] {
    TBoxAnswerer Boxes;
    for (const std::string& Name : AllButtons()) Click(Name);
    QTest::keyClick(&Button("Button1"), Qt::Key_Space);  // focused at start
    QTest::keyClick(&Button("Button1"), Qt::Key_Return);
    EXPECT_EQ(Boxes.Seen, Seen_{});
  });
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot0.sav"), Before);
}

TEST_F(WindowTest, AnEmptyFolderGivesAnEmptyListAndSilentButtons) {
  CreateWindow();
  WhileRunning([&] {
    EXPECT_EQ(List().count(), 0);
    TBoxAnswerer Boxes;
    for (const std::string& Name : AllButtons()) Click(Name);
    EXPECT_EQ(Boxes.Seen, Seen_{});
  });
}

struct TClickCase {
  std::string Title;
  std::string Button;
  TSaveImage Save;
  std::vector<std::string> Answers;
  Seen_ Boxes;
  TSaveImage SaveAfter;
};

void PrintTo(const TClickCase& Case, std::ostream* Out) { *Out << Case.Title; }

// Each case of the table of repair cases, on the button of its repair, every box answered the
// way the case answers it. Made when the tests are registered, after the application's title
// is known.
std::vector<TClickCase> ClickCases() {
  std::vector<TClickCase> Cases;
  for (const TRepairCase& Case : RepairCases()) {
    TClickCase Click{Case.Name, std::string(ButtonOf(Case.Repair).Name), Case.Before, {}, {},
                     Case.After};
    for (const TCaseBox& Box : Case.Boxes) {
      if (Box.Kind == TRecordedBox::Question) {
        TSeenBox Asked = Question(Box.Text);
        Asked.Caption = Box.Caption;
        Click.Boxes.push_back(Asked);
        Click.Answers.push_back(Case.Answer == IDYES ? "Yes" : "No");
      } else {
        Click.Boxes.push_back(Message(Box.Text));
        Click.Answers.push_back("OK");
      }
    }
    Cases.push_back(std::move(Click));
  }
  return Cases;
}

class ButtonTest : public WindowTest, public testing::WithParamInterface<TClickCase> {};

TEST_P(ButtonTest, RunsItsRepairOnTheSelectedSlotAndKeepsTheSelection) {
  const TClickCase& Case = GetParam();
  TSaveImage Other;
  Other.Seed = 99;
  Other.WriteTo(Folder.Path() / "slot1.sav");
  Case.Save.WriteTo(Folder.Path() / "slot3.sav");
  CreateWindow();
  WhileRunning([&] {
    ClickRow(1);
    ASSERT_EQ(Form1->ListBox1->ItemIndex, 1);
    std::vector<TAnswer> Answers;
    for (const auto& Words : Case.Answers) Answers.push_back(PressButton(Words));
    TBoxAnswerer Boxes(Answers);
    Click(Case.Button);
    EXPECT_EQ(Boxes.Seen, Case.Boxes);
    EXPECT_EQ(Form1->ListBox1->ItemIndex, 1);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"slot1.sav", "slot3.sav"}));
  });
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot3.sav"), Case.SaveAfter.Bytes());
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot1.sav"), Other.Bytes());
}

INSTANTIATE_TEST_SUITE_P(Clicks, ButtonTest, testing::ValuesIn(ClickCases()),
                         [](const auto& Info) { return Info.param.Title; });

// A dialog frame, read by screen readers as a dialog, yet not a dialog that Escape closes.
TEST_F(WindowTest, EscapeLeavesTheWindowOpen) {
  CreateWindow();
  WhileRunning([&] {
    QTest::keyClick(&Button("Button1"), Qt::Key_Escape);  // focused at start
    QTest::keyClick(&List(), Qt::Key_Escape);
    EXPECT_TRUE(Window().isVisible());
  });
}

// A caption longer than the box's text and buttons widens the box rather than being cut.
TEST_F(WindowTest, ABoxIsWideEnoughForItsWholeCaption) {
  CreateWindow();
  WhileRunning([&] {
    TBoxAnswerer Boxes({PressButton("No")});
    const std::string Caption = "Swap Rooms in the save game of slot3.sav";
    EXPECT_EQ(Application.MessageBox("Go on?", Caption, MB_YESNO), IDNO);
    ASSERT_EQ(Boxes.Seen.size(), 1u);
    EXPECT_EQ(Boxes.Seen[0].Caption, Caption);
    EXPECT_TRUE(Boxes.Seen[0].WholeCaption) << testing::PrintToString(Boxes.Seen[0]);
  });
}

// As a Windows list box: once the user has chosen a slot, the list never loses its selection
// to a click, so a button never silently does nothing after it.
TEST_F(WindowTest, TheSelectedSlotStaysSelectedOnAClickBelowTheLastSlotOrAControlClick) {
  CentralHallSave().WriteTo(Folder.Path() / "slot0.sav");
  CentralHallSave().WriteTo(Folder.Path() / "slot3.sav");
  CreateWindow();
  WhileRunning([&] {
    QListWidget& Rows = List();
    const QRect Last = Rows.visualItemRect(Rows.item(1));
    const QPoint BelowTheLast(Last.center().x(), Last.bottom() + 2 * Last.height());
    ASSERT_FALSE(Rows.itemAt(BelowTheLast));
    ClickRow(1);
    QTest::mouseClick(Rows.viewport(), Qt::LeftButton, {}, BelowTheLast);
    EXPECT_EQ(Form1->ListBox1->ItemIndex, 1) << "after a click below the last slot";
    QTest::mouseClick(Rows.viewport(), Qt::LeftButton, Qt::ControlModifier, Last.center());
    EXPECT_EQ(Form1->ListBox1->ItemIndex, 1) << "after a control-click on the selected slot";
    QTest::keyClick(Rows.viewport(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(Form1->ListBox1->ItemIndex, 1) << "after Ctrl+Space";
    TBoxAnswerer Boxes({PressButton("OK")});
    Click("Button1");
    EXPECT_EQ(Boxes.Seen, Seen_{Message("Save game fixed")});
  });
  EXPECT_NE(ReadWholeFile(Folder.Path() / "slot3.sav"), CentralHallSave().Bytes());
}

// As a Windows list box: with nothing selected, the first key that moves in the list selects
// the first slot, whichever way it moves and also in a list of one; the next key moves on from
// there. A keyboard user repairs the slot the Windows build would.
TEST_F(WindowTest, WithNothingSelectedTheFirstMovingKeySelectsTheFirstSlot) {
  const std::pair<Qt::Key, const char*> Keys[] = {
      {Qt::Key_Down, "Down"},         {Qt::Key_Up, "Up"},
      {Qt::Key_Home, "Home"},         {Qt::Key_End, "End"},
      {Qt::Key_PageDown, "PageDown"}, {Qt::Key_PageUp, "PageUp"},
      {Qt::Key_Right, "Right"},       {Qt::Key_Left, "Left"},
      {Qt::Key_Space, "Space"}};
  CentralHallSave().WriteTo(Folder.Path() / "slot3.sav");
  for (const int Slots : {1, 2}) {
    if (Slots == 2) CentralHallSave().WriteTo(Folder.Path() / "slot0.sav");
    for (const auto& [Key, Name] : Keys) {
      SCOPED_TRACE(std::string(Name) + " in a list of " + std::to_string(Slots));
      CreateWindow();
      WhileRunning([&, Key = Key] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // from Button1 to the list
        ASSERT_EQ(QApplication::focusWidget(), &List());
        ASSERT_EQ(Form1->ListBox1->ItemIndex, -1);
        QTest::keyClick(&List(), Key);
        EXPECT_EQ(Form1->ListBox1->ItemIndex, 0);
        QTest::keyClick(&List(), Qt::Key_Down);
        EXPECT_EQ(Form1->ListBox1->ItemIndex, Slots - 1) << "after a second key, Down";
      });
    }
  }
  // The one slot of a list of one, chosen with Down, is the one the buttons repair.
  std::filesystem::remove(Folder.Path() / "slot0.sav");
  CreateWindow();
  WhileRunning([&] {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(&List(), Qt::Key_Down);
    TBoxAnswerer Boxes({PressButton("OK")});
    Click("Button1");
    EXPECT_EQ(Boxes.Seen, Seen_{Message("Save game fixed")});
  });
  EXPECT_NE(ReadWholeFile(Folder.Path() / "slot3.sav"), CentralHallSave().Bytes());
}

TEST_F(WindowTest, AFocusedButtonIsPressedWithSpaceOrEnter) {
  CentralHallSave().WriteTo(Folder.Path() / "slot0.sav");
  CreateWindow();
  WhileRunning([&] {
    ClickRow(0);
    for (const Qt::Key Key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
      Button("Button1").setFocus();
      TBoxAnswerer Boxes({PressKey(Qt::Key_Return)});
      QTest::keyClick(&Button("Button1"), Key);
      EXPECT_EQ(Boxes.Seen, Seen_{Message("Save game fixed")}) << Key;
    }
  });
}

TEST_F(WindowTest, TheQuestionIsAnsweredOnlyByYesOrNo) {
  CentralHallSave().WriteTo(Folder.Path() / "slot0.sav");
  CreateWindow();
  WhileRunning([&] {
    ClickRow(0);
    TBoxAnswerer Boxes({ExpectUndismissableThenPress("No")});
    Click("Button2");
    EXPECT_EQ(Boxes.Seen, Seen_{Question(HallQuestion)});
  });
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot0.sav"), CentralHallSave().Bytes());
}

// A message, which only tells, goes with Escape as with its OK.
TEST_F(WindowTest, AMessageIsAnsweredByEscapeToo) {
  CentralHallSave().WriteTo(Folder.Path() / "slot0.sav");
  CreateWindow();
  WhileRunning([&] {
    ClickRow(0);
    TBoxAnswerer Boxes({PressKey(Qt::Key_Escape), PressKey(Qt::Key_Return)});
    Click("Button1");
    Click("Button1");
    EXPECT_EQ(Boxes.Seen, (Seen_{Message("Save game fixed"), Message("Save game fixed")}));
  });
}

TEST_F(WindowTest, TheQuestionsDefaultIsYes) {
  CentralHallSave().WriteTo(Folder.Path() / "slot0.sav");
  CreateWindow();
  WhileRunning([&] {
    ClickRow(0);
    TBoxAnswerer Boxes({PressKey(Qt::Key_Return), PressKey(Qt::Key_Return)});
    Click("Button2");
    EXPECT_EQ(Boxes.Seen, (Seen_{Question(HallQuestion), Message("Player moved")}));
  });
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot0.sav"), SurveillanceRoomSave().Bytes());
}

TEST_F(WindowTest, AnOpenErrorIsShownAndTheWindowGoesOnWorking) {
  SurveillanceRoomSave().WriteTo(Folder.Path() / "slot0.sav");
  SurveillanceRoomSave().WriteTo(Folder.Path() / "slot2.sav");
  const std::string OpenError = "Cannot open file \"" + Folder.FullPath("slot2.sav") +
                                "\". The process cannot access the file because it is being "
                                "used by another process.";
  CreateWindow();
  WhileRunning([&] {
    ClickRow(1);
    {
      THeldOpen Game(Folder.FullPath("slot2.sav"), THold::Plain);
      for (const std::string& Name : AllButtons()) {
        TBoxAnswerer Boxes({PressButton("OK")});
        Click(Name);
        EXPECT_EQ(Boxes.Seen, Seen_{Error(OpenError)}) << Name;
        EXPECT_EQ(Form1->ListBox1->ItemIndex, 1) << Name;
      }
    }
    TBoxAnswerer Boxes({PressButton("OK")});
    Click("Button3");
    EXPECT_EQ(Boxes.Seen, Seen_{Message("Double H Fixed")});
  });
  TSaveImage Fixed = SurveillanceRoomSave();
  Fixed.DoubleHState = 0;
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot2.sav"), Fixed.Bytes());
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot0.sav"), SurveillanceRoomSave().Bytes());
}

TEST_F(WindowTest, ASlotMadeAfterStartUpIsNotListed) {
  TSaveImage().WriteTo(Folder.Path() / "slot1.sav");
  CreateWindow();
  TSaveImage().WriteTo(Folder.Path() / "slot0.sav");
  WhileRunning([&] { EXPECT_EQ(ListedNames(), std::vector<std::string>{"slot1.sav"}); });
}

TEST_F(WindowTest, ASlotDeletedAfterStartUpStaysListedAndItsRepairsDoNothing) {
  TSaveImage().WriteTo(Folder.Path() / "slot4.sav");
  CreateWindow();
  std::filesystem::remove(Folder.Path() / "slot4.sav");
  WhileRunning([&] {
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"slot4.sav"});
    ClickRow(0);
    TBoxAnswerer Boxes;
    for (const std::string& Name : AllButtons()) Click(Name);
    EXPECT_EQ(Boxes.Seen, Seen_{});
    EXPECT_EQ(Form1->ListBox1->ItemIndex, 0);
  });
  EXPECT_FALSE(std::filesystem::exists(Folder.Path() / "slot4.sav"));
}

}  // namespace
