// Starts korlfix in a folder of demo saves and measures, for each repair, the time from the
// press of its button on a selected slot to the program's message box being mapped: the wait
// a player feels, the repair's fsync included. It clicks and types with XTest as a player
// would, so it needs a window manager to give the boxes the keyboard.
// Usage: korl-click-probe ROUNDS PROGRAM [ARG...]   (one more round first, not counted)
// Prints one line "<what> <ms>" per measure and counted round.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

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

// A quarter across the list, halfway down its first row, which starts below the list's frame.
TPoint FirstRowOf(const TControlDescription& List) {
  return {List.Left + List.Width / 4, List.Top + 2 + List.ItemHeight / 2};
}

// Slot rows of the demo folder: slot0.sav, slot2.sav, slot3.sav, slot4.sav.
constexpr int HallRow = 0, SurveillanceRow = 1;

class TPlayer {
 public:
  TPlayer(Display* X, pid_t Child, TTopLevelWatch& Watch, const TClock& Clock)
      : X(X), Child(Child), Watch(Watch), Clock(Clock) {}

  void WaitForMainWindow() {
    const auto Shown =
        WaitForWindow([&](Window W) { return NameOf(X, W) == Form1Description.Caption; });
    Main = Shown.first;
    while (!ShowsText(X, Main)) Check(Clock.Now() - Shown.second < 20000, "no text shown");
    XWindowAttributes Attributes;
    XGetWindowAttributes(X, Main, &Attributes);
    Scale = static_cast<double>(Attributes.width) / Form1Description.ClientWidth;
    usleep(300 * 1000);  // the window manager gives it the focus
  }

  void SelectRow(int Row) {
    Click(FirstRowOf(ControlNamed("ListBox1")));
    for (int i = 0; i < Row; ++i) Key(XK_Down);
    usleep(20 * 1000);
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
    usleep(50 * 1000);  // mapped is not yet focused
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
  Window Main = 0, Box = 0;
  double Scale = 1;
};

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = argc >= 3 ? std::atoi(argv[1]) : 0;
  if (Rounds <= 0) {
    std::fprintf(stderr, "usage: korl-click-probe ROUNDS PROGRAM [ARG...]\n");
    return 2;
  }
  Display* X = XOpenDisplay(nullptr);
  if (!X) {
    std::fprintf(stderr, "korl-click-probe: no X display\n");
    return 1;
  }
  TTopLevelWatch Watch(X);
  const TClock Clock;
  const pid_t Child = Start(argv + 2);
  TPlayer Player(X, Child, Watch, Clock);
  try {
    // The buttons it times, as the form description names them.
    const TControlDescription &Fix = ControlNamed("Button1"), &Swap = ControlNamed("Button2"),
                              &DoubleH = ControlNamed("Button3");
    Player.WaitForMainWindow();
    for (int Round = 0; Round <= Rounds; ++Round) {
      // Central Hall Fix on the save in the Central Hall; Central Hall Swap on it, which asks
      // first and moves the player on Yes (there and back, round by round); Double H Fix on
      // the save in the Surveillance Room.
      Player.SelectRow(HallRow);
      const double Fixed = Player.ClickForBox(Middle(Fix), "korlfix");
      Player.Dismiss();
      Player.SelectRow(HallRow);
      const double Question = Player.ClickForBox(Middle(Swap), "Swap Rooms");
      const double Moved = Player.KeyForBox(XK_Return, "korlfix");
      Player.Dismiss();
      Player.SelectRow(SurveillanceRow);
      const double DoubleHFixed = Player.ClickForBox(Middle(DoubleH), "korlfix");
      Player.Dismiss();
      if (Round == 0) continue;  // the warm-up: first use of each code path and box
      const auto Caption = [](const TControlDescription& Button) {
        return std::string(Button.Caption);
      };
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
