// What the tests that start the real korlfix share: which program, its output as text, and an
// environment in which it finds no desktop unless a test gives it one.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

// The program built here, or another build of it named by KORLFIX_PROGRAM (the one the
// Debian package installs, say).
inline std::string ProgramUnderTest() {
  const char* Other = ::getenv("KORLFIX_PROGRAM");
  return Other && *Other ? Other : KORLFIX_PROGRAM;
}

inline std::string ReadText(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// This process's environment without any desktop or runtime folder, and Variables on top.
inline std::vector<std::string> EnvironmentWithoutDesktop(std::vector<std::string> Variables) {
  for (char** Entry = environ; *Entry; ++Entry) {
    const std::string Variable(*Entry);
    const std::string Name = Variable.substr(0, Variable.find('='));
    if (Name == "DISPLAY" || Name == "WAYLAND_DISPLAY" || Name == "QT_QPA_PLATFORM" ||
        Name == "XDG_SESSION_TYPE" || Name == "XDG_RUNTIME_DIR") {
      continue;
    }
    Variables.push_back(Variable);
  }
  return Variables;
}
