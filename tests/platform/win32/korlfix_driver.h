// Drives KorlFix.exe from another process the way a user would, and reads back what it shows:
// finds its window and boxes, reads their texts with WM_GETTEXT, presses buttons, sends keys.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"
#include "tests/support/wait_until.h"

using namespace std::chrono_literals;

// How long the program may take to show what a step of a test brings about, on a busy machine.
inline constexpr std::chrono::milliseconds Patience = 20s;

// A key pressed and released on the control of Window (a top-level window) that has the
// keyboard focus, once the focus is there: posted to that control, so that it reaches no other
// window whatever has the focus meanwhile.
void KeyInto(HWND Window, WORD VirtualKey);

// The full path of a program file in the folder of this test program.
std::wstring ProgramNextToThisOne(const wchar_t* Name);

// A message, question or error box on the screen.
struct TShownBox {
  HWND Window;
  std::wstring Caption;
  std::wstring Text;
  std::vector<std::wstring> Buttons;  // left to right, without their '&' markers
  bool HasIcon;
  HWND Owner;

  // Presses the button with this text ("OK", "Yes", "No") and waits for the box to go.
  void Press(const std::wstring& Button) const;
  void Key(WORD VirtualKey) const { KeyInto(Window, VirtualKey); }
  // Waits for the box to go, however it was answered.
  void WaitGone() const;
};

class TKorlFix {
 public:
  // Starts the program (next to this test program) in Folder and waits for its window.
  explicit TKorlFix(const std::filesystem::path& Folder);
  // Closes the window if the program still runs; ends the process if it will not go.
  ~TKorlFix();
  TKorlFix(const TKorlFix&) = delete;
  TKorlFix& operator=(const TKorlFix&) = delete;

  HWND Window() const { return Main; }
  HWND Button(const std::wstring& Caption) const;
  HWND List() const;

  std::vector<std::wstring> Items() const;
  int Selected() const;
  void Select(int Index) const;

  // Presses a button and expects the program to be done with the click without any box.
  // False if it is still busy afterwards (a box is waiting for the user).
  bool PressExpectingNothing(HWND Control) const;
  // Presses a button and waits for the box that the click brings up.
  std::optional<TShownBox> PressExpectingBox(HWND Control) const;

  // A key on the control of the program's window that has the focus.
  void Key(WORD VirtualKey) const { KeyInto(Main, VirtualKey); }
  HWND Focus() const;

  std::optional<TShownBox> WaitForBox(std::chrono::milliseconds Timeout = Patience) const;
  // Returns once the program is back in its own message loop: after the last box of a click
  // has gone, the click is over and the slot file closed.
  void Settle() const;
  bool AnyBoxShown() const;

  // Waits for the program to end; its exit code, or nothing if it is still running.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds Timeout = Patience) const;

 private:
  PROCESS_INFORMATION Process{};
  HWND Main = nullptr;
};

// WM_GETTEXT across processes.
std::wstring TextOf(HWND Window);
std::wstring ClassOf(HWND Window);
