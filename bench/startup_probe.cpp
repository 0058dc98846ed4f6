// Starts a program and measures the time until its window titled as the repair window is
// mapped on the X display and until that window shows its text, then ends it and reports its
// peak resident memory. Works with and without a window manager.
// Usage: korl-startup-probe [--no-text] PROGRAM [ARG...]
// Prints "<ms to mapped> <ms to text shown, or -> <peak RSS in KiB>".
#include <cstdio>
#include <cstring>

#include "bench/x_watch.h"
#include "window/Unit1_form.h"

int main(int argc, char** argv) {
  int First = 1;
  const bool WantText = !(argc > 1 && std::strcmp(argv[1], "--no-text") == 0);
  if (!WantText) ++First;
  if (argc - First < 1) {
    std::fprintf(stderr, "usage: korl-startup-probe [--no-text] PROGRAM [ARG...]\n");
    return 2;
  }
  const std::string Name(Form1Description.Caption);
  Display* X = XOpenDisplay(nullptr);
  if (!X) {
    std::fprintf(stderr, "korl-startup-probe: no X display\n");
    return 1;
  }
  TTopLevelWatch Watch(X);
  const TClock Clock;
  const pid_t Child = Start(argv + First);

  constexpr double GiveUp = 20000;
  auto Fail = [&](const char* What) {
    std::fprintf(stderr, "korl-startup-probe: %s %s %s\n", argv[First], What, Name.c_str());
    kill(Child, SIGKILL);
    Stop(Child);
    return 1;
  };
  std::optional<std::pair<Window, double>> Mapped;
  while (!Mapped) {
    Mapped = Watch.Poll(Clock, [&](Window W) { return NameOf(X, W) == Name; });
    if (Mapped) break;
    // A program that fails to start or ends before showing its window must not hang us.
    if (Ended(Child) || Clock.Now() > GiveUp) return Fail("showed no window named");
    usleep(100);
  }
  double Shown = -1;
  while (WantText && Shown < 0) {
    if (ShowsText(X, Mapped->first))
      Shown = Clock.Now();
    else if (Clock.Now() > GiveUp)
      return Fail("showed no text in its window");
    else
      usleep(250);
  }
  const long PeakKiB = Stop(Child);
  if (WantText)
    std::printf("%.1f %.1f %ld\n", Mapped->second, Shown, PeakKiB);
  else
    std::printf("%.1f - %ld\n", Mapped->second, PeakKiB);
  XCloseDisplay(X);
  return 0;
}
