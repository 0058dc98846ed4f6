// Runs a function in a forked child process and hands back the text it produced, for what
// must be seen from another process: locks, concurrent runs, another user's rights.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>

class TChildProcess {
 public:
  template <class TFunction>
  explicit TChildProcess(TFunction Function) {
    int Pipe[2];
    if (::pipe(Pipe) != 0) throw std::runtime_error("pipe");
    Pid = ::fork();
    if (Pid < 0) throw std::runtime_error("fork");
    if (Pid == 0) {
      ::close(Pipe[0]);
      std::string Result;
      try {
        Result = Function();
      } catch (const std::exception& Error) {
        Result = std::string("uncaught: ") + Error.what();
      }
      (void)!::write(Pipe[1], Result.data(), Result.size());
      ::_exit(0);  // no test framework teardown in the child
    }
    ::close(Pipe[1]);
    Output = Pipe[0];
  }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;
  ~TChildProcess() {
    if (Pid > 0) Result();
  }

  // True when the child's function has returned within the time given, so Result will not wait.
  bool EndsWithin(std::chrono::milliseconds Time) const {
    const auto Deadline = std::chrono::steady_clock::now() + Time;
    struct pollfd Done = {Output, POLLIN, 0};  // its result, then the end of the pipe
    for (;;) {
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
          Deadline - std::chrono::steady_clock::now());
      const int Ready = ::poll(&Done, 1, static_cast<int>(std::max(Left.count(), 0L)));
      if (Ready >= 0 || errno != EINTR) return Ready > 0;  // a signal (a lease break) cuts it
    }
  }

  // Waits for the child and returns what its function returned.
  std::string Result() {
    std::string Text;
    char Buffer[256];
    for (ssize_t Got; (Got = ::read(Output, Buffer, sizeof Buffer)) > 0;) Text.append(Buffer, Got);
    ::close(Output);
    ::waitpid(Pid, &Status, 0);
    Pid = -1;
    return Text;
  }

  // How the child ended, as waitpid tells it; valid once Result has returned.
  int WaitStatus() const { return Status; }

 private:
  pid_t Pid;
  int Output;
  int Status = 0;
};

template <class TFunction>
std::string InChildProcess(TFunction Function) {
  return TChildProcess(std::move(Function)).Result();
}

// Runs Function in a child process as another user (nobody), with none of root's rights in
// effect: the system grants it no lease on root's files. Its saved user id stays root's, so that
// a process it starts can be root again (TakeBackTheOwner), as the owner of those files.
template <class TFunction>
std::string AsAnotherUser(TFunction Function) {
  return InChildProcess([&] {
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 0) != 0)
      return std::string("cannot drop privileges");
    return Function();
  });
}

// The user the test runs as again, the owner of the files it made: root in a process started
// under AsAnotherUser, which keeps root as its saved id; with All, as real and saved id too,
// for a program it starts. True when it is that user now.
inline bool TakeBackTheOwner(bool All = false) {
  uid_t Real = 0, Effective = 0, Saved = 0;
  if (::getresuid(&Real, &Effective, &Saved) != 0) return false;
  if (All) return ::setresuid(Saved, Saved, Saved) == 0;
  return Effective == Saved || ::seteuid(Saved) == 0;
}
