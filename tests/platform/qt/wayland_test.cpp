// The real korlfix on a Wayland desktop (Weston, headless), with Qt's Wayland platform plugin
// and without it: hidden from the program in a mount namespace of its own, as if Debian's
// qt6-wayland were not installed. Without the plugin and without an X display it says so in
// one line, naming what to install, and ends with status 1, in place of Qt's abort; with an X
// display (XWayland) it opens there, as Qt does; with the plugin its window opens on Wayland.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "platform/qt/qt_display.h"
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

// Weston on its headless backend, with its socket in a runtime folder of its own: by default
// under a name of the test's, or under libwayland's default name, which a client finds
// without WAYLAND_DISPLAY.
class TCompositor {
 public:
  explicit TCompositor(std::string SocketName = "wayland-korlfix") : Socket(std::move(SocketName)) {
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
  const std::string Socket;

 private:
  TScratch Files;
  std::optional<TProcess> Process;  // ended before its folder goes
};

// Where the program under test takes its Qt plugins from: the system's Qt's folder, or, for a
// program that brings its own Qt, the folder its qt.conf names.
TQtPlugins ProgramsPlugins() {
  return QtPluginsFor(std::filesystem::path(ProgramUnderTest()).parent_path());
}

// The platforms folder Qt loads the program's platform plugins from, and a copy of it without
// the Wayland ones (those qt6-wayland installs), to mount over it.
std::filesystem::path QtPlatforms() { return ProgramsPlugins().Folder / "platforms"; }

bool IsWaylandPlugin(const std::filesystem::path& Plugin) {
  return Plugin.parent_path().filename() == "platforms" &&
         Plugin.filename().string().find("wayland") != std::string::npos;
}

void CopyWithoutWayland(const std::filesystem::path& To) {
  std::filesystem::create_directory(To);
  for (const auto& Plugin : std::filesystem::directory_iterator(QtPlatforms())) {
    if (IsWaylandPlugin(Plugin.path())) continue;
    std::filesystem::copy(Plugin.path(), To / Plugin.path().filename());
  }
}

// What the program says without Qt's Wayland plugin: a system's Qt has a package for it, a
// program that brings its own Qt has only the folder it looked in.
std::string WithoutThePlugin() {
  const TQtPlugins Plugins = ProgramsPlugins();
  return "korlfix: needs Qt's Wayland platform plugin for the Wayland desktop it found, and it "
         "cannot be loaded" +
         (Plugins.Bundled ? " from " + (Plugins.Folder / "platforms").string()
                          : std::string(": install qt6-wayland"));
}

// A program that brings its own Qt plugins, as a portable bundle does, made of the program
// under test: beside it a qt.conf naming its plugins folder, a copy of the system's Qt plugins,
// with or without the Wayland platform plugins, in the build tree. Its Qt libraries are the
// system's.
class TOwnPlugins {
 public:
  explicit TOwnPlugins(bool WithWayland) {
    std::string Template = KORLFIX_BUILD_FOLDER "/own-plugins-XXXXXX";
    if (!::mkdtemp(Template.data())) throw std::runtime_error("mkdtemp");
    Root = Template;
    std::filesystem::copy_file(ProgramUnderTest(), Program());
    std::ofstream(Root / "qt.conf") << "[Paths]\nPrefix = .\nPlugins = plugins\n";
    const std::filesystem::path System = ProgramsPlugins().Folder;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(System)) {
      const auto To = Plugins() / std::filesystem::relative(Entry.path(), System);
      if (Entry.is_directory()) {
        std::filesystem::create_directories(To);
      } else if (WithWayland || !IsWaylandPlugin(Entry.path())) {
        std::filesystem::copy_file(Entry.path(), To);
      }
    }
  }
  ~TOwnPlugins() { std::filesystem::remove_all(Root); }
  TOwnPlugins(const TOwnPlugins&) = delete;
  TOwnPlugins& operator=(const TOwnPlugins&) = delete;
  std::filesystem::path Program() const { return Root / "korlfix"; }
  std::filesystem::path Plugins() const { return Root / "plugins"; }

 private:
  std::filesystem::path Root;
};

// The files of Qt's Wayland platform plugins the process has mapped.
std::vector<std::string> WaylandPluginsMapped(pid_t Process) {
  std::vector<std::string> Mapped;
  std::istringstream Maps(ReadText("/proc/" + std::to_string(Process) + "/maps"));
  for (std::string Line; std::getline(Maps, Line);) {
    const auto Path = Line.find('/');
    if (Path == std::string::npos || !IsWaylandPlugin(Line.substr(Path))) continue;
    if (std::find(Mapped.begin(), Mapped.end(), Line.substr(Path)) == Mapped.end()) {
      Mapped.push_back(Line.substr(Path));
    }
  }
  return Mapped;
}

class WaylandTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A mount namespace, as a user may have one: a namespace of users of its own, root in it.
    CanHide = RunCommand({"unshare", "--mount", "--map-root-user", "true"}).Status == 0;
    Compositor = std::make_unique<TCompositor>();
  }
  static void TearDownTestSuite() { Compositor.reset(); }

  // Starts korlfix in the test's folder of saves, with the Wayland plugin hidden or not, in the
  // runtime folder of the given compositor, else of the suite's.
  void Start(bool HidePlugin, const std::vector<std::string>& Variables,
             const TCompositor* On = nullptr, const std::string& Korlfix = ProgramUnderTest()) {
    std::vector<std::string> Arguments{Korlfix};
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
                   Korlfix};
    }
    std::vector<std::string> All = Variables;
    All.push_back("XDG_RUNTIME_DIR=" + (On ? On : Compositor.get())->RuntimeDir());
    // TProcess would add this process's environment after these: env -i starts the program
    // with these alone.
    std::vector<std::string> Command{"env", "-i"};
    for (const auto& Variable : EnvironmentWithoutDesktop(All)) Command.push_back(Variable);
    Command.insert(Command.end(), Arguments.begin(), Arguments.end());
    Program.emplace(Command, Files.Path / "stdout", Files.Path / "stderr");
  }

  // Starts the given korlfix on the suite's compositor, as a Wayland session does, with
  // Wayland's own record of what it asks of the compositor on standard error.
  void StartOnTheWaylandSession(bool HidePlugin, const std::string& Korlfix = ProgramUnderTest()) {
    Start(HidePlugin,
          {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=" + Compositor->Socket,
           "WAYLAND_DEBUG=client"},
          nullptr, Korlfix);
  }

  static bool SystemHasTheWaylandPlugin() {
    return std::filesystem::exists(QtPlatforms() / "libqwayland-generic.so");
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
    // What was tried: the variables Qt chose by, or what QT_QPA_PLATFORM named and why the
    // rest of it failed.
    const std::string Platforms = Session.front().substr(16);
    const std::string Tried =
        Session.front().starts_with("XDG_SESSION_TYPE")
            ? "DISPLAY is not set, WAYLAND_DISPLAY is \"" + Session.back().substr(16) + "\""
            : "QT_QPA_PLATFORM is \"" + Platforms + "\"" +
                  (Session.size() > 2 ? ": no X server answers at DISPLAY \":99999\"" : "");
    EXPECT_EQ(Errors(), WithoutThePlugin() + " (" + Tried + ")\n");
    EXPECT_EQ(ReadText(Files.Path / "stdout"), "");
    Program.reset();
    std::filesystem::remove_all(Files.Path / "platforms");
  }
}

// A Wayland desktop with XWayland: without the plugin, Qt opens the window on X, and so the
// program does not refuse to start.
TEST_F(WaylandTest, WithoutThePluginOpensOnTheXDisplayBesideIt) {
  if (!CanHide) GTEST_SKIP() << "No mount namespace can be had here to hide the plugin in";
  const TXServer Server(Files.Path);
  Start(true, {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=" + Compositor->Socket,
               "DISPLAY=" + Server.Display()});
  // xdotool, run from here, looks on that display.
  const std::optional<std::string> Before =
      ::getenv("DISPLAY") ? std::optional<std::string>(::getenv("DISPLAY")) : std::nullopt;
  ::setenv("DISPLAY", Server.Display().c_str(), 1);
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
  if (!SystemHasTheWaylandPlugin()) GTEST_SKIP() << "qt6-wayland is not installed";
  StartOnTheWaylandSession(false);
  EXPECT_TRUE(WaitForTheWindowOnWayland());
  EXPECT_FALSE(Program->WaitForExit(0ms)) << "it ended: " << Errors().substr(0, 2000);
  EXPECT_EQ(Errors().find("korlfix:"), std::string::npos);
}

