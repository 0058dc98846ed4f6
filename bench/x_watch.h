// What the benchmark's probes watch on an X display: the top-level windows a child process
// maps, with or without a window manager, and whether a window shows its text yet.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

// Milliseconds since the watch began.
class TClock {
 public:
  double Now() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
        .count();
  }

 private:
  const std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
};

// A window that vanished between an event and a request about it is nothing to stop for.
inline int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

inline std::string NameOf(Display* X, Window W) {
  char* Title = nullptr;
  std::string Name;
  if (XFetchName(X, W, &Title) && Title) Name = Title;
  if (Title) XFree(Title);
  return Name;
}

inline long PidOf(Display* X, Window W) {
  const Atom NetWmPid = XInternAtom(X, "_NET_WM_PID", False);
  Atom Type;
  int Format;
  unsigned long Count, After;
  unsigned char* Data = nullptr;
  long Pid = -1;
  if (XGetWindowProperty(X, W, NetWmPid, 0, 1, False, XA_CARDINAL, &Type, &Format, &Count, &After,
                         &Data) == Success &&
      Data && Count == 1 && Format == 32) {
    Pid = static_cast<long>(*reinterpret_cast<unsigned long*>(Data));
  }
  if (Data) XFree(Data);
  return Pid;
}

// Watches the top-level windows made after it started. A program creates its windows as
// children of the root, so their CreateNotify comes to the root even under a window manager;
// a window manager then moves them into frames, so each new window's own StructureNotify is
// what reports its MapNotify wherever it stands.
class TTopLevelWatch {
 public:
  explicit TTopLevelWatch(Display* X) : X(X) {
    XSetErrorHandler(IgnoreXErrors);
    XSelectInput(X, DefaultRootWindow(X), SubstructureNotifyMask);
    XSync(X, False);
  }

  // Handles the events waiting; returns a window mapped since the last call that satisfies
  // Wanted, if any, with the time it was mapped.
  template <class TWanted>
  std::optional<std::pair<Window, double>> Poll(const TClock& Clock, TWanted Wanted) {
    while (XPending(X)) {
      XEvent Event;
      XNextEvent(X, &Event);
      const double At = Clock.Now();
      if (Event.type == CreateNotify && Event.xcreatewindow.parent == DefaultRootWindow(X)) {
        const Window W = Event.xcreatewindow.window;
        XSelectInput(X, W, StructureNotifyMask | PropertyChangeMask);
        XWindowAttributes Attributes;
        // Mapped before the selection took effect: its MapNotify went by unseen.
        if (XGetWindowAttributes(X, W, &Attributes) && Attributes.map_state != IsUnmapped)
          MappedAt.emplace(W, At);
      } else if (Event.type == MapNotify) {
        MappedAt.emplace(Event.xmap.window, At);
      } else if (Event.type == UnmapNotify || Event.type == DestroyNotify) {
        const Window W =
            Event.type == UnmapNotify ? Event.xunmap.window : Event.xdestroywindow.window;
        MappedAt.erase(W);
        Reported.erase(W);
      }
    }
    // The title may be set only after the map: look again at every mapped window not yet
    // reported.
    for (const auto& [W, At] : MappedAt) {
      if (Reported.count(W) || !Wanted(W)) continue;
      Reported.emplace(W, At);
      return std::make_pair(W, At);
    }
    return std::nullopt;
  }

  bool IsMapped(Window W) const { return MappedAt.count(W) != 0; }

 private:
  Display* const X;
  std::map<Window, double> MappedAt;
  std::map<Window, double> Reported;
};

// True once the window shows text: some near-black pixels on a mostly light window. The
// benchmark's Xvfb has a white root, so a window not painted yet is all white and has none;
// on a black root it would be all dark, which the "mostly light" part refuses as well.
inline bool ShowsText(Display* X, Window W) {
  XWindowAttributes Attributes;
  if (!XGetWindowAttributes(X, W, &Attributes) || Attributes.map_state != IsViewable) return false;
  XImage* Image = XGetImage(X, W, 0, 0, Attributes.width, Attributes.height, AllPlanes, ZPixmap);
  if (!Image) return false;
  long Dark = 0, Light = 0;
  for (int y = 0; y < Image->height; ++y) {
    for (int x = 0; x < Image->width; ++x) {
      const unsigned long Pixel = XGetPixel(Image, x, y);
      const unsigned Sum = ((Pixel >> 16) & 0xFF) + ((Pixel >> 8) & 0xFF) + (Pixel & 0xFF);
      if (Sum < 3 * 64) ++Dark;
      if (Sum > 3 * 160) ++Light;
    }
  }
  const long Area = static_cast<long>(Image->width) * Image->height;
  XDestroyImage(Image);
  return Dark > 40 && Light * 2 > Area;
}
