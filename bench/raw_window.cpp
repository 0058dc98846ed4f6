// The benchmark's floor: a window of the repair window's size made with Xlib alone, its
// described list box and buttons drawn as rectangles with their text in the server's own font.
// What any X program pays to show such a window, with no toolkit at all.
// Usage: korl-raw-window [ITEM...]   (the list's lines)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "window/Unit1_form.h"

namespace {

unsigned long Colour(Display* X, const char* Name) {
  XColor Exact, Screen;
  XAllocNamedColor(X, DefaultColormap(X, DefaultScreen(X)), Name, &Screen, &Exact);
  return Screen.pixel;
}

void DrawText(Display* X, Window W, GC Gc, int Left, int Baseline, std::string_view Text) {
  XDrawString(X, W, Gc, Left, Baseline, Text.data(), static_cast<int>(Text.size()));
}

// Where a control's text stands inside it, from its top left corner.
constexpr int ItemIndent = 4, CaptionIndent = 22, CaptionBaseline = 17;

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
  const TFormDescription& Form = Form1Description;
  const Window W = XCreateSimpleWindow(X, RootWindow(X, Screen), Form.Left, Form.Top,
                                       Form.ClientWidth, Form.ClientHeight, 0, Black, Face);
  // Without std::string, which would bring the C++ library into the floor.
  char Title[64];
  std::snprintf(Title, sizeof Title, "%.*s", static_cast<int>(Form.Caption.size()),
                Form.Caption.data());
  XStoreName(X, W, Title);
  const unsigned long Pid = static_cast<unsigned long>(getpid());
  XChangeProperty(X, W, XInternAtom(X, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&Pid), 1);
  XSizeHints Size{};
  Size.flags = PPosition | PMinSize | PMaxSize;
  Size.x = Form.Left;
  Size.y = Form.Top;
  Size.min_width = Size.max_width = Form.ClientWidth;
  Size.min_height = Size.max_height = Form.ClientHeight;
  XSetWMNormalHints(X, W, &Size);
  XSelectInput(X, W, ExposureMask);
  XMapWindow(X, W);
  const GC Gc = XCreateGC(X, W, 0, nullptr);

  for (XEvent Event;;) {
    XNextEvent(X, &Event);
    if (Event.type != Expose || Event.xexpose.count != 0) continue;
    for (const TControlDescription& Control : Form.Controls) {
      const int Left = Control.Left, Top = Control.Top;
      switch (Control.Kind) {
        case ckListBox:
          XSetForeground(X, Gc, White);
          XFillRectangle(X, W, Gc, Left, Top, Control.Width, Control.Height);
          XSetForeground(X, Gc, Edge);
          XDrawRectangle(X, W, Gc, Left, Top, Control.Width - 1, Control.Height - 1);
          XSetForeground(X, Gc, Black);
          for (int i = 1; i < argc; ++i) {
            DrawText(X, W, Gc, Left + ItemIndent, Top + Control.ItemHeight * i, argv[i]);
          }
          break;
        case ckButton:
          XSetForeground(X, Gc, Edge);
          XDrawRectangle(X, W, Gc, Left, Top, Control.Width - 1, Control.Height - 1);
          XSetForeground(X, Gc, Black);
          DrawText(X, W, Gc, Left + CaptionIndent, Top + CaptionBaseline, Control.Caption);
          break;
      }
    }
    XFlush(X);
  }
}
