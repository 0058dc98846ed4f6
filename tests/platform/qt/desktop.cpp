#include "tests/platform/qt/desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/start_program_posix.h"

namespace {

using namespace std::chrono_literals;

int ExitStatus(int WaitStatus) { return WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : -1; }

// What follows Key on its line of a command's output.
std::string ValueAfter(const std::string& Text, const std::string& Key) {
  const auto At = Text.find(Key);
  if (At == std::string::npos) throw std::runtime_error("No \"" + Key + "\" in: " + Text);
  const auto Start = At + Key.size();
  return Text.substr(Start, Text.find('\n', Start) - Start);
}

std::string FileText(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

std::string Trimmed(std::string Text) {
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == ' ')) Text.pop_back();
  return Text;
}

}  // namespace

TCommandResult RunCommand(const std::vector<std::string>& Arguments) {
  int Pipe[2];
  if (::pipe2(Pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_t Pid;
  try {
    Pid = StartProgram({.Arguments = Arguments, .Output = Pipe[1], .Errors = TNowhere{}});
  } catch (...) {
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    throw;
  }
  ::close(Pipe[1]);
  std::string Output;
  char Buffer[4096];
  for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Output.append(Buffer, Got);
  ::close(Pipe[0]);
  int Status;
  ::waitpid(Pid, &Status, 0);
  return {ExitStatus(Status), Output};
}

TProcess::TProcess(const std::vector<std::string>& Arguments, const std::filesystem::path& Output,
                   const std::filesystem::path& Errors, const std::vector<std::string>& Environment)
    : Pid(StartProgram({.Arguments = Arguments,
                        .Environment = EnvironmentWith(Environment),
                        .Input = TNowhere{},
                        .Output = Output,
                        .Errors = Errors})) {}

TProcess::~TProcess() {
  if (Status || Pid <= 0) return;
  ::kill(Pid, SIGTERM);
  int Ignored;
  ::waitpid(Pid, &Ignored, 0);
}

std::optional<int> TProcess::WaitForExit(std::chrono::milliseconds Timeout) {
  WaitUntil(Timeout, [&] {
    int WaitStatus;
    if (!Status && ::waitpid(Pid, &WaitStatus, WNOHANG) == Pid) Status = ExitStatus(WaitStatus);
    return Status.has_value();
  });
  return Status;
}

TXServer::TXServer(const std::filesystem::path& Logs, const std::vector<std::string>& Extra) {
  std::vector<std::string> Command{"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset"};
  Command.insert(Command.end(), Extra.begin(), Extra.end());
  Process.emplace(Command, Logs / "display", Logs / "server-errors");
  if (!WaitUntil(20s, [&] {
        Number = FileText(Logs / "display");
        return Number.find('\n') != std::string::npos;
      })) {
    throw std::runtime_error("Xvfb did not start: " + FileText(Logs / "server-errors"));
  }
  Number.pop_back();
}

TWindowManager::TWindowManager() {
  // Openbox draws every title bar button whatever a window offers; the desktops people use
  // leave out those a window does not, so keep only the title and the close box here.
  std::ifstream Defaults("/etc/xdg/openbox/rc.xml");
  std::stringstream Text;
  Text << Defaults.rdbuf();
  std::string Rc = Text.str();
  if (const auto At = Rc.find("<titleLayout>"); At != std::string::npos) {
    const auto End = Rc.find("</titleLayout>", At);
    Rc.replace(At, End - At, "<titleLayout>NLC");
  }
  const auto Files =
      std::filesystem::temp_directory_path() / ("korlfix-openbox-" + std::to_string(::getpid()));
  const std::filesystem::path Config = Files.string() + ".xml";
  // Openbox's messages go to its standard output, GLib's to its standard error.
  const std::filesystem::path Messages = Files.string() + ".out", Errors = Files.string() + ".err";
  std::ofstream(Config) << Rc;
  Process.emplace(std::vector<std::string>{"openbox", "--sm-disable", "--config-file", Config},
                  Messages, Errors);
  const bool Running = WaitUntil(20s, [] {
    return RunCommand({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).Output.find("window id") !=
           std::string::npos;
  });
  std::filesystem::remove(Config);
  std::stringstream Said;
  for (const auto& File : {Messages, Errors}) {
    if (std::ifstream Text(File); Text.peek() != EOF) Said << Text.rdbuf();
    std::filesystem::remove(File);
  }
  if (!Running) {
    const auto Ended = Process->WaitForExit(0s);
    throw std::runtime_error(
        "The window manager did not start within 20 s: " +
        (Ended ? "it ended with status " + std::to_string(*Ended) : std::string("it still runs")) +
        ", the X server " + (RunCommand({"xdpyinfo"}).Status == 0 ? "answers" : "does not answer") +
        "; it said: " + Said.str());
  }
}

std::optional<std::string> FindWindow(pid_t Process, const std::string& Title) {
  const auto Found = RunCommand({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                 std::to_string(Process), "--name", "^" + Title + "$"});
  std::istringstream Ids(Found.Output);
  std::string First;
  if (Found.Status != 0 || !(Ids >> First)) return std::nullopt;
  return First;
}

std::string WindowsOf(pid_t Process) {
  std::istringstream Ids(RunCommand({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                     std::to_string(Process), "."})
                             .Output);
  std::string Listed;
  for (std::string Id; Ids >> Id;) {
    Listed += Id + " \"" + Trimmed(RunCommand({"xdotool", "getwindowname", Id}).Output) + "\"\n";
  }
  return Listed;
}

TActiveWindow ActiveWindow() {
  const std::string Window = Trimmed(RunCommand({"xdotool", "getactivewindow"}).Output);
  if (Window.empty()) return {};
  return {Window, Trimmed(RunCommand({"xdotool", "getwindowname", Window}).Output)};
}

TActiveWindow WaitForActiveWindow(const std::string& Title, std::chrono::milliseconds Timeout) {
  TActiveWindow Active;
  WaitUntil(Timeout, [&] {
    Active = ActiveWindow();
    return Active.Title == Title;
  });
  return Active;
}

TFrame FrameOf(const std::string& Window) {
  const std::string Info = RunCommand({"xwininfo", "-id", Window}).Output;
  const std::string Extents =
      RunCommand({"xprop", "-id", Window, "-notype", "_NET_FRAME_EXTENTS"}).Output;
  int Left = 0, Right = 0, Top = 0;
  std::sscanf(Extents.c_str(), "_NET_FRAME_EXTENTS = %d, %d, %d", &Left, &Right, &Top);
  return {std::stoi(ValueAfter(Info, "Absolute upper-left X:")) - Left,
          std::stoi(ValueAfter(Info, "Absolute upper-left Y:")) - Top,
          std::stoi(ValueAfter(Info, "Width:")), std::stoi(ValueAfter(Info, "Height:"))};
}

void Activate(const std::string& Window) {
  RunCommand({"xdotool", "windowactivate", "--sync", Window});
}

void ClickAt(const std::string& Window, int X, int Y) {
  RunCommand({"xdotool", "mousemove", "--window", Window, std::to_string(X), std::to_string(Y),
              "click", "1"});
}

void PressKey(const std::string& Key) { RunCommand({"xdotool", "key", "--clearmodifiers", Key}); }

bool WaitUntilGone(const std::string& Window, std::chrono::milliseconds Timeout) {
  return WaitUntil(Timeout, [&] {
    return RunCommand({"xwininfo", "-id", Window}).Output.find("IsViewable") == std::string::npos;
  });
}

void TakeScreenshot(const std::string& Window, const std::filesystem::path& File) {
  const auto Taken = RunCommand({"import", "-frame", "-window", Window, File.string()});
  if (Taken.Status != 0) throw std::runtime_error("Cannot take a screenshot of " + Window);
}
