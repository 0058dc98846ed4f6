// The window manager's close message, sent the way a task list sends it. In a file of its own,
// as Xlib's macros (Status, None) would rename what the rest of the desktop's code declares.
#include "tests/platform/qt/desktop.h"

#include <X11/Xlib.h>  // after the declarations its macros would rename

#include <memory>
#include <stdexcept>

void CloseWindow(const std::string& Window) {
  const std::unique_ptr<Display, int (*)(Display*)> X(XOpenDisplay(nullptr), XCloseDisplay);
  if (!X) throw std::runtime_error("Cannot open the display");
  XEvent Close{};
  Close.xclient.type = ClientMessage;
  Close.xclient.window = std::stoul(Window, nullptr, 0);
  Close.xclient.message_type = XInternAtom(X.get(), "_NET_CLOSE_WINDOW", False);
  Close.xclient.format = 32;
  Close.xclient.data.l[0] = CurrentTime;
  Close.xclient.data.l[1] = 2;  // from a task list: the user's own doing
  XSendEvent(X.get(), DefaultRootWindow(X.get()), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &Close);
}  // closing the connection sends the message