// Every Wayland desktop Qt itself opens on, with no X display: a compositor started from a
// console (the session "tty"), one that names no session type, and one that a client finds
// under libwayland's default socket name without WAYLAND_DISPLAY, where the session or
// QT_QPA_PLATFORM sends Qt to Wayland.
TEST_F(WaylandTest, OpensOnEveryWaylandDesktopQtOpensOn) {
  if (!SystemHasTheWaylandPlugin()) GTEST_SKIP() << "qt6-wayland is not installed";
  TCompositor Default("wayland-0");
  struct TCase {
    std::vector<std::string> Variables;
    const TCompositor* On;
  };
  const std::vector<TCase> Cases = {
      {{"XDG_SESSION_TYPE=tty", "WAYLAND_DISPLAY=" + Compositor->Socket}, nullptr},
      {{"WAYLAND_DISPLAY=" + Compositor->Socket}, nullptr},
      {{"XDG_SESSION_TYPE=wayland"}, &Default},
      {{"QT_QPA_PLATFORM=wayland", "XDG_SESSION_TYPE=tty"}, &Default},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Variables.front());
    std::vector<std::string> Variables = Case.Variables;
    Variables.push_back("WAYLAND_DEBUG=client");
    Start(false, Variables, Case.On);
    EXPECT_TRUE(WaitForTheWindowOnWayland());
    EXPECT_FALSE(Program->WaitForExit(0ms)) << "it ended: " << Errors().substr(0, 2000);
    EXPECT_EQ(Errors().find("korlfix:"), std::string::npos);
    Program.reset();
  }
}

// Where Qt would not try Wayland (no WAYLAND_DISPLAY, a console session, Qt's default of X), a
// compositor on the default socket is not a desktop it opens on: one line, status 1.
TEST_F(WaylandTest, WhereQtWouldNotTryWaylandSaysSoInOneLine) {
  TCompositor Default("wayland-0");
  Start(false, {"XDG_SESSION_TYPE=tty"}, &Default);
  const auto Status = Program->WaitForExit(20s);
  ASSERT_TRUE(Status) << "it runs on: " << Errors();
  EXPECT_EQ(*Status, 1);
  EXPECT_EQ(Errors(),
            "korlfix: needs a graphical desktop, and none could be reached (DISPLAY is not set, "
            "WAYLAND_DISPLAY is not set)\n");
}

// A program that brings its own Qt plugins, on a system whose Qt has none for Wayland: its
// own are where Qt looks once it is up, and so it opens on Wayland.
TEST_F(WaylandTest, WithItsOwnPluginsOpensOnWaylandThoughTheSystemHasNone) {
  if (!CanHide) GTEST_SKIP() << "No mount namespace can be had here to hide the plugin in";
  if (ProgramsPlugins().Bundled) GTEST_SKIP() << "the program under test brings its own Qt";
  if (!SystemHasTheWaylandPlugin()) GTEST_SKIP() << "qt6-wayland is not installed";
  const TOwnPlugins Own(true);
  StartOnTheWaylandSession(true, Own.Program());
  EXPECT_TRUE(WaitForTheWindowOnWayland());
  EXPECT_FALSE(Program->WaitForExit(0ms)) << "it ended: " << Errors().substr(0, 2000);
  Program.reset();  // before its folder goes
}

// With its own plugins and the system's beside them, the start check loads only the plugin Qt
// then takes, its own: never a second copy, of what may be another Qt's version.
TEST_F(WaylandTest, WithItsOwnPluginsLoadsNoneOfTheSystems) {
  if (ProgramsPlugins().Bundled) GTEST_SKIP() << "the program under test brings its own Qt";
  if (!SystemHasTheWaylandPlugin()) GTEST_SKIP() << "qt6-wayland is not installed";
  const TOwnPlugins Own(true);
  StartOnTheWaylandSession(false, Own.Program());
  ASSERT_TRUE(WaitForTheWindowOnWayland());
  ASSERT_FALSE(Program->WaitForExit(0ms)) << "it ended: " << Errors().substr(0, 2000);
  EXPECT_EQ(
      WaylandPluginsMapped(Program->Id()),
      std::vector<std::string>{(Own.Plugins() / "platforms/libqwayland-generic.so").string()});
  Program.reset();
}

// The Qt plugins the process has mapped from outside Folder.
std::vector<std::string> PluginsMappedFromOutside(pid_t Process,
                                                  const std::filesystem::path& Folder) {
  std::vector<std::string> Outside;
  const std::string System = ProgramsPlugins().Folder.string() + "/", Own = Folder.string() + "/";
  std::istringstream Maps(ReadText("/proc/" + std::to_string(Process) + "/maps"));
  for (std::string Line; std::getline(Maps, Line);) {
    const auto Path = Line.find('/');
    if (Path == std::string::npos) continue;
    const std::string File = Line.substr(Path);
    if ((File.find("/plugins/") == std::string::npos && !File.starts_with(System)) ||
        File.starts_with(Own) || std::find(Outside.begin(), Outside.end(), File) != Outside.end()) {
      continue;
    }
    Outside.push_back(File);
  }
  return Outside;
}

