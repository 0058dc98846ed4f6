// The program a probe measures, as a child process: started, with its instructions counted
// from its exec on where asked, and ended. It inherits the display from the environment.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "bench/instruction_count.h"

// Starts the program Argv names (looked for on PATH) and returns its process id, -1 where it
// cannot. With Count, its instructions are counted from its exec on: the child waits at a gate
// until the counter is on.
inline pid_t Start(char** Argv, std::optional<TInstructionCount>* Count = nullptr) {
  int Gate[2] = {-1, -1};
  if (Count && pipe2(Gate, O_CLOEXEC) != 0) return -1;
  const pid_t Child = fork();
  if (Child == 0) {
    if (Count) {  // held until the counter is on; the parent's close lets it go
      close(Gate[1]);
      char Byte;
      (void)!read(Gate[0], &Byte, 1);
    }
    execvp(Argv[0], Argv);
    _exit(127);
  }
  if (Count) {
    close(Gate[0]);
    if (Child > 0) Count->emplace(Child, true);
    close(Gate[1]);
  }
  return Child;
}

inline bool Ended(pid_t Child) {
  int WaitStatus;
  return waitpid(Child, &WaitStatus, WNOHANG) == Child;
}

// Ends the child, with SIGKILL if SIGTERM is not enough within a second, and returns its peak
// resident memory in KiB.
inline long Stop(pid_t Child) {
  kill(Child, SIGTERM);
  int WaitStatus;
  rusage Usage{};
  for (int i = 0; i < 1000; ++i) {
    if (wait4(Child, &WaitStatus, WNOHANG, &Usage) == Child) return Usage.ru_maxrss;
    usleep(1000);
  }
  kill(Child, SIGKILL);
  wait4(Child, &WaitStatus, 0, &Usage);
  return Usage.ru_maxrss;
}
