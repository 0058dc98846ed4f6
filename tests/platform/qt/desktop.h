// A desktop to drive the real program on from outside, as a user would: the X display the
// test runs on (a private Xvfb, from xvfb-run), a window manager on it, and xdotool,
// xwininfo and ImageMagick's import to click, type, look and take pictures.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/wait_until.h"

struct TCommandResult {
  int Status;  // the exit status, or -1 when the command did not exit normally
  std::string Output;
};

// Runs a command to its end and hands back what it printed on standard output.
TCommandResult RunCommand(const std::vector<std::string>& Arguments);

// A process started here, ended (by its id) when the object goes if it has not ended before.
class TProcess {
 public:
  // Standard output and error go to Output and Errors; Environment entries ("NAME=value") are
  // added to this process's own.
  TProcess(const std::vector<std::string>& Arguments, const std::filesystem::path& Output,
           const std::filesystem::path& Errors, const std::vector<std::string>& Environment = {});
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  pid_t Id() const { return Pid; }

  // The exit status once the process has ended within Timeout; nothing if it is still running.
  std::optional<int> WaitForExit(std::chrono::milliseconds Timeout);

 private:
  pid_t Pid = -1;
  std::optional<int> Status;
};

// An X server of the test's own (Xvfb), for as long as it lives, its output in Logs; it
// writes its display's number when ready. Extra arguments go on its command line.
class TXServer {
 public:
  explicit TXServer(const std::filesystem::path& Logs, const std::vector<std::string>& Extra = {});
  std::string Display() const { return ":" + Number; }  // as DISPLAY names it

 private:
  std::optional<TProcess> Process;
  std::string Number;
};

// Openbox, drawing frames and taking the close command, for as long as it lives.
class TWindowManager {
 public:
  TWindowManager();

  bool Running() { return !Process->WaitForExit(std::chrono::milliseconds(0)); }

 private:
  std::optional<TProcess> Process;
};

struct TFrame {
  int X, Y;                       // the frame's top left corner on the screen
  int ClientWidth, ClientHeight;  // the window's own area inside it
};

// The X window id of a visible top-level window of the process, found by its exact title.
std::optional<std::string> FindWindow(pid_t Process, const std::string& Title);

// The visible top-level windows of the process, with their titles.
std::string WindowsOf(pid_t Process);

struct TActiveWindow {
  std::string Window;  // its X window id; empty when no window has the focus
  std::string Title;
};
TActiveWindow ActiveWindow();

// The window that has the keyboard focus, once its title is Title; whichever it is after the
// timeout otherwise.
TActiveWindow WaitForActiveWindow(const std::string& Title,
                                  std::chrono::milliseconds Timeout = std::chrono::seconds(20));

TFrame FrameOf(const std::string& Window);

// Asks the window manager to give the window the focus, as a click on its task-list entry does.
void Activate(const std::string& Window);

// Clicks at a point of the window's own area.
void ClickAt(const std::string& Window, int X, int Y);

// Types a key (an X key name: "Return", "Escape", "n") on the keyboard: into the focused window.
void PressKey(const std::string& Key);

// True once the window is no longer on the screen, false if it still is after the timeout.
bool WaitUntilGone(const std::string& Window, std::chrono::milliseconds Timeout);

// The close command for that window, as the window manager has it (_NET_CLOSE_WINDOW): what
// its close box and Alt+F4 do, to this window whichever has the focus.
void CloseWindow(const std::string& Window);

// Saves a picture of the window with its frame ("root": the whole screen).
void TakeScreenshot(const std::string& Window, const std::filesystem::path& File);
