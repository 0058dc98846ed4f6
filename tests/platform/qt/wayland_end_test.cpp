// Qt's Wayland plugin ends the process itself when its connection to the compositor ends,
// with status 1 in Qt 6.4 and 255 in Qt 6.8, after one of two warnings: the connection broke
// (the compositor went away) or it "experienced a fatal error" (a protocol error, say). The
// program's window, on the offscreen platform here, ends at either warning with status 1,
// whatever Qt's version would do next; any other warning of Qt's leaves it running. Each case
// runs in a process of its own (a death test), as the program ends in it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QtGlobal>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tests/platform/qt/window_fixture.h"

namespace {

struct TWarning {
  const char* Title;
  const char* Text;
  bool Ends;
};

void PrintTo(const TWarning& Warning, std::ostream* Out) { *Out << Warning.Title; }

const TWarning Warnings[] = {
    {"Broke", "The Wayland connection broke. Did the Wayland compositor die?", true},
    {"FatalError", "The Wayland connection experienced a fatal error: Protocol error", true},
    {"AnotherWarning", "QFont::setPointSize: Point size <= 0 (0), must be greater than 0", false},
};

// A regular expression that finds Text itself in what the process wrote.
std::string Literally(const std::string& Text) {
  std::string Pattern;
  for (const char Letter : Text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(Letter) != std::string_view::npos) {
      Pattern += '\\';
    }
    Pattern += Letter;
  }
  return Pattern;
}

// The death test's process makes the fixture's folders again and ends without removing them:
// they go into a folder of this process's own, named by TMPDIR while it runs, which goes with
// this object.
class TFoldersOfTheChild {
 public:
  TFoldersOfTheChild()
      : Path(std::filesystem::temp_directory_path() /
             ("korlfix-wayland-end-" + std::to_string(::getpid()))) {
    std::filesystem::create_directory(Path);
    if (const char* Was = ::getenv("TMPDIR")) Before = Was;
    ::setenv("TMPDIR", Path.c_str(), 1);
  }
  ~TFoldersOfTheChild() {
    if (Before) {
      ::setenv("TMPDIR", Before->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    std::filesystem::remove_all(Path);
  }
  TFoldersOfTheChild(const TFoldersOfTheChild&) = delete;
  TFoldersOfTheChild& operator=(const TFoldersOfTheChild&) = delete;

 private:
  const std::filesystem::path Path;
  std::optional<std::string> Before;
};

class WaylandEndTest : public WindowTest, public testing::WithParamInterface<TWarning> {};

TEST_P(WaylandEndTest, EndsWithStatusOneAtQtsWarningThatTheWaylandConnectionEnded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // Qt's threads come up in the child alone
  const TWarning& Warning = GetParam();
  const TFoldersOfTheChild Folders;
  // Status 7 where the program goes on past the warning.
  EXPECT_EXIT(
      {
        CreateWindow();
        qWarning("%s", Warning.Text);
        std::_Exit(7);
      },
      testing::ExitedWithCode(Warning.Ends ? 1 : 7), Literally(Warning.Text));
}

INSTANTIATE_TEST_SUITE_P(Warnings, WaylandEndTest, testing::ValuesIn(Warnings),
                         [](const auto& Info) { return std::string(Info.param.Title); });

}  // namespace
