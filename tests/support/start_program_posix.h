// Starting a program from a test on POSIX: the one place the tests spawn one, with its
// standard streams and its environment as the test gives them. (On Windows,
// start_process_windows.h.)
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Where one of the program's standard streams goes: left as this process's (the default), a
// descriptor of this process, a file (read, or made afresh for writing), or nowhere
// (/dev/null).
struct TInherited {};
struct TNowhere {};
using TStream = std::variant<TInherited, int, std::filesystem::path, TNowhere>;

struct TProgramStart {
  std::vector<std::string> Arguments;  // the program first, looked for on PATH unless a path
  // The whole environment ("NAME=value"); this process's own unless given.
  std::optional<std::vector<std::string>> Environment = std::nullopt;
  TStream Input = TInherited{};
  TStream Output = TInherited{};
  TStream Errors = TInherited{};
};

// Starts the program and returns its process id; throws where it cannot be started. The
// caller waits for it (waitpid).
pid_t StartProgram(const TProgramStart& Start);

// This process's environment with Variables ("NAME=value") in place of its own of those names.
std::vector<std::string> EnvironmentWith(std::vector<std::string> Variables);
