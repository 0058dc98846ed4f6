// The real korlfix on a Wayland desktop (Weston, headless), with Qt's Wayland platform plugin
// and without it: hidden from the program in a mount namespace of its own, as if Debian's
// qt6-wayland were not installed. Without the plugin and without an X display it says so in
// one line, naming what to install, and ends with status 1, in place of Qt's abort; with an X
// display (XWayland) it opens there, as Qt does; with the plugin its window opens on Wayland.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QLibraryInfo>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "tests/platform/qt/desktop.h"
#include "tests/platform/qt/program_under_test.h"
#include "tests/support/working_folder.h"

namespace {

using namespace std::chrono_literals;

// A folder of the test's own, removed with what it holds.
struct TScratch {
  TScratch() {
    std::string Template = std::filesystem::temp_directory_path() / "korlfix-wayland-XXXXXX";
    if (!::mkdtemp(Template.data())) throw std::runtime_error("mkdtemp");
    Path = Template;  // mkdtemp's mode, the owner's only: fit for a runtime folder
  }
  ~TScratch() { std::filesystem::remove_all(Path); }
  std::filesystem::path Path;
};

// Weston on its headless backend, with its socket in a runtime folder of its own.
class TCompositor {
 public:
  TCompositor() {
    Process.emplace(std::vector<std::string>{"weston", "--backend=headless-backend.so",
                                             "--socket=" + Socket, "--idle-time=0"},
                    Files.Path / "weston-out", Files.Path / "weston-err",
                    std::vector<std::string>{"XDG_RUNTIME_DIR=" + RuntimeDir()});
    if (!WaitUntil(20s, [&] { return std::filesystem::exists(RuntimeDir() + "/" + Socket); })) {
      throw std::runtime_error("Weston did not start: " + ReadText(Files.Path / "weston-err"));
    }
  }
  std::string RuntimeDir() const { return Files.Path.string(); }
  void End() { Process.reset(); }
  const std::string Socket = "wayland-korlfix";

 private:
  TScratch Files;
  std::optional<TProcess> Process;  // ended before its folder goes
};

// The platforms folder Qt loads its platform plugins from, and a copy of it without the
// Wayland ones (those qt6-wayland installs), to mount over it.
std::filesystem::path QtPlatforms() {
  return QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms";
}

void CopyWithoutWayland(const std::filesystem::path& To) {
  std::filesystem::create_directory(To);
  for (const auto& Plugin : std::filesystem::directory_iterator(QtPlatforms())) {
    if (Plugin.path().filename().string().find("wayland") != std::string::npos) continue;
    std::filesystem::copy(Plugin.path(), To / Plugin.path().filename());
  }
}

class WaylandTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A mount namespace, as a user may have one: a namespace of users of its own, root in it.
    CanHide = RunCommand({"unshare", "--mount", "--map-root-user", "true"}).Status == 0;
    Compositor = std::make_unique<TCompositor>();
  }
  static void TearDownTestSuite() { Compositor.reset(); }

  // Starts korlfix in the test's folder of saves, with the Wayland plugin hidden or not.
  void Start(bool HidePlugin, const std::vector<std::string>& Variables) {
    std::vector<std::string> Arguments{ProgramUnderTest()};
    if (HidePlugin) {
      CopyWithoutWayland(Files.Path / "platforms");
      Arguments = {"unshare",
                   "--mount",
                   "--map-root-user",
                   "--",
                   "sh",
                   "-c",
                   "mount --bind \"$1\" \"$2\" && exec \"$3\"",
                   "sh",
                   (Files.Path / "platforms").string(),
                   QtPlatforms().string(),
                   ProgramUnderTest()};
    }
    std::vector<std::string> All = Variables;
    All.push_back("XDG_RUNTIME_DIR=" + Compositor->RuntimeDir());
    // TProcess would add this process's environment after these: env -i starts the program
    // with these alone.
    std::vector<std::string> Command{"env", "-i"};
    for (const auto& Variable : EnvironmentWithoutDesktop(All)) Command.push_back(Variable);
    Command.insert(Command.end(), Arguments.begin(), Arguments.end());
    Program.emplace(Command, Files.Path / "stdout", Files.Path / "stderr");
  }

  std::string Errors() { return ReadText(Files.Path / "stderr"); }

  // True once the program has shown its window on Wayland (as Wayland's record of its
  // requests says) or has ended; false if neither within 20 s.
  bool WaitForTheWindowOnWayland() {
    return WaitUntil(20s, [&] {
      return Errors().find(".set_title(\"KORL Fix\")") != std::string::npos ||
             Program->WaitForExit(0ms).has_value();
    });
  }

  static inline bool CanHide = false;
  static inline std::unique_ptr<TCompositor> Compositor;
  TWorkingFolder Folder;  // empty: the program lists no slot
  TScratch Files;
  std::optional<TProcess> Program;  // ended before the folders go
};

