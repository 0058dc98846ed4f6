// The benchmark's floor: a window of the repair window's size made with Xlib alone, a list
// box and three buttons drawn as rectangles with their text in the server's own font. What
// any X program pays to show such a window, with no toolkit at all.
// Usage: korl-raw-window [ITEM...]   (the list's lines)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

unsigned long Colour(Display* X, const char* Name) {
  XColor Exact, Screen;
  XAllocNamedColor(X, DefaultColormap(X, DefaultScreen(X)), Name, &Screen, &Exact);
  return Screen.pixel;
}

void DrawText(Display* X, Window W, GC Gc, int Left, int Baseline, const char* Text) {
  XDrawString(X, W, Gc, Left, Baseline, Text, static_cast<int>(std::strlen(Text)));
}

}  // namespace

int main(int argc, char** argv) {
  Display* X = XOpenDisplay(nullptr);
  if (!X) {
    std::fprintf(stderr, "korl-raw-window: no X display\n");
    return 1;
  }
  const int Screen = DefaultScreen(X);
  const unsigned long Face = Colour(X, "#efefef"), White = WhitePixel(X, Screen),
                      Black = BlackPixel(X, Screen), Edge = Colour(X, "#a0a0a0");
  const Window W =
      XCreateSimpleWindow(X, RootWindow(X, Screen), 960, 648, 174, 222, 0, Black, Face);
  XStoreName(X, W, "KORL Fix");
  const unsigned long Pid = static_cast<unsigned long>(getpid());
  XChangeProperty(X, W, XInternAtom(X, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&Pid), 1);
  XSizeHints Size{};
  Size.flags = PPosition | PMinSize | PMaxSize;
  Size.x = 960;
  Size.y = 648;
  Size.min_width = Size.max_width = 174;
  Size.min_height = Size.max_height = 222;
  XSetWMNormalHints(X, W, &Size);
  XSelectInput(X, W, ExposureMask);
  XMapWindow(X, W);
  const GC Gc = XCreateGC(X, W, 0, nullptr);

  struct TButton {
    int Top;
    const char* Caption;
  };
  constexpr TButton Buttons[] = {
      {128, "Central Hall Fix"}, {160, "Central Hall Swap"}, {192, "Double H Fix"}};
  for (XEvent Event;;) {
    XNextEvent(X, &Event);
    if (Event.type != Expose || Event.xexpose.count != 0) continue;
    XSetForeground(X, Gc, White);
    XFillRectangle(X, W, Gc, 8, 8, 161, 105);
    XSetForeground(X, Gc, Edge);
    XDrawRectangle(X, W, Gc, 8, 8, 160, 104);
    for (const TButton& Button : Buttons) XDrawRectangle(X, W, Gc, 8, Button.Top, 152, 24);
    XSetForeground(X, Gc, Black);
    for (int i = 1; i < argc; ++i) DrawText(X, W, Gc, 12, 8 + 13 * i, argv[i]);
    for (const TButton& Button : Buttons) DrawText(X, W, Gc, 30, Button.Top + 17, Button.Caption);
    XFlush(X);
  }
}
