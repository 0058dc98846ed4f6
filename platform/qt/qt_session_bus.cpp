#include "platform/qt/qt_session_bus.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// The address libdbus takes without autolaunching: DBUS_SESSION_BUS_ADDRESS, else the socket
// "bus" in the runtime folder, as a systemd user session has it.
bool SessionBusNamed() {
  const char* Address = ::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (Address && *Address) return true;
  const char* RuntimeDir = ::getenv("XDG_RUNTIME_DIR");
  if (!RuntimeDir || !*RuntimeDir) return false;
  struct stat Bus = {};
  return ::stat((std::string(RuntimeDir) + "/bus").c_str(), &Bus) == 0 && S_ISSOCK(Bus.st_mode) &&
         Bus.st_uid == ::getuid();
}

// The machine's D-Bus id, where libdbus reads it.
std::string MachineId() {
  for (const char* File : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
    std::string Id;
    if (std::getline(std::ifstream(File), Id) && !Id.empty()) return Id;
  }
  return {};
}

// Whether a bus that dbus-launch started for this display and user runs: it owns the X
// selection named after both, by which dbus-launch finds it again.
bool AutolaunchedBusRuns() {
  const passwd* User = ::getpwuid(::getuid());
  const std::string Machine = MachineId();
  if (!User || Machine.empty() || !::getenv("DISPLAY")) return false;
  const std::string Selection =
      "_DBUS_SESSION_BUS_SELECTION_" + std::string(User->pw_name) + "_" + Machine;
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> X(
      xcb_connect(nullptr, nullptr), xcb_disconnect);
  if (xcb_connection_has_error(X.get())) return false;
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&::free)> Atom(
      xcb_intern_atom_reply(
          X.get(),
          xcb_intern_atom(X.get(), 1, static_cast<uint16_t>(Selection.size()), Selection.c_str()),
          nullptr),
      ::free);
  if (!Atom || Atom->atom == XCB_ATOM_NONE) return false;  // never made: no such bus ever ran
  const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&::free)> Owner(
      xcb_get_selection_owner_reply(X.get(), xcb_get_selection_owner(X.get(), Atom->atom), nullptr),
      ::free);
  return Owner && Owner->owner != XCB_WINDOW_NONE;
}

}  // namespace

void UseOnlyASessionBusThatRuns() {
  if (SessionBusNamed() || AutolaunchedBusRuns()) return;
  // An address of no transport libdbus knows: the connection fails at once, and nothing is
  // started. The program starts no other program that would inherit it.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
