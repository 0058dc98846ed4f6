// Starts a program and measures the time until its window titled as the repair window is
// mapped on the X display and until that window shows its text, then ends it and reports its
// peak resident memory. Works with and without a window manager. With --count-with, it also
// counts the instructions the program runs until its text is shown, and those a server it
// talks to (Wine's) runs meanwhile, and ends the program at once, so that no more is counted;
// with --count, the program's alone (a Linux program, whose X server is not counted). With
// --callgrind FOLDER the program runs under Valgrind's callgrind instead, which counts its
// instructions up to its first frame sent to X (the frame the text is shown in) and those of
// its whole start, up to the moment it waits for events with nothing left to do; its times are
// then callgrind's, not the program's.
// Usage: korl-startup-probe [--no-text] [--count | --count-with SERVER_PID | --callgrind FOLDER]
//                           PROGRAM [ARG...]
//        korl-startup-probe --counter   (prints the counter that --count uses here: perf, or
//                                        none where this machine has none)
// Prints "<ms to mapped> <ms to text shown, or -> <peak RSS in KiB>", when counting followed
// by "<instructions of the program> <instructions of the server> <instructions of the whole
// start> <counter>", each - where not counted.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/callgrind.h"
#include "bench/child_program.h"
#include "bench/instruction_count.h"
#include "bench/x_watch.h"
#include "window/Unit1_form.h"

namespace {

std::string CountText(const std::optional<TInstructionCount>& Count) {
  const std::optional<std::uint64_t> Value = Count ? Count->Read() : std::nullopt;
  return Value ? std::to_string(*Value) : "-";
}

// What sends a frame to X: Qt's (through xcb, shared memory or not) and Wine's (through Xlib).
const std::vector<std::string> FramesOut = {"xcb_shm_put_image", "xcb_put_image", "XShmPutImage",
                                            "XPutImage"};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--counter") == 0) {
    const TInstructionCount Mine(0, false);
    std::printf("%s\n", Mine.Read() ? "perf" : "none");
    return 0;
  }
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
  std::optional<TCallgrind> Callgrind;
  if (argc - First > 1 && std::strcmp(argv[First], "--callgrind") == 0) {
    Callgrind.emplace(argv[First + 1], FramesOut);
    First += 2;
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
  // The pointer in the screen's far corner, where no window comes up: a window under it would
  // draw the control it hovers over as hot, again and again where it animates that (Wine's
  // visual style does), and count more than its start.
  XWarpPointer(X, None, DefaultRootWindow(X), 0, 0, 0, 0, DisplayWidth(X, DefaultScreen(X)) - 1,
               DisplayHeight(X, DefaultScreen(X)) - 1);
  XSync(X, False);
  TTopLevelWatch Watch(X);
  const TClock Clock;
  std::optional<TInstructionCount> ServerCount, ProgramCount;
  if (Server > 0) ServerCount.emplace(Server, false);
  std::vector<std::string> Program(argv + First, argv + argc);
  if (Callgrind) Program = Callgrind->Command(Program);
  std::vector<char*> ProgramArgv;
  for (std::string& Word : Program) ProgramArgv.push_back(Word.data());
  ProgramArgv.push_back(nullptr);
  const pid_t Child = Start(ProgramArgv.data(), Counting ? &ProgramCount : nullptr);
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
  std::size_t FramesAtText = 1;
  while (WantText && Shown < 0) {
    if (ShowsText(X, Mapped->first)) {
      Shown = Clock.Now();
      // Callgrind writes a frame's count as the frame leaves, before X has it: the counts
      // written by now hold the frame that shows the text.
      if (Callgrind) FramesAtText = Callgrind->Counts(Child).size();
    } else if (Clock.Now() > GiveUp)
      return Fail("showed no text in its window");
    else
      usleep(250);
  }
  std::string Counts;
  if (Counting) {
    Counts = " " + CountText(ProgramCount) + " " + CountText(ServerCount) + " - " +
             (ProgramCount && ProgramCount->Read() ? "perf" : "none");
    kill(Child, SIGKILL);  // counted up to here, not through its end
  }
  if (Callgrind) {
    // Up to its text shown, the counts it had written by then; its start is over once it
    // waits with nothing left to do. Processes it started count theirs too, whole.
    std::uint64_t ToText = 0, Whole = 0;
    for (const pid_t Process : Callgrind->Processes()) {
      std::vector<std::uint64_t> Parts;
      if (kill(Process, 0) == 0) {
        const auto Idle = Callgrind->CountsOnceIdle(Process);
        if (!Idle) {
          std::string Seen;
          for (const std::uint64_t Part : Callgrind->Counts(Process))
            Seen += " " + std::to_string(Part);
          std::fprintf(stderr, "korl-startup-probe: process %d of %s counted%s\n",
                       static_cast<int>(Process), argv[First], Seen.c_str());
          return Fail("could not be counted to the end of its start with");
        }
        Parts = *Idle;
      } else {
        Parts = Callgrind->Counts(Process);
        if (const auto End = TCallgrind::Read(Callgrind->File(Process, 0))) Parts.push_back(*End);
      }
      for (std::size_t i = 0; i < Parts.size(); ++i) {
        Whole += Parts[i];
        if (Process != Child || i < FramesAtText) ToText += Parts[i];
      }
    }
    Counts = " " + std::to_string(ToText) + " - " + std::to_string(Whole) + " callgrind " +
             std::to_string(FramesAtText);
  }
  const long PeakKiB = Stop(Child);
  if (WantText)
    std::printf("%.1f %.1f %ld%s\n", Mapped->second, Shown, PeakKiB, Counts.c_str());
  else
    std::printf("%.1f - %ld%s\n", Mapped->second, PeakKiB, Counts.c_str());
  XCloseDisplay(X);
  return 0;
}