// A program with its own Qt plugins, started by a session whose QT_PLUGIN_PATH and
// QT_QPA_PLATFORM_PLUGIN_PATH name the system's (some desktops set them): on X and on Wayland,
// it maps its own plugins alone, the platform's and the compose input's among them.
TEST_F(WaylandTest, WithItsOwnPluginsLoadsNoneOfTheSystemsWhateverThePluginPathsSay) {
  if (ProgramsPlugins().Bundled) GTEST_SKIP() << "the program under test brings its own Qt";
  const TOwnPlugins Own(true);
  const std::filesystem::path System = ProgramsPlugins().Folder;
  const std::vector<std::string> Paths{
      "QT_PLUGIN_PATH=" + System.string(),
      "QT_QPA_PLATFORM_PLUGIN_PATH=" + (System / "platforms").string()};
  const TXServer Server(Files.Path);
  std::vector<std::string> OnX = Paths;
  OnX.push_back("DISPLAY=" + Server.Display());
  Start(false, OnX, nullptr, Own.Program());
  const bool Shown = WaitUntil(20s, [&] {
    return RunCommand(
               {"env", "DISPLAY=" + Server.Display(), "xdotool", "search", "--name", "^KORL Fix$"})
                   .Status == 0 ||
           Program->WaitForExit(0ms).has_value();
  });
  ASSERT_TRUE(Shown && !Program->WaitForExit(0ms)) << "no window on X: " << Errors();
  EXPECT_EQ(PluginsMappedFromOutside(Program->Id(), Own.Plugins()), std::vector<std::string>{});
  Program.reset();
  if (!SystemHasTheWaylandPlugin()) return;  // none of the system's to be taken on Wayland
  std::vector<std::string> OnWayland = Paths;
  OnWayland.insert(OnWayland.end(),
                   {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=" + Compositor->Socket,
                    "WAYLAND_DEBUG=client"});
  Start(false, OnWayland, nullptr, Own.Program());
  ASSERT_TRUE(WaitForTheWindowOnWayland());
  ASSERT_FALSE(Program->WaitForExit(0ms)) << "it ended: " << Errors().substr(0, 2000);
  EXPECT_EQ(PluginsMappedFromOutside(Program->Id(), Own.Plugins()), std::vector<std::string>{});
  Program.reset();  // before its folder goes
}

// Its own plugins without Wayland's, the system's with it: Qt will not look in the system's
// folder, so the program says in one line where it looked, and names no package to install.
TEST_F(WaylandTest, WithItsOwnPluginsButNoneForWaylandSaysWhereItLooked) {
  if (ProgramsPlugins().Bundled) GTEST_SKIP() << "the program under test brings its own Qt";
  const TOwnPlugins Own(false);
  // Qt's own choice, and the platform QT_QPA_PLATFORM asks for: what was tried, in brackets.
  const std::vector<std::pair<std::string, std::string>> Sessions = {
      {"XDG_SESSION_TYPE=wayland",
       "DISPLAY is not set, WAYLAND_DISPLAY is \"" + Compositor->Socket + "\""},
      {"QT_QPA_PLATFORM=wayland", "QT_QPA_PLATFORM is \"wayland\""},
  };
  for (const auto& [Session, Tried] : Sessions) {
    SCOPED_TRACE(Session);
    Start(false, {Session, "WAYLAND_DISPLAY=" + Compositor->Socket}, nullptr, Own.Program());
    const auto Status = Program->WaitForExit(20s);
    ASSERT_TRUE(Status) << "it runs on: " << Errors();
    EXPECT_EQ(*Status, 1);
    EXPECT_EQ(Errors(),
              "korlfix: needs Qt's Wayland platform plugin for the Wayland desktop it found, and "
              "it cannot be loaded from " +
                  (Own.Plugins() / "platforms").string() + " (" + Tried + ")\n");
    Program.reset();
  }
}

// The compositor ending under the window (a logout): Qt's Wayland plugin ends the program at
// once (with _exit, unlike Qt's X platform, whose exit is what the X server's end tests), with
// status 1 as on X, whatever the status Qt's version ends with (1 in Qt 6.4, 255 in 6.8), and
// nothing of the program's own runs on the way out.
TEST_F(WaylandTest, WhenTheCompositorEndsItEndsWithStatusOne) {
  if (!SystemHasTheWaylandPlugin()) GTEST_SKIP() << "qt6-wayland is not installed";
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
  EXPECT_EQ(*Status, 1) << "-1: ended by a signal; its last words: "
                        << Errors().substr(std::max<std::size_t>(Errors().size(), 1500) - 1500);
  EXPECT_NE(Errors().find("The Wayland connection broke"), std::string::npos);
}

}  // namespace
