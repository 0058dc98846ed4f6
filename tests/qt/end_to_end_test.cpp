// The real korlfix, started in a folder of generated slots and driven only from outside, the
// way a user drives it: rows and buttons clicked with the mouse, boxes answered with the
// keyboard, the window closed with the close command.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "tests/qt/desktop.h"
#include "tests/support/held_open.h"
#include "tests/support/working_folder.h"
#include "tools/save_image.h"

namespace {

using namespace std::chrono_literals;

struct TPoint {
  int X, Y;
};

// Points in the window's own area, from its design: the middles of the list's rows (13 pixels
// each, inside the list's frame at 8, 8) and of the three buttons.
TPoint Row(int Index) { return {60, 8 + 2 + 13 * Index + 6}; }
constexpr TPoint CentralHallFixButton{84, 140};
constexpr TPoint CentralHallSwapButton{84, 172};
constexpr TPoint DoubleHFixButton{84, 204};

// The program built here, or another build of it named by KORLFIX_PROGRAM (the one the
// Debian package installs, say).
std::string ProgramUnderTest() {
  const char* Other = ::getenv("KORLFIX_PROGRAM");
  return Other && *Other ? Other : KORLFIX_PROGRAM;
}

class EndToEndTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::getenv("DISPLAY")) Desktop = std::make_unique<TWindowManager>();
  }
  static void TearDownTestSuite() { Desktop.reset(); }

  void SetUp() override {
    if (!Desktop) GTEST_SKIP() << "No display: run under xvfb-run";
    char Template[] = "/tmp/korlfix-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(Template), nullptr);
    Logs = Template;
    std::filesystem::create_directory(Logs / "runtime");  // mkdtemp's mode: the owner's only
    std::filesystem::permissions(Logs / "runtime", std::filesystem::perms::owner_all);
  }

  void TearDown() override {
    Program.reset();
    if (!Logs.empty()) std::filesystem::remove_all(Logs);
  }

  void Write(const std::string& Name, const TSaveImage& Image) {
    Image.WriteTo(Folder.Path() / Name);
    Expected[Name] = Image.Bytes();
  }

  // Environment entries ("NAME=value") come on top of this process's own.
  void Start(std::vector<std::string> Environment = {}) {
    Environment.push_back("QT_QPA_PLATFORM=xcb");
    Environment.push_back("XDG_RUNTIME_DIR=" + (Logs / "runtime").string());
    Program.emplace(std::vector<std::string>{ProgramUnderTest()}, Logs / "stdout", Logs / "stderr",
                    Environment);
    std::optional<std::string> Found;
    for (int Try = 0; Try < 400 && !Found; ++Try) {
      Found = FindWindow(Program->Id(), "KORL Fix");
      if (!Found) ::usleep(50'000);
    }
    ASSERT_TRUE(Found) << "The window did not show";
    Window = *Found;
    ASSERT_EQ(WaitForActiveWindow("KORL Fix"), "KORL Fix");
  }

  void Click(TPoint Point) { ClickAt(Window, Point.X, Point.Y); }

  // Expects a box captioned Caption to come up with the focus, and answers it with Key.
  void ExpectBox(const std::string& Caption, const std::string& Key) {
    EXPECT_EQ(WaitForActiveWindow(Caption), Caption);
    PressKey(Key);
  }

  void ExpectTheWindowActive() { EXPECT_EQ(WaitForActiveWindow("KORL Fix"), "KORL Fix"); }

  // The close command; the program must end at once, quietly, having written nothing more.
  void CloseAndExpectACleanEnd() {
    ExpectTheWindowActive();  // a key sent while the focus still moves is lost
    PressKey("alt+F4");
    EXPECT_EQ(Program->WaitForExit(20s), std::optional<int>(0));
    EXPECT_EQ(ReadWholeFile(Logs / "stdout"), std::vector<unsigned char>{});
    const auto Errors = ReadWholeFile(Logs / "stderr");
    EXPECT_EQ(std::string(Errors.begin(), Errors.end()), "");
    std::map<std::string, std::vector<unsigned char>> Found;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder.Path())) {
      Found[Entry.path().filename().string()] = ReadWholeFile(Entry.path());
    }
    EXPECT_TRUE(Found == Expected) << "the folder holds other files or other bytes";
  }

  static std::unique_ptr<TWindowManager> Desktop;
  TWorkingFolder Folder;
  std::filesystem::path Logs;
  std::optional<TProcess> Program;
  std::string Window;
  std::map<std::string, std::vector<unsigned char>> Expected;  // the folder's files and bytes
};

std::unique_ptr<TWindowManager> EndToEndTest::Desktop;

