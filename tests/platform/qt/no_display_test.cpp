// The real korlfix where no desktop can be reached: one line that says so and names what
// DISPLAY and WAYLAND_DISPLAY were, status 1, and nothing from Qt.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/qt/program_under_test.h"
#include "tests/support/start_program_posix.h"
#include "tests/support/working_folder.h"

namespace {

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
    {"WaylandAskedForWithoutItsSocket",
     {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=/nonexistent/wayland-0"},
     "korlfix: needs a graphical desktop, and none could be reached (DISPLAY is not set, "
     "WAYLAND_DISPLAY is \"/nonexistent/wayland-0\")"},
    {"XAskedForOnADisplayNoServerHas",
     {"QT_QPA_PLATFORM=xcb", "DISPLAY=:99999", "WAYLAND_DISPLAY=wayland-7"},
     "korlfix: needs a graphical desktop, and none could be reached (DISPLAY is \":99999\", "
     "WAYLAND_DISPLAY is \"wayland-7\")"},
};

class NoDisplayTest : public testing::TestWithParam<TDesktopCase> {
 protected:
  TWorkingFolder Folder;  // a folder the program may list: it must not get that far
};

TEST_P(NoDisplayTest, SaysItNeedsADesktopInOneLineAndEndsWithStatusOne) {
  const TDesktopCase& Case = GetParam();
  // The runtime folder is this test's empty one: no Wayland socket can be found in it.
  std::vector<std::string> Given = Case.Environment;
  Given.push_back("XDG_RUNTIME_DIR=" + Folder.Path().string());
  const auto Output = Folder.Path() / "stdout", Errors = Folder.Path() / "stderr";
  const pid_t Pid = StartProgram({.Arguments = {ProgramUnderTest()},
                                  .Environment = EnvironmentWithoutDesktop(std::move(Given)),
                                  .Input = TNowhere{},
                                  .Output = Output,
                                  .Errors = Errors});
  int Status = 0;
  ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);

  ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
  EXPECT_EQ(WEXITSTATUS(Status), 1);
  EXPECT_EQ(ReadText(Errors), Case.Line + "\n");
  EXPECT_EQ(ReadText(Output), "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, NoDisplayTest, testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Title); });

}  // namespace
