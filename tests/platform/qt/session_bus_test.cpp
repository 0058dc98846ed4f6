// The real korlfix on an X display where no D-Bus session bus runs (a bare X session, or
// env -i): it starts none, leaving neither the file dbus-launch writes in ~/.dbus nor a
// process behind. libdbus would run dbus-launch --autolaunch: from its own folder where dbus-x11
// is installed, else from PATH, where this test puts one that only notes that it ran.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/qt/desktop.h"
#include "tests/platform/qt/program_under_test.h"

namespace {

using namespace std::chrono_literals;

// A folder under the build tree, removed with what it holds.
struct TBuildFolder {
  TBuildFolder() {
    std::string Template = KORLFIX_BUILD_FOLDER "/session-bus-XXXXXX";
    if (!::mkdtemp(Template.data())) throw std::runtime_error("mkdtemp");
    Path = Template;
  }
  ~TBuildFolder() { std::filesystem::remove_all(Path); }
  std::filesystem::path Path;
};

// The processes whose environment holds Variable: what a run with it left behind.
std::string ProcessesWith(const std::string& Variable) {
  std::string Found;
  for (const auto& Entry : std::filesystem::directory_iterator("/proc")) {
    const std::string Environment = ReadText(Entry.path() / "environ");
    if (Environment.find(std::string(1, '\0') + Variable + '\0') == std::string::npos &&
        Environment.rfind(Variable + '\0', 0) != 0) {
      continue;
    }
    Found += Entry.path().filename().string() + " " + ReadText(Entry.path() / "comm");
  }
  return Found;
}

TEST(SessionBusTest, WhereNoneRunsItStartsNoneAndLeavesNothingBehind) {
  TBuildFolder Files;
  const auto Home = Files.Path / "home", Tools = Files.Path / "bin";
  std::filesystem::create_directories(Home);
  std::filesystem::create_directories(Tools);
  std::filesystem::create_directory(Files.Path / "runtime");  // no "bus" in it
  {
    std::ofstream Launcher(Tools / "dbus-launch");
    Launcher << "#!/bin/sh\necho \"$@\" >>\"$HOME/dbus-launch-ran\"\nexit 1\n";
  }
  std::filesystem::permissions(Tools / "dbus-launch", std::filesystem::perms::owner_all);
  const TXServer Server(Files.Path);  // ends before its folder goes
  const std::string HomeVariable = "HOME=" + Home.string();
  {
    TProcess Program({"env", "-i", "PATH=" + Tools.string() + ":/usr/bin:/bin", HomeVariable,
                      "DISPLAY=" + Server.Display(),
                      "XDG_RUNTIME_DIR=" + (Files.Path / "runtime").string(), ProgramUnderTest()},
                     Files.Path / "stdout", Files.Path / "stderr");
    // Qt asks for the session bus as the window is shown; xdotool looks on that display.
    ASSERT_TRUE(WaitUntil(20s, [&] {
      return RunCommand({"env", "DISPLAY=" + Server.Display(), "xdotool", "search", "--name",
                         "^KORL Fix$"})
                     .Status == 0 ||
             Program.WaitForExit(0ms).has_value();
    }));
    ASSERT_FALSE(Program.WaitForExit(1s)) << ReadText(Files.Path / "stderr");
  }  // ended
  EXPECT_FALSE(std::filesystem::exists(Home / "dbus-launch-ran"))
      << ReadText(Home / "dbus-launch-ran");
  EXPECT_FALSE(std::filesystem::exists(Home / ".dbus"));
  EXPECT_EQ(ProcessesWith(HomeVariable), "");
}

}  // namespace
