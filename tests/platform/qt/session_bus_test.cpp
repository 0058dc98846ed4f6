// The real korlfix and the D-Bus session bus. On an X display where none runs (a bare X
// session, or env -i) it starts none, leaving neither the file dbus-launch writes in ~/.dbus
// nor a process behind: libdbus would run dbus-launch --autolaunch, from its own folder where
// dbus-x11 is installed, else from PATH, where these tests put one that only notes that it
// ran. On a bus that lets it in and never answers (a dbus-daemon stopped or hung), or answers
// too late, its window still comes up at once, without the bus; on one that answers, it uses
// the bus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/platform/qt/desktop.h"
#include "tests/platform/qt/program_under_test.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// A folder under the build tree, removed with what it holds. A socket's address holds 107
// bytes of its path: where the build tree lies too deep for the sockets made in it (a checkout
// deep in a CI runner's folders), the folder is one of the system's temporary folder instead.
struct TBuildFolder {
  TBuildFolder() {
    constexpr std::string_view Name = "/korl-session-bus-XXXXXX", LongestSocket = "/launched-bus";
    const bool Deep =
        std::string_view(KORLFIX_BUILD_FOLDER).size() + Name.size() + LongestSocket.size() >= 100;
    std::string Template = std::string(Deep ? "/tmp" : KORLFIX_BUILD_FOLDER) + std::string(Name);
    if (!::mkdtemp(Template.data())) throw std::runtime_error("mkdtemp");
    Path = Template;
  }
  ~TBuildFolder() { std::filesystem::remove_all(Path); }
  std::filesystem::path Path;
};

// The processes whose environment holds Variable: what a run with it left behind.
std::string ProcessesWith(const std::string& Variable) {
  std::string Found;
  for (const auto& Entry : std::filesystem::directory_iterator("/proc")) {
    const std::string Environment = ReadText(Entry.path() / "environ");
    if (Environment.find(std::string(1, '\0') + Variable + '\0') == std::string::npos &&
        Environment.rfind(Variable + '\0', 0) != 0) {
      continue;
    }
    Found += Entry.path().filename().string() + " " + ReadText(Entry.path() / "comm");
  }
  return Found;
}

sockaddr_un UnixAddress(const std::filesystem::path& Path) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  if (Path.native().size() >= sizeof Address.sun_path) {
    throw std::runtime_error("a socket path longer than a socket's address holds: " +
                             Path.native());
  }
  std::memcpy(Address.sun_path, Path.c_str(), Path.native().size() + 1);
  return Address;
}

// A session bus of the test's own (dbus-daemon), listening on Socket, for as long as it lives.
class TSessionBus {
 public:
  TSessionBus(const std::filesystem::path& Socket, const std::filesystem::path& Logs) {
    Process.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nosyslog",
                                             "--address=unix:path=" + Socket.string()},
                    Logs / "dbus-out", Logs / "dbus-err");
    if (!WaitUntil(20s, [&] { return std::filesystem::exists(Socket); })) {
      throw std::runtime_error("dbus-daemon did not start: " + ReadText(Logs / "dbus-err"));
    }
  }

 private:
  std::optional<TProcess> Process;
};

