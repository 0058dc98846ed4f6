#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/held_open.h"

THeldOpen::THeldOpen(const std::string& Path, THold How) {
  int Ready[2], Release[2];
  if (::pipe(Ready) != 0 || ::pipe(Release) != 0) throw std::runtime_error("pipe");
  const pid_t Child = ::fork();
  if (Child < 0) throw std::runtime_error("fork");
  if (Child == 0) {
    // Only async-signal-safe calls from here on.
    ::close(Ready[0]);
    ::close(Release[1]);
    const int Fd = ::open(Path.c_str(), O_RDONLY);
    char Status = Fd >= 0 && (How == THold::Plain || ::flock(Fd, LOCK_EX) == 0) ? 'y' : 'n';
    (void)!::write(Ready[1], &Status, 1);
    char Byte;
    while (::read(Release[0], &Byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(Ready[1]);
  ::close(Release[0]);
  char Status = 'n';
  const bool Got = ::read(Ready[0], &Status, 1) == 1;
  ::close(Ready[0]);
  Process = Child;
  Channel = Release[1];
  if (!Got || Status != 'y') {
    LetGo();
    throw std::runtime_error("The helper process could not hold " + Path);
  }
}

THeldOpen::~THeldOpen() { LetGo(); }

void THeldOpen::LetGo() {
  ::close(static_cast<int>(Channel));
  int Status;
  ::waitpid(static_cast<pid_t>(Process), &Status, 0);
}
