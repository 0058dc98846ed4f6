// Starts a program and measures the time until its window named NAME is mapped on the X
// display and until its text is drawn (the first dark pixels in it), then ends it and
// reports its peak resident memory.
// Usage: korl-startup-probe NAME PROGRAM [ARG...]
// Prints "<ms to mapped> <ms to first drawing> <peak RSS in KiB>".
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

// Pixels dark enough to be text; a freshly mapped, undrawn window has none.
int TextPixels(Display* X, Window W) {
  XWindowAttributes Attributes;
  if (!XGetWindowAttributes(X, W, &Attributes)) return 0;
  XImage* Image = XGetImage(X, W, 0, 0, Attributes.width, Attributes.height, AllPlanes, ZPixmap);
  if (!Image) return 0;
  int Dark = 0;
  for (int y = 0; y < Image->height; ++y) {
    for (int x = 0; x < Image->width; ++x) {
      const unsigned long Pixel = XGetPixel(Image, x, y);
      const unsigned Sum = ((Pixel >> 16) & 0xFF) + ((Pixel >> 8) & 0xFF) + (Pixel & 0xFF);
      if (Sum < 3 * 64) ++Dark;
    }
  }
  XDestroyImage(Image);
  return Dark;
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
  auto Since = [&Start] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
        .count();
  };
  double Mapped = -1, Drawn = -1;
  Window Mine = 0;
  while (Mapped < 0) {
    // A program that fails to start or ends before showing its window must not hang us.
    int ExitStatus;
    if (!XPending(X) && (waitpid(Child, &ExitStatus, WNOHANG) == Child || Since() > 10000)) {
      std::fprintf(stderr, "korl-startup-probe: %s showed no window named %s\n", argv[2], argv[1]);
      kill(Child, SIGKILL);
      return 1;
    }
    if (!XPending(X)) {
      usleep(200);
      continue;
    }
    XEvent Event;
    XNextEvent(X, &Event);
    if (Event.type == MapNotify && Named(X, Event.xmap.window, argv[1])) {
      Mapped = Since();
      Mine = Event.xmap.window;
    }
  }
  while (Drawn < 0 && Since() < 10000) {
    if (TextPixels(X, Mine) > 40)
      Drawn = Since();
    else
      usleep(500);
  }
  usleep(200 * 1000);  // let the first paint settle into the memory figure
  kill(Child, SIGTERM);
  int ExitStatus;
  rusage Usage{};
  wait4(Child, &ExitStatus, 0, &Usage);
  std::printf("%.1f %.1f %ld\n", Mapped, Drawn, Usage.ru_maxrss);
  XCloseDisplay(X);
  return 0;
}
