// Starts a program and measures the time until its window named NAME is mapped on the X
// display, then ends it and reports its peak resident memory.
// Usage: korl-startup-probe NAME PROGRAM [ARG...]   prints "<milliseconds> <peak RSS in KiB>"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool Named(Display* X, Window W, const char* Name) {
  char* Title = nullptr;
  const bool Match = XFetchName(X, W, &Title) && Title && std::strcmp(Title, Name) == 0;
  if (Title) XFree(Title);
  return Match;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: korl-startup-probe NAME PROGRAM [ARG...]\n");
    return 2;
  }
  Display* X = XOpenDisplay(nullptr);
  if (!X) {
    std::fprintf(stderr, "korl-startup-probe: no X display\n");
    return 1;
  }
  // Without a window manager, top-level windows are children of the root: their MapNotify
  // events arrive here.
  XSelectInput(X, DefaultRootWindow(X), SubstructureNotifyMask);
  XSync(X, False);

  const auto Start = std::chrono::steady_clock::now();
  const pid_t Child = fork();
  if (Child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  double Milliseconds = -1;
  while (Milliseconds < 0) {
    XEvent Event;
    XNextEvent(X, &Event);
    if (Event.type == MapNotify && Named(X, Event.xmap.window, argv[1])) {
      Milliseconds =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
              .count();
    }
  }
  usleep(200 * 1000);  // let the first paint settle into the memory figure
  kill(Child, SIGTERM);
  int ExitStatus;
  rusage Usage{};
  wait4(Child, &ExitStatus, 0, &Usage);
  std::printf("%.1f %ld\n", Milliseconds, Usage.ru_maxrss);
  XCloseDisplay(X);
  return 0;
}
