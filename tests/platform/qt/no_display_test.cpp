// The real korlfix where no desktop can be reached: one line that says so and names what was
// tried (what DISPLAY and WAYLAND_DISPLAY were, or what QT_QPA_PLATFORM asked for and why
// that failed), status 1, and nothing from Qt.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/qt/desktop.h"
#include "tests/platform/qt/program_under_test.h"
#include "tests/support/start_program_posix.h"
#include "tests/support/working_folder.h"

namespace {

using namespace std::chrono_literals;

struct TDesktopCase {
  const char* Title;
  std::vector<std::string> Environment;  // on top of this process's, without any display
  std::string Line;
};

void PrintTo(const TDesktopCase& Case, std::ostream* Out) { *Out << Case.Title; }

const TDesktopCase Cases[] = {
    {"NoDisplayAtAll",
     {},
     "korlfix: needs a graphical desktop, and none could be reached (DISPLAY is not set, "
     "WAYLAND_DISPLAY is not set)"},
    {"AnXDisplayNoServerHas",
     {"DISPLAY=:99999"},
     "korlfix: needs a graphical desktop, and none could be reached (DISPLAY is \":99999\", "
     "WAYLAND_DISPLAY is not set)"},
    {"AnXDisplayThatIsEmpty",
     {"DISPLAY="},
     "korlfix: needs a graphical desktop, and none could be reached (DISPLAY is \"\", "
     "WAYLAND_DISPLAY is not set)"},
    {"AWaylandSessionWithoutItsSocket",
     {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-7"},
     "korlfix: needs a graphical desktop, and none could be reached (DISPLAY is not set, "
     "WAYLAND_DISPLAY is \"wayland-7\")"},
    // Where QT_QPA_PLATFORM names the platforms, it is what was tried: the line names it and
    // why each of them failed, and no display it did not try.
    {"WaylandAskedForWithoutItsSocket",
     {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=/nonexistent/wayland-0"},
     "korlfix: needs a graphical desktop, and none could be reached (QT_QPA_PLATFORM is "
     "\"wayland\": no Wayland compositor answers at \"/nonexistent/wayland-0\")"},
    {"WaylandAskedForBesideAnXDisplayThatAnswers",
     {"QT_QPA_PLATFORM=wayland", "DISPLAY=@X@"},
     "korlfix: needs a graphical desktop, and none could be reached (QT_QPA_PLATFORM is "
     "\"wayland\": no Wayland compositor answers at \"@RUNTIME@/wayland-0\")"},
    {"WaylandAskedForByASocketNameInTheRuntimeFolder",
     {"QT_QPA_PLATFORM=wayland-egl", "WAYLAND_DISPLAY=wayland-7", "DISPLAY=@X@"},
     "korlfix: needs a graphical desktop, and none could be reached (QT_QPA_PLATFORM is "
     "\"wayland-egl\": no Wayland compositor answers at \"@RUNTIME@/wayland-7\")"},
    {"WaylandAskedForWithoutARuntimeFolder",
     {"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR"},
     "korlfix: needs a graphical desktop, and none could be reached (QT_QPA_PLATFORM is "
     "\"wayland\": no Wayland compositor can be found where XDG_RUNTIME_DIR is not set)"},
    {"WaylandAskedForOnAHandedSocketThatIsNotOpen",
     {"QT_QPA_PLATFORM=wayland", "WAYLAND_SOCKET=99", "DISPLAY=@X@"},
     "korlfix: needs a graphical desktop, and none could be reached (QT_QPA_PLATFORM is "
     "\"wayland\": WAYLAND_SOCKET is \"99\", and that is no open socket)"},
    {"WaylandThenXAskedForWhereNeitherAnswers",
     {"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:99999", "WAYLAND_DISPLAY=/nonexistent/wayland-0"},
     "korlfix: needs a graphical desktop, and none could be reached (QT_QPA_PLATFORM is "
     "\"wayland;xcb\": no Wayland compositor answers at \"/nonexistent/wayland-0\", and no X "
     "server answers at DISPLAY \":99999\")"},
    {"XAskedForOnADisplayNoServerHas",
     {"QT_QPA_PLATFORM=xcb", "DISPLAY=:99999", "WAYLAND_DISPLAY=wayland-7"},
     "korlfix: needs a graphical desktop, and none could be reached (QT_QPA_PLATFORM is \"xcb\": "
     "no X server answers at DISPLAY \":99999\")"},
    {"XAskedForWithoutADisplay",
     {"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-7"},
     "korlfix: needs a graphical desktop, and none could be reached (QT_QPA_PLATFORM is \"xcb\": "
     "DISPLAY is not set)"},
};

class NoDisplayTest : public testing::TestWithParam<TDesktopCase> {
 protected:
  TWorkingFolder Folder;  // a folder the program may list: it must not get that far
};

// What a case says with its places filled in: the test's runtime folder, the X display that
// answers.
std::string Filled(std::string Text, const std::string& Runtime, const std::string& Display) {
  for (const auto& [Mark, Value] :
       {std::pair<std::string, std::string>{"@RUNTIME@", Runtime}, {"@X@", Display}}) {
    for (auto At = Text.find(Mark); At != std::string::npos; At = Text.find(Mark, At)) {
      Text.replace(At, Mark.size(), Value);
    }
  }
  return Text;
}

TEST_P(NoDisplayTest, SaysItNeedsADesktopInOneLineAndEndsWithStatusOne) {
  const TDesktopCase& Case = GetParam();
  // An X display that answers, for the cases that name one: Qt is not to try it there.
  std::optional<TXServer> Server;
  std::string Display;
  for (const std::string& Variable : Case.Environment) {
    if (Variable.find("@X@") == std::string::npos || Server) continue;
    Server.emplace(Folder.Path());
    Display = Server->Display();
  }
  // The runtime folder is this test's empty one, unless the case names none: no Wayland
  // socket can be found in it.
  const std::string Runtime = Folder.Path().string();
  std::vector<std::string> Given;
  bool RuntimeNamed = false;
  for (const std::string& Variable : Case.Environment) {
    RuntimeNamed = RuntimeNamed || Variable.starts_with("XDG_RUNTIME_DIR");
    if (Variable.find('=') != std::string::npos)
      Given.push_back(Filled(Variable, Runtime, Display));
  }
  if (!RuntimeNamed) Given.push_back("XDG_RUNTIME_DIR=" + Runtime);
  const auto Output = Folder.Path() / "stdout", Errors = Folder.Path() / "stderr";
  const pid_t Pid = StartProgram({.Arguments = {ProgramUnderTest()},
                                  .Environment = EnvironmentWithoutDesktop(std::move(Given)),
                                  .Input = TNowhere{},
                                  .Output = Output,
                                  .Errors = Errors});
  int Status = 0;
  const bool Ended = WaitUntil(20s, [&] { return ::waitpid(Pid, &Status, WNOHANG) == Pid; });
  if (!Ended) {
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, &Status, 0);
  }
  ASSERT_TRUE(Ended) << "it runs on: " << ReadText(Errors);

  ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
  EXPECT_EQ(WEXITSTATUS(Status), 1);
  EXPECT_EQ(ReadText(Errors), Filled(Case.Line, Runtime, Display) + "\n");
  EXPECT_EQ(ReadText(Output), "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, NoDisplayTest, testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Title); });

}  // namespace
