#include "platform/qt/qt_session_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using TClock = std::chrono::steady_clock;

// How long the bus has to answer: a bus that runs answers in a millisecond or so; one that
// does not answer by then (a dbus-daemon stopped or hung) would keep Qt, and the window,
// waiting for as long as anyone waits.
constexpr std::chrono::milliseconds AnswerTime{1000};

// The socket "bus" in the runtime folder, as a systemd user session has it, where it is this
// user's: libdbus passes over one of another user's.
std::optional<std::string> RuntimeBus() {
  const char* RuntimeDir = ::getenv("XDG_RUNTIME_DIR");
  if (!RuntimeDir || !*RuntimeDir) return std::nullopt;
  const std::string Path = std::string(RuntimeDir) + "/bus";
  struct stat Bus = {};
  if (::stat(Path.c_str(), &Bus) != 0 || !S_ISSOCK(Bus.st_mode) || Bus.st_uid != ::getuid()) {
    return std::nullopt;
  }
  return Path;
}

// The machine's D-Bus id, where libdbus reads it.
std::string MachineId() {
  for (const char* File : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
    std::string Id;
    if (std::getline(std::ifstream(File), Id) && !Id.empty()) return Id;
  }
  return {};
}

// The bus that dbus-launch started for this display and user, where one runs: it owns the X
// selection named after both, by which dbus-launch finds it again, with the bus's address on
// its window. Nothing where none runs; an empty address where the window names none.
std::optional<std::string> AutolaunchedBus() {
  const passwd* User = ::getpwuid(::getuid());
  const std::string Machine = MachineId();
  if (!User || Machine.empty() || !::getenv("DISPLAY")) return std::nullopt;
  const std::string Selection =
      "_DBUS_SESSION_BUS_SELECTION_" + std::string(User->pw_name) + "_" + Machine;
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> X(
      xcb_connect(nullptr, nullptr), xcb_disconnect);
  if (xcb_connection_has_error(X.get())) return std::nullopt;
  const auto AtomOf = [&](const std::string& Name, bool OnlyIfExists) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&::free)> Atom(
        xcb_intern_atom_reply(X.get(),
                              xcb_intern_atom(X.get(), OnlyIfExists,
                                              static_cast<uint16_t>(Name.size()), Name.c_str()),
                              nullptr),
        ::free);
    return Atom ? Atom->atom : xcb_atom_t{XCB_ATOM_NONE};
  };
  const xcb_atom_t Owned = AtomOf(Selection, true);
  if (Owned == XCB_ATOM_NONE) return std::nullopt;  // never made: no such bus ever ran
  const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&::free)> Owner(
      xcb_get_selection_owner_reply(X.get(), xcb_get_selection_owner(X.get(), Owned), nullptr),
      ::free);
  if (!Owner || Owner->owner == XCB_WINDOW_NONE) return std::nullopt;
  const xcb_atom_t Named = AtomOf("_DBUS_SESSION_BUS_ADDRESS", true);
  if (Named == XCB_ATOM_NONE) return std::string();
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&::free)> Address(
      xcb_get_property_reply(
          X.get(), xcb_get_property(X.get(), 0, Owner->owner, Named, XCB_ATOM_STRING, 0, 1024),
          nullptr),
      ::free);
  if (!Address || Address->format != 8) return std::string();
  return std::string(static_cast<const char*>(xcb_get_property_value(Address.get())),
                     static_cast<std::size_t>(xcb_get_property_value_length(Address.get())));
}

// A value of a D-Bus address, its bytes outside [-0-9A-Za-z_/.\*] written as %XX.
std::string Unescaped(std::string_view Value) {
  std::string Text;
  for (std::size_t At = 0; At < Value.size(); ++At) {
    if (Value[At] == '%' && At + 2 < Value.size() &&
        std::isxdigit(static_cast<unsigned char>(Value[At + 1])) &&
        std::isxdigit(static_cast<unsigned char>(Value[At + 2]))) {
      Text += static_cast<char>(std::stoi(std::string(Value.substr(At + 1, 2)), nullptr, 16));
      At += 2;
    } else {
      Text += Value[At];
    }
  }
  return Text;
}

// The value of Key in the entry's "key=value,..." list.
std::optional<std::string> ValueOf(std::string_view Pairs, std::string_view Key) {
  while (!Pairs.empty()) {
    const std::string_view Pair = Pairs.substr(0, Pairs.find(','));
    if (Pair.size() > Key.size() && Pair.starts_with(Key) && Pair[Key.size()] == '=') {
      return Unescaped(Pair.substr(Key.size() + 1));
    }
    if (Pair.size() == Pairs.size()) break;
    Pairs.remove_prefix(Pair.size() + 1);
  }
  return std::nullopt;
}

