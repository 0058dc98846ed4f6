#include "tests/platform/posix/wine/wine_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/start_program_posix.h"

pid_t StartUnderWine(const std::vector<std::string>& Line, int StdIn, int StdOut) {
  // In the prefix's Wine environment, as every Wine start of the project.
  std::vector<std::string> Words = {KORLFIX_WINE_ENV, KORLFIX_WINE_PREFIX, "wine"};
  Words.insert(Words.end(), Line.begin(), Line.end());
  return StartProgram({.Arguments = Words,
                       .Input = StdIn,
                       .Output = StdOut,
                       // Wine's own background processes must not keep ours.
                       .Errors = TNowhere{}});
}

TWineProgram::TWineProgram(const std::string& Program, const std::vector<std::string>& Arguments) {
  int In[2], Out[2];
  if (::pipe2(In, O_CLOEXEC) != 0 || ::pipe2(Out, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  std::vector<std::string> Line = {Program};
  Line.insert(Line.end(), Arguments.begin(), Arguments.end());
  Process = StartUnderWine(Line, In[0], Out[1]);
  ::close(In[0]);
  ::close(Out[1]);
  Input = In[1];
  Output = Out[0];
}

TWineProgram::~TWineProgram() {
  if (Input >= 0) ::close(Input);
  if (Output >= 0) ::close(Output);
  int Status;
  if (Process > 0) ::waitpid(Process, &Status, 0);
}

std::string TWineProgram::ReadLine() {
  std::string Line;
  char Byte;
  while (::read(Output, &Byte, 1) == 1 && Byte != '\n') Line += Byte;
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return Line;
}

void TWineProgram::WriteLine(const std::string& Line) {
  const std::string Text = Line + "\n";
  if (::write(Input, Text.data(), Text.size()) != static_cast<ssize_t>(Text.size())) {
    throw std::runtime_error("Cannot write to the Windows program");
  }
}

std::string WindowsPathOf(const std::string& Path) {
  std::string Windows = "Z:" + Path;
  std::replace(Windows.begin(), Windows.end(), '/', '\\');
  return Windows;
}
