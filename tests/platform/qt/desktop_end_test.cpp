// The real korlfix when its desktop goes away under it (a logout, the X server or XWayland
// ending): Qt says the X connection broke and ends the program, which must end as a bare Qt
// window does, with status 1 and no crash, whether it was idle or a box or the question was
// waiting, and must write nothing on the way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/platform/qt/desktop.h"
#include "tests/platform/qt/program_under_test.h"
#include "tests/support/working_folder.h"
#include "tools/save_image.h"

namespace {

using namespace std::chrono_literals;

// Points in the window's own area, from its design: the first row of the list and two buttons.
struct TPoint {
  int X, Y;
};
constexpr TPoint FirstRow{60, 16};
constexpr TPoint CentralHallFixButton{84, 140};
constexpr TPoint CentralHallSwapButton{84, 172};

struct TEndCase {
  const char* Title;
  std::optional<TPoint> Button;  // pressed on the first slot before the desktop ends
  const char* Waiting;           // the caption of the box then shown
  bool Repaired;                 // whether the save holds the repair by then
};

void PrintTo(const TEndCase& Case, std::ostream* Out) { *Out << Case.Title; }

const TEndCase Cases[] = {
    {"Idle", std::nullopt, "", false},
    {"WhileAMessageBoxIsShown", CentralHallFixButton, "korlfix", true},  // "Save game fixed"
    {"WhileTheQuestionIsShown", CentralHallSwapButton, "Swap Rooms", false},
};

class DesktopEndTest : public testing::TestWithParam<TEndCase> {
 protected:
  void SetUp() override {
    std::string Template = std::filesystem::temp_directory_path() / "korlfix-end-XXXXXX";
    ASSERT_NE(::mkdtemp(Template.data()), nullptr);
    Logs = Template;
    std::filesystem::create_directory(Logs / "runtime");
    std::filesystem::permissions(Logs / "runtime", std::filesystem::perms::owner_all);
    // An X server of this test's own, to end: it writes its display's number when ready.
    Server.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten", "tcp",
                                            "-noreset", "-screen", "0", "1920x1080x24"},
                   Logs / "display", Logs / "server-errors");
    std::string Number;
    ASSERT_TRUE(WaitUntil(20s,
                          [&] {
                            Number = ReadText(Logs / "display");
                            return Number.find('\n') != std::string::npos;
                          }))
        << "Xvfb did not start: " << ReadText(Logs / "server-errors");
    Number.pop_back();
    // The desktop's tools (xdotool, xwininfo) and korlfix reach it through DISPLAY.
    if (const char* Before = ::getenv("DISPLAY")) Display = Before;
    ::setenv("DISPLAY", (":" + Number).c_str(), 1);
  }

  void TearDown() override {
    Program.reset();
    Server.reset();
    if (Display) {
      ::setenv("DISPLAY", Display->c_str(), 1);
    } else {
      ::unsetenv("DISPLAY");
    }
    if (!Logs.empty()) std::filesystem::remove_all(Logs);
  }

  std::filesystem::path Logs;
  std::optional<std::string> Display;  // this process's own, given back at the end
  TWorkingFolder Folder;
  std::optional<TProcess> Server;
  std::optional<TProcess> Program;
};

TEST_P(DesktopEndTest, EndsWithStatusOneAndWritesNothing) {
  const TEndCase& Case = GetParam();
  const auto Save = Folder.Path() / "slot0.sav";
  CentralHallSave().WriteTo(Save);
  Program.emplace(std::vector<std::string>{ProgramUnderTest()}, Logs / "stdout", Logs / "stderr",
                  std::vector<std::string>{"QT_QPA_PLATFORM=xcb",
                                           "XDG_RUNTIME_DIR=" + (Logs / "runtime").string()});
  std::optional<std::string> Window;
  ASSERT_TRUE(WaitUntil(20s, [&] { return (Window = FindWindow(Program->Id(), "KORL Fix")); }))
      << "The window did not show: " << ReadText(Logs / "stderr");
  TSaveImage Expected = CentralHallSave();
  if (Case.Button) {
    ClickAt(*Window, FirstRow.X, FirstRow.Y);
    ClickAt(*Window, Case.Button->X, Case.Button->Y);
    ASSERT_TRUE(WaitUntil(20s, [&] { return FindWindow(Program->Id(), Case.Waiting); }))
        << "No box \"" << Case.Waiting << "\" came up; the program's windows:\n"
        << WindowsOf(Program->Id());
  }
  if (Case.Repaired) {
    Expected.CentralHallState = 2;
    Expected.CentralHallFlags = 0;
  }

  ::kill(Server->Id(), SIGTERM);
  ASSERT_TRUE(Server->WaitForExit(20s)) << "The X server did not end";
  const auto Status = Program->WaitForExit(20s);
  ASSERT_TRUE(Status) << "korlfix runs on without its desktop";
  // -1: ended by a signal (SIGSEGV, at the program's end).
  EXPECT_EQ(*Status, 1) << ReadText(Logs / "stderr");
  EXPECT_NE(ReadText(Logs / "stderr").find("The X11 connection broke"), std::string::npos)
      << ReadText(Logs / "stderr");
  EXPECT_EQ(ReadText(Logs / "stdout"), "");
  EXPECT_EQ(ReadWholeFile(Save), Expected.Bytes());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path()), {}), 1)
      << "the folder holds other files";
}

INSTANTIATE_TEST_SUITE_P(States, DesktopEndTest, testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Title); });

}  // namespace