// The Unix socket an entry of an address names, as libdbus connects to it; nothing for a
// transport of another kind (tcp, autolaunch:, disabled:, ...), which is left to libdbus.
std::optional<sockaddr_un> UnixSocketOf(std::string_view Entry) {
  if (!Entry.starts_with("unix:")) return std::nullopt;
  const std::string_view Pairs = Entry.substr(5);
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  std::string Path;
  std::size_t Skip = 0;  // an abstract name starts with a 0 byte
  if (auto Named = ValueOf(Pairs, "path")) {
    Path = *Named;
  } else if (auto Abstract = ValueOf(Pairs, "abstract")) {
    Path = *Abstract;
    Skip = 1;
  } else if (ValueOf(Pairs, "runtime") == "yes") {
    const auto Runtime = RuntimeBus();
    if (!Runtime) return std::nullopt;
    Path = *Runtime;
  } else {
    return std::nullopt;
  }
  if (Path.empty() || Path.size() + Skip >= sizeof Address.sun_path) return std::nullopt;
  std::memcpy(Address.sun_path + Skip, Path.data(), Path.size());
  return Address;
}

// The length of an address as connect takes it: an abstract name's own, a path's with its 0.
socklen_t LengthOf(const sockaddr_un& Address) {
  const std::size_t Named = Address.sun_path[0] ? std::strlen(Address.sun_path) + 1
                                                : 1 + std::strlen(Address.sun_path + 1);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + Named);
}

enum class TProbe { NoConnection, Answered, Silent };

// Waits until the socket is ready for Events, up to the deadline.
bool ReadyBy(int Socket, short Events, TClock::time_point Deadline) {
  for (;;) {
    const auto Left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
    if (Left <= 0) return false;
    pollfd Wait{Socket, Events, 0};
    const int Ready = ::poll(&Wait, 1, static_cast<int>(Left));
    if (Ready > 0) return true;
    if (Ready < 0 && errno != EINTR) return false;
  }
}

// A socket, closed when it goes.
struct TSocket {
  const int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ~TSocket() {
    if (Fd >= 0) ::close(Fd);
  }
};

// Connects to the socket as libdbus would and opens the authentication as it does: a bus
// that runs answers that at once, whether it takes the user or not. A bus whose process is
// stopped or hung lets the connection in (the system does, to its queue) and answers nothing;
// with its queue full, it lets none in, and libdbus would wait for room.
TProbe Probe(const sockaddr_un& Address, TClock::time_point Deadline) {
  const TSocket Socket;
  if (Socket.Fd < 0) return TProbe::NoConnection;
  if (::connect(Socket.Fd, reinterpret_cast<const sockaddr*>(&Address), LengthOf(Address)) != 0) {
    return errno == EAGAIN ? TProbe::Silent : TProbe::NoConnection;
  }
  // The credentials byte, then EXTERNAL with the user's id in hexadecimal digits of its decimal
  // form, as libdbus sends it.
  std::string Opening(1, '\0');
  Opening += "AUTH EXTERNAL ";
  for (const char Digit : std::to_string(::getuid())) {
    static constexpr char Hex[] = "0123456789abcdef";
    Opening += Hex[static_cast<unsigned char>(Digit) >> 4];
    Opening += Hex[static_cast<unsigned char>(Digit) & 15];
  }
  Opening += "\r\n";
  if (::send(Socket.Fd, Opening.data(), Opening.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(Opening.size())) {
    return TProbe::NoConnection;  // as libdbus would find it: closed
  }
  char Byte;
  if (!ReadyBy(Socket.Fd, POLLIN, Deadline)) return TProbe::Silent;
  return ::recv(Socket.Fd, &Byte, 1, 0) == 1 ? TProbe::Answered : TProbe::NoConnection;
}

// Whether libdbus, connecting to Address (or, without one, to the runtime folder's bus), would
// wait on a socket that never answers: it takes the entries in turn, up to the first that
// connects.
bool BusIsSilent(std::string_view Address) {
  const TClock::time_point Deadline = TClock::now() + AnswerTime;
  while (!Address.empty()) {
    const std::string_view Entry = Address.substr(0, Address.find(';'));
    const auto Socket = UnixSocketOf(Entry);
    if (!Socket && !Entry.empty()) return false;  // libdbus's own to try: tcp, autolaunch:...
    if (Socket) {
      const TProbe Found = Probe(*Socket, Deadline);
      if (Found != TProbe::NoConnection) return Found == TProbe::Silent;
    }
    if (Entry.size() == Address.size()) break;
    Address.remove_prefix(Entry.size() + 1);
  }
  return false;  // nothing connects: libdbus gives up at once
}

}  // namespace

void UseOnlyASessionBusThatRuns() {
  // Where libdbus looks, in its order: the address it is given, the runtime folder's bus, and
  // the bus dbus-launch finds for this display (which libdbus then connects to).
  const char* Named = ::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::optional<std::string> Address;
  if (Named && *Named) {
    Address = Named;
  } else if (RuntimeBus()) {
    Address = "unix:runtime=yes";
  } else {
    Address = AutolaunchedBus();
  }
  if (Address && !BusIsSilent(*Address)) return;
  // An address of no transport libdbus knows: the connection fails at once, and nothing is
  // started; Qt goes on without the bus, and so without the screen reader's bridge. The
  // program starts no other program that would inherit it.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