// A socket in front of a bus that lets every connection in and hands on what either side
// says, the bus's answers only once Delay has passed since the connection came (never, where
// there is no bus behind it): a bus whose process is stopped or hung, or one that is slow.
class TSlowBus {
 public:
  TSlowBus(const std::filesystem::path& Socket, const std::filesystem::path* Behind,
           std::chrono::milliseconds Delay)
      : Delay(Delay), Behind(Behind ? std::optional(*Behind) : std::nullopt) {
    Listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un Address = UnixAddress(Socket);
    if (::bind(Listening, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0 ||
        ::listen(Listening, 16) != 0 || ::pipe2(Stop, O_CLOEXEC) != 0) {
      throw std::runtime_error("the slow bus's socket");
    }
    Pumping = std::thread([this] { Pump(); });
  }
  ~TSlowBus() {
    ::close(Stop[1]);
    Pumping.join();
    ::close(Stop[0]);
    ::close(Listening);
  }
  TSlowBus(const TSlowBus&) = delete;
  TSlowBus& operator=(const TSlowBus&) = delete;

  int Connections() const { return Accepted; }

 private:
  struct TPair {
    int Client, Bus;  // Bus -1 with no bus behind
    TClock::time_point Since;
  };

  void Pump() {
    std::vector<TPair> Pairs;
    for (;;) {
      std::vector<pollfd> Waits{{Stop[0], POLLIN, 0}, {Listening, POLLIN, 0}};
      const auto Now = TClock::now();
      for (const TPair& Pair : Pairs) {
        Waits.push_back({Pair.Client, POLLIN, 0});
        const bool Answering = Pair.Bus >= 0 && Now >= Pair.Since + Delay;
        Waits.push_back({Answering ? Pair.Bus : -1, POLLIN, 0});
      }
      ::poll(Waits.data(), Waits.size(), 20);
      if (Waits[0].revents) break;
      const std::size_t Polled = Pairs.size();  // one taken below is polled from the next round
      for (std::size_t At = 0; At < Polled; ++At) {
        TPair& Pair = Pairs[At];
        const short FromClient = Waits[2 + 2 * At].revents, FromBus = Waits[3 + 2 * At].revents;
        const bool Open = (!FromClient || Pass(Pair.Client, Pair.Bus)) &&
                          (!FromBus || Pass(Pair.Bus, Pair.Client));
        if (!Open) {
          ::close(Pair.Client);
          if (Pair.Bus >= 0) ::close(Pair.Bus);
          Pair.Client = -1;
        }
      }
      std::erase_if(Pairs, [](const TPair& Pair) { return Pair.Client < 0; });
      if (Waits[1].revents & POLLIN) {
        const int Client = ::accept4(Listening, nullptr, nullptr, SOCK_CLOEXEC);
        int Bus = -1;
        if (Behind) {
          Bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
          const sockaddr_un Address = UnixAddress(*Behind);
          ::connect(Bus, reinterpret_cast<const sockaddr*>(&Address), sizeof Address);
        }
        if (Client >= 0) {
          Pairs.push_back({Client, Bus, TClock::now()});
          ++Accepted;
        } else if (Bus >= 0) {
          ::close(Bus);
        }
      }
    }
    for (const TPair& Pair : Pairs) {
      ::close(Pair.Client);
      if (Pair.Bus >= 0) ::close(Pair.Bus);
    }
  }

  // Hands on what one side has said; false once it has closed. With no bus behind, what the
  // client says goes nowhere.
  static bool Pass(int From, int To) {
    char Buffer[4096];
    const ssize_t Got = ::recv(From, Buffer, sizeof Buffer, 0);
    if (Got <= 0) return false;
    return To < 0 || ::send(To, Buffer, static_cast<std::size_t>(Got), MSG_NOSIGNAL) == Got;
  }

  const std::chrono::milliseconds Delay;
  const std::optional<std::filesystem::path> Behind;
  int Listening = -1;
  int Stop[2] = {-1, -1};
  std::atomic<int> Accepted = 0;
  std::thread Pumping;
};

// korlfix on an X display of its own with a dbus-launch that notes its runs, in an empty
// runtime folder unless one is given, and the environment given alone (env -i).
class SessionBusTest : public testing::Test {
 protected:
  SessionBusTest() {
    std::filesystem::create_directories(Home);
    std::filesystem::create_directories(Tools);
    std::filesystem::create_directory(Runtime);
    std::ofstream(Tools / "dbus-launch")
        << "#!/bin/sh\necho \"$@\" >>\"$HOME/dbus-launch-ran\"\nexit 1\n";
    std::filesystem::permissions(Tools / "dbus-launch", std::filesystem::perms::owner_all);
  }

  void Start(const std::vector<std::string>& Variables = {}) {
    std::vector<std::string> Command{"env",
                                     "-i",
                                     "PATH=" + Tools.string() + ":/usr/bin:/bin",
                                     HomeVariable,
                                     "DISPLAY=" + Server.Display(),
                                     "XDG_RUNTIME_DIR=" + Runtime.string()};
    Command.insert(Command.end(), Variables.begin(), Variables.end());
    Command.push_back(ProgramUnderTest());
    Program.emplace(Command, Files.Path / "stdout", Files.Path / "stderr");
  }

  // How long the program took to show its window (Qt asks for the session bus as the window
  // is shown); nothing if it did not within the timeout, or ended. xdotool looks on that
  // display.
  std::optional<TClock::duration> TimeToTheWindow(std::chrono::milliseconds Timeout = 20s) {
    const auto Started = TClock::now();
    const bool Shown = WaitUntil(Timeout, [&] {
      return RunCommand({"env", "DISPLAY=" + Server.Display(), "xdotool", "search", "--name",
                         "^KORL Fix$"})
                     .Status == 0 ||
             Program->WaitForExit(0ms).has_value();
    });
    if (!Shown || Program->WaitForExit(0ms)) return std::nullopt;
    return TClock::now() - Started;
  }