TEST_F(WaylandTest, WithoutThePluginSaysWhatToInstallInOneLineAndEndsWithStatusOne) {
  if (!CanHide) GTEST_SKIP() << "No mount namespace can be had here to hide the plugin in";
  const std::vector<std::vector<std::string>> Sessions = {
      {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=" + Compositor->Socket},  // Qt's own choice
      {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + Compositor->Socket},
      {"QT_QPA_PLATFORM=wayland-egl", "WAYLAND_DISPLAY=" + Compositor->Socket},
      // The socket by its full path, and a platform list that goes on to an X display that no
      // server answers.
      {"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:99999",
       "WAYLAND_DISPLAY=" + Compositor->RuntimeDir() + "/" + Compositor->Socket},
  };
  for (const auto& Session : Sessions) {
    SCOPED_TRACE(Session.front());
    Start(true, Session);
    const auto Status = Program->WaitForExit(20s);
    ASSERT_TRUE(Status) << "it runs on: " << Errors();
    EXPECT_EQ(*Status, 1);
    const std::string Display =
        Session.size() > 2 ? "DISPLAY is \":99999\"" : std::string("DISPLAY is not set");
    EXPECT_EQ(Errors(),
              "korlfix: needs Qt's Wayland platform plugin for the Wayland desktop it found, and "
              "it cannot be loaded: install qt6-wayland (" +
                  Display + ", WAYLAND_DISPLAY is \"" + Session.back().substr(16) + "\")\n");
    EXPECT_EQ(ReadText(Files.Path / "stdout"), "");
    Program.reset();
    std::filesystem::remove_all(Files.Path / "platforms");
  }
}

// A Wayland desktop with XWayland: without the plugin, Qt opens the window on X, and so the
// program does not refuse to start.
TEST_F(WaylandTest, WithoutThePluginOpensOnTheXDisplayBesideIt) {
  if (!CanHide) GTEST_SKIP() << "No mount namespace can be had here to hide the plugin in";
  TProcess Server({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset"},
                  Files.Path / "display", Files.Path / "server-errors");
  std::string Number;
  ASSERT_TRUE(WaitUntil(20s,
                        [&] {
                          Number = ReadText(Files.Path / "display");
                          return Number.find('\n') != std::string::npos;
                        }))
      << "Xvfb did not start: " << ReadText(Files.Path / "server-errors");
  Number.pop_back();
  Start(true, {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=" + Compositor->Socket,
               "DISPLAY=:" + Number});
  // xdotool, run from here, looks on that display.
  const std::optional<std::string> Before =
      ::getenv("DISPLAY") ? std::optional<std::string>(::getenv("DISPLAY")) : std::nullopt;
  ::setenv("DISPLAY", (":" + Number).c_str(), 1);
  const bool Shown = WaitUntil(20s, [&] {
    return RunCommand({"xdotool", "search", "--name", "^KORL Fix$"}).Status == 0 ||
           Program->WaitForExit(0ms).has_value();
  });
  const bool OnX = RunCommand({"xdotool", "search", "--name", "^KORL Fix$"}).Status == 0;
  if (Before) {
    ::setenv("DISPLAY", Before->c_str(), 1);
  } else {
    ::unsetenv("DISPLAY");
  }
  EXPECT_TRUE(Shown && OnX) << "no window on the X display: " << Errors();
  Program.reset();
}

// With the plugin, the window opens on Wayland with its title.
TEST_F(WaylandTest, WithThePluginOpensItsWindowOnWayland) {
  if (!std::filesystem::exists(QtPlatforms() / "libqwayland-generic.so")) {
    GTEST_SKIP() << "qt6-wayland is not installed";
  }
  // Wayland's own record of what the program asks of the compositor, on standard error.
  Start(false, {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=" + Compositor->Socket,
                "WAYLAND_DEBUG=client"});
  EXPECT_TRUE(WaitForTheWindowOnWayland());
  EXPECT_FALSE(Program->WaitForExit(0ms)) << "it ended: " << Errors().substr(0, 2000);
  EXPECT_EQ(Errors().find("korlfix:"), std::string::npos);
}

// The compositor ending under the window (a logout): Qt's Wayland plugin ends the program at
// once with status 1 (with _exit, unlike Qt's X platform, whose exit is what the X server's
// end tests), and nothing of the program's own runs on the way out.
TEST_F(WaylandTest, WhenTheCompositorEndsItEndsWithStatusOne) {
  if (!std::filesystem::exists(QtPlatforms() / "libqwayland-generic.so")) {
    GTEST_SKIP() << "qt6-wayland is not installed";
  }
  TCompositor Own;
  Program.reset();
  std::vector<std::string> Command{"env", "-i"};
  for (const auto& Variable :
       EnvironmentWithoutDesktop({"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + Own.Socket,
                                  "XDG_RUNTIME_DIR=" + Own.RuntimeDir(), "WAYLAND_DEBUG=client"})) {
    Command.push_back(Variable);
  }
  Command.push_back(ProgramUnderTest());
  Program.emplace(Command, Files.Path / "stdout", Files.Path / "stderr");
  ASSERT_TRUE(WaitForTheWindowOnWayland());
  ASSERT_FALSE(Program->WaitForExit(0ms)) << Errors().substr(0, 2000);
  Own.End();
  const auto Status = Program->WaitForExit(20s);
  ASSERT_TRUE(Status) << "it runs on without its desktop";
  EXPECT_EQ(*Status, 1) << "-1: ended by a signal";
  EXPECT_NE(Errors().find("The Wayland connection broke"), std::string::npos);
}

}  // namespace
