#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/file_errors.h"
#include "platform/forms.h"
#include "platform/published.h"
#include "platform/scripted/scripted_widget_set.h"

// A form with nothing in it, for a start whose window cannot be built.
class TEmptyForm : public TForm {
 public:
  using TForm::TForm;
};

template <>
struct TFormResource<TEmptyForm> {
  static constexpr TFormDescription Description = {.Name = "EmptyForm",
                                                   .Caption = "Empty",
                                                   .BorderStyle = bsDialog,
                                                   .ClientWidth = 100,
                                                   .ClientHeight = 100,
                                                   .Left = 0,
                                                   .Top = 0,
                                                   .Color = clBtnFace,
                                                   .Font = {"MS Sans Serif", -11, clWindowText},
                                                   .PixelsPerInch = 96,
                                                   .TextHeight = 13,
                                                   .OnCreate = {},
                                                   .Controls = {}};
  static constexpr TPublished<TEmptyForm> Published = {.Fields = {}, .Methods = {}};
};

namespace {

TEST(TitleFromProgramFile, NameWithoutFolderCutAtTheFirstDotRestLowerCase) {
  const std::pair<const char*, const char*> Cases[] = {
      {"/usr/bin/korlfix", "korlfix"},
      {"C:\\Games\\KORL\\KorlFix.exe", "Korlfix"},
      {"KORLFIX.EXE", "Korlfix"},
      {"ZAZA.EXE", "Zaza"},  // both ends of the upper-case range
      {"/opt/my.tools/Korl.Fix.exe", "Korl"},
      {"./a.out", "a"},
      {"", ""},
      // Beyond A-Z, Unicode's letters; the first character stays whole, however many bytes
      // UTF-8 gives it.
      {"K\xc3\x96RLFIX.EXE", "K\xc3\xb6rlfix"},      // KÖRLFIX: Körlfix
      {"C:\\Spiele\\\xc3\x96RL.EXE", "\xc3\x96rl"},  // ÖRL: Örl
      {"\xd0\x9a\xd0\x9e\xd0\xa0\xd0\x9b.exe", "\xd0\x9a\xd0\xbe\xd1\x80\xd0\xbb"},  // КОРЛ: Корл
      {"\xef\xbc\xab\xef\xbc\xaf\xef\xbc\xb2\xef\xbc\xac.exe",  // full-width KORL
       "\xef\xbc\xab\xef\xbd\x8f\xef\xbd\x92\xef\xbd\x8c"},
      {"/opt/\xf0\x90\x90\x80KORL", "\xf0\x90\x90\x80korl"},  // a first character of four bytes
      {"\xc3\xb6RL", "\xc3\xb6rl"},                           // a small first letter stays small
  };
  for (const auto& [Path, Title] : Cases) EXPECT_EQ(TitleFromProgramFile(Path), Title) << Path;
}

#ifndef _WIN32
// A Linux file name is bytes: what is not UTF-8 in it reaches the title as it is.
TEST(TitleFromProgramFile, KeepsTheBytesThatAreNotUtf8) {
  EXPECT_EQ(TitleFromProgramFile("/usr/bin/K\xd6RL\xff\xc3X.bin"), "K\xd6rl\xff\xc3x");
  EXPECT_EQ(TitleFromProgramFile("\x80KORL"), "\x80korl");
}
#endif

TEST(ErrorBoxText, AddsAFullStopWhenTheLastCharacterSortsAfterIt) {
  const std::pair<const char*, const char*> Cases[] = {
      {"Disk full", "Disk full."},
      {"Error 5", "Error 5."},
      {"Done.", "Done."},
      {"Really?", "Really?."},
      {"Why!", "Why!"},
      {"(x)", "(x)"},
      // A system's text in its own language may end in a letter beyond ASCII (UTF-8 here).
      {"Fichier occup\xc3\xa9", "Fichier occup\xc3\xa9."},
      {"", ""},
  };
  for (const auto& [Message, Text] : Cases) EXPECT_EQ(ErrorBoxText(Message), Text) << Message;
}

TEST(FileErrorMessage, TrimsTheSystemsTrailingBlanksAndFullStops) {
  EXPECT_EQ(FileErrorMessage("Cannot open file", "/s/slot0.sav", "Access is denied.\r\n"),
            "Cannot open file \"/s/slot0.sav\". Access is denied");
  EXPECT_EQ(FileErrorMessage("Cannot open file", "/s/slot0.sav", "No such file. . \t"),
            "Cannot open file \"/s/slot0.sav\". No such file");
}

// Before the message loop nothing catches what building the window raises: the application
// tells it once, in the error box where the toolkit is up and on standard error where it is
// not, ends with status 1 and shows no window.
TEST(StartError, IsToldOnceAndTheProgramEndsWithStatusOne) {
  struct TCase {
    const char* Title;
    bool WithToolkit;
    std::vector<TRecordedBox> Boxes;
    std::string Line;
  };
  const std::string NoWindows = "The scripted widget set shows boxes only, no windows";
  const TCase Cases[] = {
      {"InTheErrorBox",
       true,
       {{.Kind = TRecordedBox::Error,
         .Caption = Application.Title,
         .Text = NoWindows + ".",
         .Flags = MB_ICONSTOP | MB_OK,
         .Buttons = {"OK"}}},
       ""},
      {"OnStandardErrorWithoutAToolkit",
       false,
       {},
       Application.Title + ": The application has no widget set: call Initialize first\n"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Title);
    auto Scripted = std::make_unique<TScriptedWidgetSet>();
    TScriptedWidgetSet& Boxes = *Scripted;
    Application.UseWidgetSet(Case.WithToolkit ? std::move(Scripted) : nullptr);
    testing::internal::CaptureStderr();
    TEmptyForm* First = nullptr;
    TEmptyForm* Second = nullptr;
    EXPECT_NO_THROW(Application.CreateForm(First));
    EXPECT_NO_THROW(Application.CreateForm(Second));  // not tried, nor told again
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Case.Line);
    EXPECT_EQ(Boxes.Boxes, Case.Boxes);
    EXPECT_NO_THROW(Application.Run());  // shows nothing, and frees the toolkit
    EXPECT_EQ(Application.ExitCode, 1);
    Application.ExitCode = 0;
    Application.UseWidgetSet(nullptr);
  }
}

}  // namespace
