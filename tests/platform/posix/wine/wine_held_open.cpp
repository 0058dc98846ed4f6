#include "tests/platform/posix/wine/wine_held_open.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/platform/posix/wine/wine_program.h"
#include "tests/support/start_program_posix.h"

namespace {

// The prefix is made (once, it takes a while) before any holder has to answer in time.
void MakePrefix() {
  const pid_t Making = StartProgram({.Arguments = {KORLFIX_WINE_RUN, KORLFIX_WINE_PREFIX}});
  int Status = 0;
  if (::waitpid(Making, &Status, 0) != Making || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
    throw std::runtime_error("Cannot make the Wine prefix");
  }
}

}  // namespace

TWineHeldOpen::TWineHeldOpen(const std::string& Name) {
  MakePrefix();
  int Ready[2], Released[2];
  if (::pipe2(Ready, O_CLOEXEC) != 0 || ::pipe2(Released, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  Process = StartUnderWine({KORLFIX_WINE_HOLDER, "locked", Name}, Released[0], Ready[1]);
  ::close(Ready[1]);
  ::close(Released[0]);
  Release = Released[1];
  char Status = 'n';
  const bool Got = ::read(Ready[0], &Status, 1) == 1;
  ::close(Ready[0]);
  if (!Got || Status != 'y') {
    LetGo();
    throw std::runtime_error("The Windows holder could not open " + Name);
  }
}

TWineHeldOpen::~TWineHeldOpen() { LetGo(); }

void TWineHeldOpen::LetGo() {
  if (Release >= 0) ::close(Release);
  Release = -1;
  int Status;
  if (Process > 0) ::waitpid(Process, &Status, 0);
  Process = -1;
}
