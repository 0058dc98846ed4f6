// Starts korlfix (or the floor that shows the same boxes) in a folder of demo saves and
// measures, for each repair, the time from the press of its button on a selected slot to the
// program's message box being mapped: the wait a player feels, the repair's fsync included. It
// clicks and types with XTest as a player would, so it needs a window manager to give the
// boxes the keyboard. The first round is the first click of the run, which also pays for the
// first box of the run: only its first measure is printed, as such. With --callgrind FOLDER
// the program runs under Valgrind's callgrind, and each measure is instead the instructions
// the program runs from its waiting before the press to its waiting with the box shown.
// Usage: korl-click-probe [--callgrind FOLDER] ROUNDS PROGRAM [ARG...]
// Prints one line "<what> <ms, or instructions>" per measure.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/callgrind.h"
#include "bench/child_program.h"
#include "bench/x_watch.h"
#include "window/Unit1_form.h"

namespace {

// Where the controls stand in the window as designed, at scale 1; the window grows by one
// factor where the font is taller.
struct TPoint {
  int X, Y;
};

const TControlDescription& ControlNamed(std::string_view Name) {
  for (const TControlDescription& Control : Form1Description.Controls) {
    if (Control.Name == Name) return Control;
  }
  throw std::logic_error("the form has no " + std::string(Name));
}

TPoint Middle(const TControlDescription& Control) {
  return {Control.Left + Control.Width / 2, Control.Top + Control.Height / 2};
}

// A quarter across the list, halfway down a row; the first starts below the list's frame.
TPoint RowOf(const TControlDescription& List, int Row) {
  return {List.Left + List.Width / 4, List.Top + 2 + Row * List.ItemHeight + List.ItemHeight / 2};
}

// Slot rows of the demo folder: slot0.sav, slot2.sav, slot3.sav, slot4.sav.
constexpr int HallRow = 0, SurveillanceRow = 1;

class TPlayer {
 public:
  TPlayer(Display* X, pid_t Child, TTopLevelWatch& Watch, const TClock& Clock,
          const TCallgrind* Counter)
      : X(X), Child(Child), Watch(Watch), Clock(Clock), Counter(Counter) {}

  // The measure of Act, which presses and returns the time until the box: that time, or where
  // counting, the instructions from the program's waiting before to its waiting after.
  template <class TAct>
  double Measure(TAct Act) {
    if (!Counter) return Act();
    const std::size_t Before = Idle().size();
    Act();
    const std::vector<std::uint64_t> After = Idle();
    double Sum = 0;
    for (std::size_t i = Before; i < After.size(); ++i) Sum += static_cast<double>(After[i]);
    return Sum;
  }

  // Where counting, waits until the program has nothing left to do (slow as it runs there);
  // the counts so far.
  std::vector<std::uint64_t> Idle() {
    if (!Counter) return {};
    const auto Counts = Counter->CountsOnceIdle(Child);
    Check(Counts.has_value(), "the program could not be counted");
    return *Counts;
  }

  void WaitForMainWindow() {
    const auto Shown =
        WaitForWindow([&](Window W) { return NameOf(X, W) == Form1Description.Caption; });
    Main = Shown.first;
    while (!ShowsText(X, Main)) Check(Clock.Now() - Shown.second < 20000, "no text shown");
    XWindowAttributes Attributes;
    XGetWindowAttributes(X, Main, &Attributes);
    Scale = static_cast<double>(Attributes.width) / Form1Description.ClientWidth;
    usleep(300 * 1000);  // the window manager gives it the focus
    Idle();
  }

  // Clicked on the row itself: a key goes where the keyboard's focus is, and a Down pressed
  // after the click on the first row was lost now and then (under callgrind in every run
  // here), so that Double H Fix ran on the first row's save and, with the player in the
  // Central Hall, its box said something else than "Double H Fixed".
  void SelectRow(int Row) {
    Click(RowOf(ControlNamed("ListBox1"), Row));
    usleep(20 * 1000);
    Idle();
  }

  // Presses the button, or the key, and returns the time until a box of the program is mapped,
  // which must have the title given: the program's own for its messages, the question's.
  double ClickForBox(TPoint Button, const char* Title) {
    MoveTo(Button);
    const double Pressed = Clock.Now();
    XTestFakeButtonEvent(X, 1, True, 0);
    XTestFakeButtonEvent(X, 1, False, 0);
    XFlush(X);
    return WaitForBox(Pressed, Title);
  }

  double KeyForBox(KeySym Symbol, const char* Title) {
    const double Pressed = Clock.Now();
    Key(Symbol);
    return WaitForBox(Pressed, Title);
  }

  // Answers the box shown with Enter (its default button: OK, or Yes) and waits until it has
  // gone.
  void Dismiss() {
    Key(XK_Return);
    const double Since = Clock.Now();
    while (Watch.IsMapped(Box)) {
      Check(Clock.Now() - Since < 10000, "the box did not close");
      Watch.Poll(Clock, [](Window) { return false; });
      usleep(200);
    }
    usleep(50 * 1000);  // the focus goes back to the main window
    Idle();
  }

 private:
  void Check(bool Good, const char* What) {
    if (!Good) throw std::runtime_error(What);
    if (Ended(Child)) throw std::runtime_error("the program ended");
  }

