// Starts a program and measures the time until its window titled as the repair window is
// mapped on the X display and until that window shows its text, then ends it and reports its
// peak resident memory. Works with and without a window manager. With --count-with, it also
// counts the instructions the program runs until its text is shown, and those a server it
// talks to (Wine's) runs meanwhile, and ends the program at once, so that no more is counted;
// with --count, the program's alone (a Linux program, whose X server is not counted).
// Usage: korl-startup-probe [--no-text] [--count | --count-with SERVER_PID] PROGRAM [ARG...]
// Prints "<ms to mapped> <ms to text shown, or -> <peak RSS in KiB>", when counting followed
// by "<instructions of the program> <instructions of the server>", each - where the machine
// counts none (the server's always with --count).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "bench/child_program.h"
#include "bench/instruction_count.h"
#include "bench/x_watch.h"
#include "window/Unit1_form.h"

namespace {

std::string CountText(const std::optional<TInstructionCount>& Count) {
  const std::optional<std::uint64_t> Value = Count ? Count->Read() : std::nullopt;
  return Value ? std::to_string(*Value) : "-";
}

}  // namespace

int main(int argc, char** argv) {
  int First = 1;
  const bool WantText = !(argc > 1 && std::strcmp(argv[1], "--no-text") == 0);
  if (!WantText) ++First;
  pid_t Server = 0;
  bool Counting = false;
  if (argc - First > 1 && std::strcmp(argv[First], "--count-with") == 0) {
    Server = static_cast<pid_t>(std::atoi(argv[First + 1]));
    Counting = true;
    First += 2;
  } else if (argc - First > 0 && std::strcmp(argv[First], "--count") == 0) {
    Counting = true;
    First += 1;
  }
  if (argc - First < 1 || Server < 0) {
    std::fprintf(
        stderr,
        "usage: korl-startup-probe [--no-text] [--count | --count-with SERVER_PID] PROGRAM "
        "[ARG...]\n");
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
  std::optional<TInstructionCount> ServerCount, ProgramCount;
  if (Server > 0) ServerCount.emplace(Server, false);
  const pid_t Child = Start(argv + First, Counting ? &ProgramCount : nullptr);
  if (Child < 0) {
    std::fprintf(stderr, "korl-startup-probe: cannot start %s\n", argv[First]);
    return 1;
  }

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
  if (Counting) kill(Child, SIGKILL);  // counted up to here, not through its end
  const long PeakKiB = Stop(Child);
  std::string Counts;
  if (Counting) Counts = " " + CountText(ProgramCount) + " " + CountText(ServerCount);
  if (WantText)
    std::printf("%.1f %.1f %ld%s\n", Mapped->second, Shown, PeakKiB, Counts.c_str());
  else
    std::printf("%.1f - %ld%s\n", Mapped->second, PeakKiB, Counts.c_str());
  XCloseDisplay(X);
  return 0;
}
