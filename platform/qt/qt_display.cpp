#include "platform/qt/qt_display.h"

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace {

std::string_view Variable(const char* Name) {
  const char* Value = ::getenv(Name);
  return Value ? Value : "";
}

// What QT_QPA_PLATFORM names: platforms tried in turn, separated by ';', each with its
// options after a ':'.
std::vector<std::string_view> PlatformsNamed(std::string_view List) {
  std::vector<std::string_view> Names;
  while (!List.empty()) {
    const auto End = List.find(';');
    std::string_view Entry = List.substr(0, End);
    Entry = Entry.substr(0, Entry.find(':'));
    if (!Entry.empty()) Names.push_back(Entry);
    if (End == std::string_view::npos) break;
    List.remove_prefix(End + 1);
  }
  return Names;
}

// As Qt's xcb platform connects: DISPLAY, with the X authority of the session.
bool XDisplayReachable() {
  xcb_connection_t* Connection = xcb_connect(nullptr, nullptr);
  const bool Reached = xcb_connection_has_error(Connection) == 0;
  xcb_disconnect(Connection);
  return Reached;
}

// As libwayland-client connects: WAYLAND_DISPLAY, a socket name in XDG_RUNTIME_DIR or an
// absolute path. Without WAYLAND_DISPLAY no Wayland session is running.
bool WaylandDisplayReachable() {
  const std::string_view Name = Variable("WAYLAND_DISPLAY");
  if (Name.empty()) return false;
  std::string Path(Name);
  if (Name.front() != '/') {
    const std::string_view RuntimeDir = Variable("XDG_RUNTIME_DIR");
    if (RuntimeDir.empty()) return false;
    Path = std::string(RuntimeDir) + "/" + Path;
  }
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  if (Path.size() >= sizeof Address.sun_path) return false;
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  const int Socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Socket < 0) return false;
  const bool Reached =
      ::connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
  ::close(Socket);
  return Reached;
}

std::string Described(const char* Name) {
  const std::string_view Value = Variable(Name);
  if (!::getenv(Name)) return std::string(Name) + " is not set";
  return std::string(Name) + " is \"" + std::string(Value) + "\"";
}

}  // namespace

std::optional<std::string> UnreachableDesktop() {
  std::vector<std::string_view> Platforms = PlatformsNamed(Variable("QT_QPA_PLATFORM"));
  if (Platforms.empty()) {
    // Qt's own choice: X, unless the session says it is a Wayland one.
    Platforms = {"xcb"};
    if (Variable("XDG_SESSION_TYPE") == "wayland") Platforms.insert(Platforms.begin(), "wayland");
  }
  for (const std::string_view Platform : Platforms) {
    if (Platform == "xcb") {
      if (XDisplayReachable()) return std::nullopt;
    } else if (Platform.starts_with("wayland")) {
      if (WaylandDisplayReachable()) return std::nullopt;
    } else {
      return std::nullopt;  // offscreen, minimal, a framebuffer: no desktop to reach
    }
  }
  return "needs a graphical desktop, and none could be reached (" + Described("DISPLAY") + ", " +
         Described("WAYLAND_DISPLAY") + ")";
}