  template <class TWanted>
  std::pair<Window, double> WaitForWindow(TWanted Wanted) {
    const double Since = Clock.Now();
    for (;;) {
      if (const auto Mapped = Watch.Poll(Clock, Wanted)) return *Mapped;
      Check(Clock.Now() - Since < 20000, "no window mapped");
      usleep(100);
    }
  }

  double WaitForBox(double Pressed, const char* Title) {
    const auto Mapped = WaitForWindow([&](Window W) { return W != Main && PidOf(X, W) == Child; });
    Box = Mapped.first;
    if (NameOf(X, Box) != Title)
      throw std::runtime_error("a box titled \"" + NameOf(X, Box) + "\" instead of " + Title);
    usleep(50 * 1000);    // mapped is not yet focused
    if (Counter) Idle();  // and under callgrind, not yet drawn
    return Mapped.second - Pressed;
  }

  void MoveTo(TPoint Designed) {
    int Left, Top;
    Window Ignored;
    XTranslateCoordinates(X, Main, DefaultRootWindow(X), 0, 0, &Left, &Top, &Ignored);
    XTestFakeMotionEvent(X, DefaultScreen(X),
                         Left + static_cast<int>(std::lround(Designed.X * Scale)),
                         Top + static_cast<int>(std::lround(Designed.Y * Scale)), 0);
    XFlush(X);
    usleep(10 * 1000);
  }

  void Click(TPoint Designed) {
    MoveTo(Designed);
    XTestFakeButtonEvent(X, 1, True, 0);
    XTestFakeButtonEvent(X, 1, False, 0);
    XFlush(X);
  }

  void Key(KeySym Symbol) {
    const KeyCode Code = XKeysymToKeycode(X, Symbol);
    XTestFakeKeyEvent(X, Code, True, 0);
    XTestFakeKeyEvent(X, Code, False, 0);
    XFlush(X);
  }

  Display* const X;
  const pid_t Child;
  TTopLevelWatch& Watch;
  const TClock& Clock;
  const TCallgrind* const Counter;
  Window Main = 0, Box = 0;
  double Scale = 1;
};

}  // namespace

int main(int argc, char** argv) {
  int First = 1;
  std::optional<TCallgrind> Counter;
  if (argc > 3 && std::string_view(argv[1]) == "--callgrind") {
    Counter.emplace(argv[2], std::vector<std::string>{});
    First = 3;
  }
  const int Rounds = argc - First >= 2 ? std::atoi(argv[First]) : 0;
  if (Rounds <= 0) {
    std::fprintf(stderr, "usage: korl-click-probe [--callgrind FOLDER] ROUNDS PROGRAM [ARG...]\n");
    return 2;
  }
  Display* X = XOpenDisplay(nullptr);
  if (!X) {
    std::fprintf(stderr, "korl-click-probe: no X display\n");
    return 1;
  }
  TTopLevelWatch Watch(X);
  const TClock Clock;
  std::vector<std::string> Program(argv + First + 1, argv + argc);
  if (Counter) Program = Counter->Command(Program);
  std::vector<char*> ProgramArgv;
  for (std::string& Word : Program) ProgramArgv.push_back(Word.data());
  ProgramArgv.push_back(nullptr);
  const pid_t Child = Start(ProgramArgv.data());
  TPlayer Player(X, Child, Watch, Clock, Counter ? &*Counter : nullptr);
  try {
    // The buttons it times, as the form description names them.
    const TControlDescription &Fix = ControlNamed("Button1"), &Swap = ControlNamed("Button2"),
                              &DoubleH = ControlNamed("Button3");
    const auto Caption = [](const TControlDescription& Button) {
      return std::string(Button.Caption);
    };
    Player.WaitForMainWindow();
    for (int Round = 0; Round <= Rounds; ++Round) {
      // Central Hall Fix on the save in the Central Hall; Central Hall Swap on it, which asks
      // first and moves the player on Yes (there and back, round by round); Double H Fix on
      // the save in the Surveillance Room.
      Player.SelectRow(HallRow);
      const double Fixed =
          Player.Measure([&] { return Player.ClickForBox(Middle(Fix), "korlfix"); });
      Player.Dismiss();
      Player.SelectRow(HallRow);
      const double Question =
          Player.Measure([&] { return Player.ClickForBox(Middle(Swap), "Swap Rooms"); });
      const double Moved = Player.Measure([&] { return Player.KeyForBox(XK_Return, "korlfix"); });
      Player.Dismiss();
      Player.SelectRow(SurveillanceRow);
      const double DoubleHFixed =
          Player.Measure([&] { return Player.ClickForBox(Middle(DoubleH), "korlfix"); });
      Player.Dismiss();
      if (Round == 0) {  // the first use of each code path and of a box in this run
        std::printf("%s, to \"Save game fixed\", first of the run %.2f\n", Caption(Fix).c_str(),
                    Fixed);
        continue;
      }
      std::printf("%s, to \"Save game fixed\" %.2f\n", Caption(Fix).c_str(), Fixed);
      std::printf("%s, to its question %.2f\n", Caption(Swap).c_str(), Question);
      std::printf("%s, from Yes to \"Player moved\" %.2f\n", Caption(Swap).c_str(), Moved);
      std::printf("%s, to \"Double H Fixed\" %.2f\n", Caption(DoubleH).c_str(), DoubleHFixed);
    }
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "korl-click-probe: %s\n", Error.what());
    kill(Child, SIGKILL);
    Stop(Child);
    return 1;
  }
  Stop(Child);
  XCloseDisplay(X);
  return 0;
}