TEST_F(EndToEndTest, OpensAtItsPlaceListingTheSlotsAndClosesCleanly) {
  Write("slot0.sav", CentralHallSave());
  Write("slot2.sav", SurveillanceRoomSave());
  TSaveImage Elsewhere;
  Elsewhere.RoomCodePrimary = 101;
  Write("slot3.sav", Elsewhere);
  Start();

  const TFrame Frame = FrameOf(Window);
  EXPECT_EQ(Frame.X, 960);
  EXPECT_EQ(Frame.Y, 648);
  EXPECT_EQ(Frame.ClientWidth, 174);
  EXPECT_EQ(Frame.ClientHeight, 222);

  Click(Row(1));
  TakeScreenshot(Window, KORLFIX_SCREENSHOT);
  CloseAndExpectACleanEnd();
}

TEST_F(EndToEndTest, RunsTheThreeRepairs) {
  Write("slot0.sav", CentralHallSave());
  Write("slot2.sav", SurveillanceRoomSave());
  Start();

  Click(Row(0));
  Click(CentralHallFixButton);
  ExpectBox("korlfix", "Return");  // "Save game fixed"
  ExpectTheWindowActive();
  TSaveImage Slot0 = CentralHallSave();
  Slot0.CentralHallState = 2;
  Slot0.CentralHallFlags = 0;
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot0.sav"), Slot0.Bytes());

  Click(CentralHallSwapButton);  // the row is still selected
  EXPECT_EQ(WaitForActiveWindow("Swap Rooms"), "Swap Rooms");
  PressKey("Escape");
  PressKey("alt+F4");
  ::usleep(300'000);
  EXPECT_EQ(WaitForActiveWindow("Swap Rooms", 0ms), "Swap Rooms") << "the question went away";
  PressKey("n");
  ExpectTheWindowActive();
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot0.sav"), Slot0.Bytes());

  Click(CentralHallSwapButton);
  ExpectBox("Swap Rooms", "Return");  // Yes, the default
  ExpectBox("korlfix", "space");      // "Player moved"
  ExpectTheWindowActive();
  Slot0.RoomCodePrimary = 114;
  Slot0.RoomCodeSecondary = 42;
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot0.sav"), Slot0.Bytes());

  Click(Row(1));
  Click(DoubleHFixButton);
  ExpectBox("korlfix", "Return");  // "Double H Fixed"
  ExpectTheWindowActive();
  TSaveImage Slot2 = SurveillanceRoomSave();
  Slot2.DoubleHState = 0;
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot2.sav"), Slot2.Bytes());

  Expected["slot0.sav"] = Slot0.Bytes();
  Expected["slot2.sav"] = Slot2.Bytes();
  CloseAndExpectACleanEnd();
}

// On a German desktop the question's buttons are Qt's German words, "Ja" and "Nein"; "n"
// still answers No. The picture of the box goes beside the window's.
TEST_F(EndToEndTest, AsksInTheDesktopsLanguageOnAGermanDesktop) {
  Write("slot0.sav", CentralHallSave());
  // Empty variables count as unset, for Qt as for the C library.
  Start({"LANG=de_DE.UTF-8", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="});

  Click(Row(0));
  Click(CentralHallSwapButton);
  ASSERT_EQ(WaitForActiveWindow("Swap Rooms"), "Swap Rooms");
  // The box has the focus: found by that, since a search by its title finds the main window too.
  std::string Box = RunCommand({"xdotool", "getactivewindow"}).Output;
  Box.erase(Box.find_last_not_of('\n') + 1);
  TakeScreenshot(Box, KORLFIX_QUESTION_SCREENSHOT);
  PressKey("n");
  ExpectTheWindowActive();
  CloseAndExpectACleanEnd();
}

TEST_F(EndToEndTest, ShowsErrorsInABoxAndGoesOn) {
  Write("slot3.sav", SurveillanceRoomSave());
  TSaveImage TooShort;
  TooShort.Length = 1000;
  Write("slot4.sav", TooShort);
  Start();

  {
    THeldOpen Game((Folder.Path() / "slot3.sav").string(), THold::Plain);
    Click(Row(0));
    Click(DoubleHFixButton);
    ExpectBox("korlfix", "Return");  // the open error
    ExpectTheWindowActive();
    EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot3.sav"), Expected["slot3.sav"]);
  }
  Click(Row(1));
  Click(CentralHallFixButton);
  ExpectBox("korlfix", "Return");  // too short to be a save
  ExpectTheWindowActive();

  Click(Row(0));
  Click(DoubleHFixButton);
  ExpectBox("korlfix", "Return");  // "Double H Fixed": the window still works
  ExpectTheWindowActive();
  TSaveImage Slot3 = SurveillanceRoomSave();
  Slot3.DoubleHState = 0;
  Expected["slot3.sav"] = Slot3.Bytes();
  CloseAndExpectACleanEnd();
}

}  // namespace
