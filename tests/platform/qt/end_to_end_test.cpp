// The real korlfix, started in a folder of generated slots and driven only from outside, the
// way a user drives it: rows and buttons clicked with the mouse, boxes answered with the
// keyboard, the window closed with the close command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tests/platform/qt/desktop.h"
#include "tests/platform/qt/program_under_test.h"
#include "tests/support/child_process.h"
#include "tests/support/file_size_limited.h"
#include "tests/support/form1_buttons.h"
#include "tests/support/held_open.h"
#include "tests/support/working_folder.h"
#include "tools/save_image.h"

namespace {

using namespace std::chrono_literals;

struct TPoint {
  int X, Y;
};

// Points in the window's own area, from its design: the middles of the list's rows (13 pixels
// each, inside the list's frame at 8, 8) and of the buttons of the repairs.
TPoint Row(int Index) { return {60, 8 + 2 + 13 * Index + 6}; }
TPoint Middle(const TControlDescription& Button) {
  return {Button.Left + Button.Width / 2, Button.Top + Button.Height / 2};
}
const TPoint CentralHallFixButton = Middle(ButtonOf("CentralHallFix"));
const TPoint CentralHallSwapButton = Middle(ButtonOf("CentralHallSwap"));
const TPoint DoubleHFixButton = Middle(ButtonOf("DoubleHFix"));

// What the program itself wrote on its error output: without the notice of Qt 6.8 that the
// desktop's locale is not UTF-8 (where this machine has not generated it), which tells of the
// machine, not of the program. The test command generates the locales the tests use.
std::string ItsOwnWords(std::string Errors) {
  const std::string Notice = "Detected locale \"", NoticeEnd = "for more information.\n";
  const auto From = Errors.find(Notice);
  const auto To = Errors.find(NoticeEnd, From);
  if (From != std::string::npos && To != std::string::npos &&
      (From == 0 || Errors[From - 1] == '\n')) {
    Errors.erase(From, To + NoticeEnd.size() - From);
  }
  return Errors;
}

// The image-format plugins (Qt's imageformats folder) a running process has mapped, a line
// each.
std::string ImageFormatPluginsOf(pid_t Process) {
  std::ifstream Maps("/proc/" + std::to_string(Process) + "/maps");
  std::string Found;
  for (std::string Line; std::getline(Maps, Line);) {
    const auto Path = Line.find('/');
    if (Path == std::string::npos || Line.find("/imageformats/", Path) == std::string::npos)
      continue;
    const std::string File = Line.substr(Path) + "\n";
    if (Found.find(File) == std::string::npos) Found += File;
  }
  return Found;
}

class EndToEndTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::getenv("DISPLAY")) Desktop = std::make_unique<TWindowManager>();
  }
  static void TearDownTestSuite() { Desktop.reset(); }

  void SetUp() override {
    if (!Desktop) GTEST_SKIP() << "No display: run under xvfb-run";
    std::filesystem::remove_all(Kept);  // from an earlier run
    std::string Template = std::filesystem::temp_directory_path() / "korlfix-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(Template.data()), nullptr);
    Logs = Template;
    std::filesystem::create_directory(Logs / "runtime");  // mkdtemp's mode: the owner's only
    std::filesystem::permissions(Logs / "runtime", std::filesystem::perms::owner_all);
  }

  void TearDown() override {
    if (HasFailure() && Program) KeepWhatWasSeen();
    Program.reset();
    if (!Logs.empty()) std::filesystem::remove_all(Logs);
  }

  void Write(const std::string& Name, const TSaveImage& Image) {
    Image.WriteTo(Folder.Path() / Name);
    Expected[Name] = Image.Bytes();
  }

  // Environment entries ("NAME=value") come on top of this process's own. Call it in
  // ASSERT_NO_FATAL_FAILURE: without a window, what follows would wait on xwininfo's prompt to
  // click one.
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
    Note("the window " + Window + " shows");
    ASSERT_EQ(WaitForActiveWindow("KORL Fix").Title, "KORL Fix");
  }

  void Click(TPoint Point) {
    Note("click at " + std::to_string(Point.X) + "," + std::to_string(Point.Y));
    ClickAt(Window, Point.X, Point.Y);
  }

  // Expects a box captioned Caption to come up with the focus; the box, to answer, if it did.
  std::optional<std::string> ExpectBox(const std::string& Caption) {
    const TActiveWindow Active = WaitForActiveWindow(Caption);
    EXPECT_EQ(Active.Title, Caption);
    Note("the focus is on " + Active.Window + " \"" + Active.Title + "\"");
    if (Active.Title != Caption) return std::nullopt;
    return Active.Window;
  }

  // A key typed into the box that has the focus, for what it does not do: the box stays.
  void Type(const std::string& Box, const std::string& Key) {
    Note("key " + Key + " into " + Box);
    PressKey(Key);
  }

  // Answers the box with a key, and waits for it to go. Should the key have been lost (the box
  // is still there 5 s later), it is typed again, while that same box still has the focus and
  // only then, so that it can reach no other window.
  void Answer(const std::string& Box, const std::string& Key) {
    for (int Try = 0; Try < 4 && ActiveWindow().Window == Box; ++Try) {
      if (Try > 0) std::cerr << "The box stayed 5 s after " << Key << ": typed again\n";
      Type(Box, Key);
      if (WaitUntilGone(Box, 5s)) return;
    }
    ADD_FAILURE() << "the box stayed after " << Key << ", or lost the focus";
  }

  // Expects a box captioned Caption to come up with the focus, and answers it with Key.
  void ExpectBox(const std::string& Caption, const std::string& Key) {
    if (const auto Box = ExpectBox(Caption)) Answer(*Box, Key);
  }

  void ExpectTheWindowActive() { EXPECT_EQ(WaitForActiveWindow("KORL Fix").Title, "KORL Fix"); }

  void Close(const std::string& Target) {
    Note("close " + Target);
    CloseWindow(Target);
  }

  // The close command; the program must end at once, quietly, having written nothing more.
  // Up to then it has loaded none of Qt's image-format plugins: its icon is built in, its
  // boxes look up no icon, and an error box's stop icon, where the desktop's theme has none,
  // is read as the PNG Qt holds it in.
  void CloseAndExpectACleanEnd() {
    EXPECT_EQ(ImageFormatPluginsOf(Program->Id()), "");
    Close(Window);
    const auto Status = Program->WaitForExit(20s);
    EXPECT_EQ(Status, std::optional<int>(0))
        << (Status                                  ? ""
            : FindWindow(Program->Id(), "KORL Fix") ? "the window is still shown"
                                                    : "the window has gone, the program runs on");
    EXPECT_EQ(ReadWholeFile(Logs / "stdout"), std::vector<unsigned char>{});
    const auto Errors = ReadWholeFile(Logs / "stderr");
    EXPECT_EQ(ItsOwnWords(std::string(Errors.begin(), Errors.end())), "");
    std::map<std::string, std::vector<unsigned char>> Found;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder.Path())) {
      Found[Entry.path().filename().string()] = ReadWholeFile(Entry.path());
    }
    EXPECT_TRUE(Found == Expected) << "the folder holds other files or other bytes";
  }

  // What the test did, with the time since it started, for the record of a failed run.
  void Note(const std::string& What) {
    const std::chrono::duration<double> Since = std::chrono::steady_clock::now() - Began;
    Journal += std::to_string(Since.count()) + " s: " + What + "\n";
  }

  // The program's output, a picture of the screen and what the desktop looked like, kept in
  // the build tree when a test fails, while the program still runs if it does.
  void KeepWhatWasSeen() {
    std::filesystem::create_directories(Kept);
    for (const char* Name : {"stdout", "stderr"}) std::filesystem::copy(Logs / Name, Kept / Name);
    const auto Status = Program->WaitForExit(0ms);
    const TActiveWindow Active = ActiveWindow();
    std::ofstream State(Kept / "state.txt");
    State << Journal << "program: "
          << (Status ? "ended with status " + std::to_string(*Status) : "still running") << "\n"
          << "window manager: " << (Desktop->Running() ? "running" : "ended") << "\n"
          << "its windows:\n"
          << WindowsOf(Program->Id()) << "active window: " << Active.Window << " \"" << Active.Title
          << "\"\n";
    if (!Status) {  // where each of its threads waits
      const auto Tasks = std::filesystem::path("/proc") / std::to_string(Program->Id()) / "task";
      std::error_code Gone;
      for (const auto& Task : std::filesystem::directory_iterator(Tasks, Gone)) {
        std::ifstream Stat(Task.path() / "stat"), Wchan(Task.path() / "wchan");
        std::string Line, Waits;
        std::getline(Stat, Line);
        std::getline(Wchan, Waits);
        State << Line << " waits in " << Waits << "\n";
      }
    }
    try {
      TakeScreenshot("root", Kept / "screen.png");
    } catch (const std::exception& Error) {
      State << Error.what() << "\n";
    }
    std::cerr << "Kept the program's output and the screen in " << Kept.string() << "\n";
  }

  static std::unique_ptr<TWindowManager> Desktop;
  const std::chrono::steady_clock::time_point Began = std::chrono::steady_clock::now();
  std::string Journal;
  const std::filesystem::path Kept = std::filesystem::path(KORLFIX_FAILED_RUNS) /
                                     testing::UnitTest::GetInstance()->current_test_info()->name();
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
  ASSERT_NO_FATAL_FAILURE(Start());

  const TFrame Frame = FrameOf(Window);
  EXPECT_EQ(Frame.X, Form1Description.Left);
  EXPECT_EQ(Frame.Y, Form1Description.Top);
  EXPECT_EQ(Frame.ClientWidth, Form1Description.ClientWidth);
  EXPECT_EQ(Frame.ClientHeight, Form1Description.ClientHeight);

  Click(Row(1));
  TakeScreenshot(Window, KORLFIX_SCREENSHOT);
  CloseAndExpectACleanEnd();
}