  // How long the window takes on a bus address no socket answers at (libdbus gives up at
  // once): the start the others are held to.
  TClock::duration TimeWithoutABus() {
    Start({"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (Files.Path / "no-bus").string()});
    const auto Time = TimeToTheWindow();
    EXPECT_TRUE(Time) << ReadText(Files.Path / "stderr");
    Program.reset();
    return Time.value_or(20s);
  }

  // The window came up, within a second or two of the start on no bus at all (Alone).
  void ExpectTheWindowSoonAfter(TClock::duration Alone) {
    const auto Time = TimeToTheWindow();
    ASSERT_TRUE(Time) << ReadText(Files.Path / "stderr");
    EXPECT_LT(*Time, Alone + 2500ms)
        << std::chrono::duration_cast<std::chrono::milliseconds>(*Time).count() << " ms, "
        << std::chrono::duration_cast<std::chrono::milliseconds>(Alone).count()
        << " ms without a bus";
  }

  void ExpectNothingLeftBehind() {
    Program.reset();
    EXPECT_FALSE(std::filesystem::exists(Home / "dbus-launch-ran"))
        << ReadText(Home / "dbus-launch-ran");
    EXPECT_FALSE(std::filesystem::exists(Home / ".dbus"));
    EXPECT_EQ(ProcessesWith(HomeVariable), "");
  }

  TBuildFolder Files;
  const std::filesystem::path Home = Files.Path / "home", Tools = Files.Path / "bin",
                              Runtime = Files.Path / "runtime";
  const std::string HomeVariable = "HOME=" + Home.string();
  const TXServer Server{Files.Path};  // ends before its folder goes
  std::optional<TProcess> Program;    // ended before the server
};

TEST_F(SessionBusTest, WhereNoneRunsItStartsNoneAndLeavesNothingBehind) {
  Start();  // no "bus" in the runtime folder
  ASSERT_TRUE(TimeToTheWindow()) << ReadText(Files.Path / "stderr");
  ASSERT_FALSE(Program->WaitForExit(1s)) << ReadText(Files.Path / "stderr");
  ExpectNothingLeftBehind();
}

// libdbus passes over a "bus" socket of another user in the runtime folder (one a root
// process made, say) and would autolaunch one: korlfix takes it for no bus of its own.
TEST_F(SessionBusTest, TakesAnotherUsersBusInTheRuntimeFolderForNone) {
  if (::getuid() != 0) GTEST_SKIP() << "giving a socket to another user needs root";
  const TSessionBus Bus(Runtime / "bus", Files.Path);
  ASSERT_EQ(::lchown((Runtime / "bus").c_str(), 65534, 65534), 0);
  Start();
  ASSERT_TRUE(TimeToTheWindow()) << ReadText(Files.Path / "stderr");
  ASSERT_FALSE(Program->WaitForExit(1s)) << ReadText(Files.Path / "stderr");
  ExpectNothingLeftBehind();
}

// A bus that lets the program in and never answers, or answers only after 3 s: the window
// comes up within a second or two of a start without a bus, and the program goes on without
// the bus (it connects once, to ask, and not again). One that answers in a moment (at once,
// or after 200 ms) is the program's: it connects again, as Qt.
TEST_F(SessionBusTest, ShowsItsWindowAtOnceOnABusThatDoesNotAnswerAndUsesOneThatDoes) {
  const auto Alone = TimeWithoutABus();
  const TSessionBus Real(Files.Path / "real-bus", Files.Path);
  const std::filesystem::path RealSocket = Files.Path / "real-bus";
  struct TCase {
    const char* Title;
    bool Answers;
    std::chrono::milliseconds Delay;
    bool Used;
  };
  for (const TCase& Case :
       {TCase{"never", false, 0ms, false}, TCase{"after 3 s", true, 3000ms, false},
        TCase{"at once", true, 0ms, true}, TCase{"after 200 ms", true, 200ms, true}}) {
    SCOPED_TRACE(Case.Title);
    const auto Socket = Files.Path / "slow-bus";
    const TSlowBus Bus(Socket, Case.Answers ? &RealSocket : nullptr, Case.Delay);
    Start({"DBUS_SESSION_BUS_ADDRESS=unix:path=" + Socket.string()});
    ExpectTheWindowSoonAfter(Alone);
    // Qt asks for the bus as the window is shown; a second connection after the answer came
    // would be libdbus's own.
    if (Case.Used) {
      EXPECT_TRUE(WaitUntil(5s, [&] { return Bus.Connections() > 1; }));
    } else {
      std::this_thread::sleep_for(Case.Delay + 500ms);
      EXPECT_EQ(Bus.Connections(), 1);
    }
    EXPECT_FALSE(Program->WaitForExit(0ms)) << ReadText(Files.Path / "stderr");
    Program.reset();
    std::filesystem::remove(Socket);
  }
  ExpectNothingLeftBehind();
}

// A bus whose process is stopped takes no connection itself: the system queues a few for it,
// and turns the rest away once its queue is full, or keeps them waiting where they block, as
// libdbus's connection does. With room in the queue and with none, the window comes up.
TEST_F(SessionBusTest, ShowsItsWindowAtOnceOnABusThatTakesNoConnection) {
  const auto Alone = TimeWithoutABus();
  for (const bool Full : {false, true}) {
    SCOPED_TRACE(Full ? "its queue full" : "room in its queue");
    const auto Socket = Files.Path / "stopped-bus";
    const int Listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un Address = UnixAddress(Socket);
    ASSERT_EQ(::bind(Listening, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);
    // A queue of one: another program's connection fills it.
    ASSERT_EQ(::listen(Listening, Full ? 0 : 8), 0);
    const int Queued = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_EQ(::connect(Queued, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);
    Start({"DBUS_SESSION_BUS_ADDRESS=unix:path=" + Socket.string()});
    ExpectTheWindowSoonAfter(Alone);
    Program.reset();
    ::close(Queued);
    ::close(Listening);
    std::filesystem::remove(Socket);
  }
  ExpectNothingLeftBehind();
}

// The machine's D-Bus id, where libdbus reads it; empty where there is none.
std::string MachineId() {
  for (const char* File : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
    std::string Id;
    if (std::getline(std::ifstream(File), Id) && !Id.empty()) return Id;
  }
  return {};
}

// What dbus-launch leaves on the X display for the bus it started, for as long as it lives: a
// window that owns the selection named after the user and the machine, with the bus's address.
class TLaunchedBusMark {
 public:
  TLaunchedBusMark(const std::string& Display, const std::string& Address)
      : X(xcb_connect(Display.c_str(), nullptr)) {
    if (xcb_connection_has_error(X)) throw std::runtime_error("no X display " + Display);
    const std::string Selection = "_DBUS_SESSION_BUS_SELECTION_" +
                                  std::string(::getpwuid(::getuid())->pw_name) + "_" + MachineId();
    const xcb_window_t Mark = xcb_generate_id(X);
    xcb_create_window(X, XCB_COPY_FROM_PARENT, Mark,
                      xcb_setup_roots_iterator(xcb_get_setup(X)).data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(X, XCB_PROP_MODE_REPLACE, Mark, Atom("_DBUS_SESSION_BUS_ADDRESS"),
                        XCB_ATOM_STRING, 8, static_cast<uint32_t>(Address.size()), Address.c_str());
    xcb_set_selection_owner(X, Mark, Atom(Selection), XCB_CURRENT_TIME);
    ::free(xcb_get_input_focus_reply(X, xcb_get_input_focus(X), nullptr));  // all of it done
  }
  ~TLaunchedBusMark() { xcb_disconnect(X); }
  TLaunchedBusMark(const TLaunchedBusMark&) = delete;
  TLaunchedBusMark& operator=(const TLaunchedBusMark&) = delete;

 private:
  xcb_atom_t Atom(const std::string& Name) {
    xcb_intern_atom_reply_t* Reply = xcb_intern_atom_reply(
        X, xcb_intern_atom(X, 0, static_cast<uint16_t>(Name.size()), Name.c_str()), nullptr);
    const xcb_atom_t Found = Reply ? Reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    ::free(Reply);
    return Found;
  }

  xcb_connection_t* const X;
};

// A bus that dbus-launch started earlier for this display, and that does not answer now:
// libdbus would run dbus-launch, which names that bus, and wait on it. korlfix reads its
// address where dbus-launch finds it, asks it (one connection), and goes on without it: the
// window comes up, and dbus-launch is not run.
TEST_F(SessionBusTest, ShowsItsWindowAtOnceWhereTheBusDbusLaunchStartedDoesNotAnswer) {
  if (MachineId().empty()) GTEST_SKIP() << "no machine id, by which dbus-launch names its bus";
  const auto Alone = TimeWithoutABus();
  const auto Socket = Files.Path / "launched-bus";
  const TSlowBus Bus(Socket, nullptr, 0ms);
  const TLaunchedBusMark Mark(Server.Display(), "unix:path=" + Socket.string() + ",guid=0");
  Start();  // no address, no "bus" in the runtime folder
  ExpectTheWindowSoonAfter(Alone);
  EXPECT_EQ(Bus.Connections(), 1);
  ExpectNothingLeftBehind();
}

}  // namespace