TEST_F(EndToEndTest, RunsTheThreeRepairs) {
  Write("slot0.sav", CentralHallSave());
  Write("slot2.sav", SurveillanceRoomSave());
  ASSERT_NO_FATAL_FAILURE(Start());

  Click(Row(0));
  Click(CentralHallFixButton);
  ExpectBox("korlfix", "Return");  // "Save game fixed"
  ExpectTheWindowActive();
  TSaveImage Slot0 = CentralHallSave();
  Slot0.CentralHallState = 2;
  Slot0.CentralHallFlags = 0;
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot0.sav"), Slot0.Bytes());

  Click(CentralHallSwapButton);  // the row is still selected
  const auto Question = ExpectBox("Swap Rooms");
  ASSERT_TRUE(Question);
  Type(*Question, "Escape");
  Close(*Question);
  ::usleep(300'000);
  EXPECT_EQ(WaitForActiveWindow("Swap Rooms", 0ms).Title, "Swap Rooms") << "the question went away";
  Answer(*Question, "n");
  ExpectTheWindowActive();
  EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot0.sav"), Slot0.Bytes());

  Click(CentralHallSwapButton);
  ExpectBox("Swap Rooms", "Return");              // Yes, the default
  if (const auto Moved = ExpectBox("korlfix")) {  // "Player moved", its picture beside the window's
    TakeScreenshot(*Moved, KORLFIX_MESSAGE_SCREENSHOT);
    Answer(*Moved, "space");
  }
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
  ASSERT_NO_FATAL_FAILURE(Start({"LANG=de_DE.UTF-8", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="}));

  Click(Row(0));
  Click(CentralHallSwapButton);
  // Found by the focus, since a search by its title finds the main window too.
  const auto Box = ExpectBox("Swap Rooms");
  ASSERT_TRUE(Box);
  TakeScreenshot(*Box, KORLFIX_QUESTION_SCREENSHOT);
  Answer(*Box, "n");
  ExpectTheWindowActive();
  CloseAndExpectACleanEnd();
}

// Two copies of the program on one save: the second is refused while the first asks, and the
// first's Yes then moves the player, as on Windows, where the second copy's open is refused.
TEST_F(EndToEndTest, ASecondCopyIsRefusedWhileTheFirstAsksAndTheFirstsYesThenMovesThePlayer) {
  Write("slot0.sav", CentralHallSave());
  ASSERT_NO_FATAL_FAILURE(Start());
  Click(Row(0));
  Click(CentralHallSwapButton);
  const auto Question = ExpectBox("Swap Rooms");
  ASSERT_TRUE(Question);

  {
    TProcess Second({ProgramUnderTest()}, Logs / "second-stdout", Logs / "second-stderr",
                    {"QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + (Logs / "runtime").string()});
    std::optional<std::string> Found;
    ASSERT_TRUE(WaitUntil(20s, [&] {
      return (Found = FindWindow(Second.Id(), "KORL Fix")).has_value();
    })) << "the second copy's window did not show";
    Note("the second copy's window " + *Found + " shows");
    ASSERT_TRUE(WaitUntil(20s, [&] { return ActiveWindow().Window == *Found; }));
    ClickAt(*Found, Row(0).X, Row(0).Y);
    ClickAt(*Found, CentralHallFixButton.X, CentralHallFixButton.Y);
    const auto Refusal = ExpectBox("korlfix");  // the open error: the file is in use
    ASSERT_TRUE(Refusal);
    EXPECT_EQ(FindWindow(Second.Id(), "korlfix"), Refusal) << "not the second copy's box";
    Answer(*Refusal, "Return");
    EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot0.sav"), Expected["slot0.sav"]);
    Close(*Found);
    EXPECT_EQ(Second.WaitForExit(20s), std::optional<int>(0));
  }

  Activate(*Question);
  ExpectBox("Swap Rooms", "Return");  // Yes, the default button
  ExpectBox("korlfix", "Return");     // "Player moved"
  Expected["slot0.sav"] = SurveillanceRoomSave().Bytes();
  CloseAndExpectACleanEnd();
}

// Blocks the signals in this thread while it lives, so that a program started meanwhile starts
// with them blocked: a signal mask is inherited through exec.
class TSignalsBlocked {
 public:
  explicit TSignalsBlocked(std::initializer_list<int> Signals) {
    sigset_t Blocked;
    sigemptyset(&Blocked);
    for (const int Signal : Signals) sigaddset(&Blocked, Signal);
    ::pthread_sigmask(SIG_BLOCK, &Blocked, &Previous);
  }
  ~TSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &Previous, nullptr); }
  TSignalsBlocked(const TSignalsBlocked&) = delete;
  TSignalsBlocked& operator=(const TSignalsBlocked&) = delete;

 private:
  sigset_t Previous;
};

// The signals a process blocks, as /proc tells them of its main thread: bit N-1 for signal N.
unsigned long long BlockedSignalsOf(pid_t Process) {
  std::ifstream Status("/proc/" + std::to_string(Process) + "/status");
  for (std::string Line; std::getline(Status, Line);) {
    if (Line.starts_with("SigBlk:")) return std::stoull(Line.substr(7), nullptr, 16);
  }
  return ~0ull;
}

// Started by a program that blocks the lease break's signal and the ending signals, korlfix
// still lets go of the save at once when another program opens it while the question waits,
// and not when the kernel's break time (45 s) runs out; and it keeps none of the ending signals
// blocked, which a logout or a kill must still end it with.
TEST_F(EndToEndTest, LetsAReaderInAtOnceThoughStartedWithTheLeaseBreakSignalBlocked) {
  Write("slot0.sav", CentralHallSave());
  const std::initializer_list<int> Signals = {SIGURG, SIGTERM, SIGINT, SIGHUP, SIGQUIT};
  {
    const TSignalsBlocked Blocked(Signals);
    Start();
  }
  const unsigned long long Blocked = BlockedSignalsOf(Program->Id());
  for (const int Signal : Signals) {
    EXPECT_EQ(Blocked & (1ull << (Signal - 1)), 0u) << sigabbrev_np(Signal) << " still blocked";
  }
  Click(Row(0));
  Click(CentralHallSwapButton);
  const auto Question = ExpectBox("Swap Rooms");
  ASSERT_TRUE(Question);

  TChildProcess Reader([&] {
    char Byte = 0;
    const int Fd = ::open((Folder.Path() / "slot0.sav").c_str(), O_RDONLY);
    const bool Read = Fd >= 0 && ::read(Fd, &Byte, 1) == 1;
    ::close(Fd);
    return std::string(Read ? "read" : "refused");
  });
  if (!Reader.EndsWithin(2s)) {
    // Its SIGTERM would be blocked too: ended so that the reader gets in and the test ends.
    ::kill(Program->Id(), SIGKILL);
    FAIL() << "the reader still waits 2 s later";
  }
  EXPECT_EQ(Reader.Result(), "read");

  Answer(*Question, "Return");     // Yes: the reader has gone, and changed nothing
  ExpectBox("korlfix", "Return");  // "Player moved"
  Expected["slot0.sav"] = SurveillanceRoomSave().Bytes();
  CloseAndExpectACleanEnd();
}

// Under ulimit -f 8, the swap's second write meets the limit: korlfix undoes the first and says
// so in its error box, where the limit's signal would have ended it with the pair mixed.
TEST_F(EndToEndTest, UndoesAndTellsASwapCutShortByAFileSizeLimitAndGoesOn) {
  Write("slot0.sav", CentralHallSave());
  {
    const TFileSizeLimited Limited(8192);
    ASSERT_NO_FATAL_FAILURE(Start());
  }
  Click(Row(0));
  Click(CentralHallSwapButton);
  ExpectBox("Swap Rooms", "Return");  // Yes
  ExpectBox("korlfix", "Return");     // the write error: "... The save game was left unchanged"
  ExpectTheWindowActive();
  CloseAndExpectACleanEnd();
}

TEST_F(EndToEndTest, ShowsErrorsInABoxAndGoesOn) {
  Write("slot3.sav", SurveillanceRoomSave());
  TSaveImage TooShort;
  TooShort.Length = 1000;
  Write("slot4.sav", TooShort);
  ASSERT_NO_FATAL_FAILURE(Start());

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
