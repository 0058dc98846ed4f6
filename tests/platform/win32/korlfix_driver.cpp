#include "tests/platform/win32/korlfix_driver.h"

#include <algorithm>
#include <stdexcept>

#include "tests/support/start_process_windows.h"

std::wstring ProgramNextToThisOne(const wchar_t* Name) {
  std::wstring Path(MAX_PATH, L'\0');
  const DWORD Size = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
  if (Size == 0 || Size >= Path.size()) throw std::runtime_error("Cannot find this program's path");
  Path.resize(Size);
  return Path.substr(0, Path.find_last_of(L"\\/") + 1) + Name;
}

namespace {

// The visible top-level windows of a process with this window class.
std::vector<HWND> WindowsOf(DWORD ProcessId, const wchar_t* Class) {
  struct TSearch {
    DWORD ProcessId;
    const wchar_t* Class;
    std::vector<HWND> Found;
  } Search{ProcessId, Class, {}};
  EnumWindows(
      [](HWND Window, LPARAM Data) -> BOOL {
        auto& Search = *reinterpret_cast<TSearch*>(Data);
        DWORD Owner = 0;
        GetWindowThreadProcessId(Window, &Owner);
        if (Owner == Search.ProcessId && IsWindowVisible(Window) &&
            ClassOf(Window) == Search.Class) {
          Search.Found.push_back(Window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Search));
  return Search.Found;
}

std::vector<HWND> ChildrenOf(HWND Parent) {
  std::vector<HWND> Children;
  for (HWND Child = GetWindow(Parent, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
    Children.push_back(Child);
  }
  return Children;
}

std::wstring WithoutMnemonics(std::wstring Text) {
  std::erase(Text, L'&');
  return Text;
}

TShownBox ReadBox(HWND Box) {
  TShownBox Shown{Box, TextOf(Box), {}, {}, false, GetWindow(Box, GW_OWNER)};
  std::vector<std::pair<LONG, std::wstring>> Buttons;
  for (const HWND Child : ChildrenOf(Box)) {
    if (!IsWindowVisible(Child)) continue;
    const std::wstring Class = ClassOf(Child);
    const auto Style = static_cast<DWORD>(GetWindowLongPtrW(Child, GWL_STYLE));
    if (_wcsicmp(Class.c_str(), L"Button") == 0) {
      RECT At;
      GetWindowRect(Child, &At);
      Buttons.emplace_back(At.left, WithoutMnemonics(TextOf(Child)));
    } else if (_wcsicmp(Class.c_str(), L"Static") == 0) {
      if ((Style & SS_TYPEMASK) == SS_ICON) {
        Shown.HasIcon = Shown.HasIcon || SendMessageW(Child, STM_GETICON, 0, 0) != 0;
      } else if (GetDlgCtrlID(Child) == 0xFFFF) {  // the system box's text
        Shown.Text = TextOf(Child);
      }
    }
  }
  std::sort(Buttons.begin(), Buttons.end());
  for (auto& [Left, Text] : Buttons) Shown.Buttons.push_back(std::move(Text));
  return Shown;
}

HWND FocusOfThreadOf(HWND Window) {
  GUITHREADINFO Thread{};
  Thread.cbSize = sizeof Thread;
  return GetGUIThreadInfo(GetWindowThreadProcessId(Window, nullptr), &Thread) ? Thread.hwndFocus
                                                                              : nullptr;
}

}  // namespace

void KeyInto(HWND Window, WORD VirtualKey) {
  HWND Target = nullptr;
  const bool Focused = WaitUntil(Patience, [&] {
    Target = FocusOfThreadOf(Window);
    return Target && (Target == Window || IsChild(Window, Target));
  });
  if (!Focused) throw std::runtime_error("The focus did not come to the window");
  const auto Scan = static_cast<LPARAM>(MapVirtualKeyW(VirtualKey, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(Target, WM_KEYDOWN, VirtualKey, Scan | 1);
  PostMessageW(Target, WM_KEYUP, VirtualKey, Scan | 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
}

std::wstring TextOf(HWND Window) {
  wchar_t Text[1024] = {};
  DWORD_PTR Copied = 0;
  SendMessageTimeoutW(Window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(Text), SMTO_NORMAL,
                      static_cast<UINT>(Patience.count()), &Copied);
  return std::wstring(Text, std::min<DWORD_PTR>(Copied, 1023));
}

std::wstring ClassOf(HWND Window) {
  wchar_t Name[256] = {};
  GetClassNameW(Window, Name, 256);
  return Name;
}

void TShownBox::Press(const std::wstring& Button) const {
  for (const HWND Child : ChildrenOf(Window)) {
    if (_wcsicmp(ClassOf(Child).c_str(), L"Button") == 0 &&
        WithoutMnemonics(TextOf(Child)) == Button) {
      PostMessageW(Child, BM_CLICK, 0, 0);
      WaitGone();
      return;
    }
  }
  throw std::runtime_error("The box has no such button");
}

void TShownBox::WaitGone() const {
  if (!WaitUntil(Patience, [this] { return !IsWindow(Window); })) {
    throw std::runtime_error("The box stayed after it was answered");
  }
}

TKorlFix::TKorlFix(const std::filesystem::path& Folder) {
  // Sizes as the program itself sees them, in the screen's pixels, not scaled down to 96 DPI
  // for a caller that does not know about DPI.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const std::wstring Program = ProgramNextToThisOne(L"KorlFix.exe");
  std::wstring CommandLine = L"\"" + Program + L"\"";
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  if (!StartProgram(Program.c_str(), CommandLine.data(), false, 0, Folder.c_str(), Startup,
                    Process)) {
    throw std::runtime_error("Cannot start KorlFix.exe");
  }
  WaitForInputIdle(Process.hProcess, static_cast<DWORD>(Patience.count()));
  WaitUntil(Patience, [this] {
    const auto Found = WindowsOf(Process.dwProcessId, L"TForm1");
    Main = Found.empty() ? nullptr : Found.front();
    return Main != nullptr;
  });
  if (!Main) {
    TerminateProcess(Process.hProcess, 1);
    throw std::runtime_error("KorlFix.exe showed no window");
  }
}

TKorlFix::~TKorlFix() {
  if (!WaitForExit(0ms)) {
    PostMessageW(Main, WM_CLOSE, 0, 0);
    if (!WaitForExit()) TerminateProcess(Process.hProcess, 1);
  }
  WaitForSingleObject(Process.hProcess, 5000);
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
}

HWND TKorlFix::Button(const std::wstring& Caption) const {
  for (const HWND Child : ChildrenOf(Main)) {
    if (_wcsicmp(ClassOf(Child).c_str(), L"Button") == 0 && TextOf(Child) == Caption) return Child;
  }
  throw std::runtime_error("No such button");
}

HWND TKorlFix::List() const {
  for (const HWND Child : ChildrenOf(Main)) {
    if (_wcsicmp(ClassOf(Child).c_str(), L"ListBox") == 0) return Child;
  }
  throw std::runtime_error("No list");
}

std::vector<std::wstring> TKorlFix::Items() const {
  std::vector<std::wstring> Items;
  const auto Count = SendMessageW(List(), LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < Count; ++i) {
    wchar_t Text[256] = {};
    SendMessageW(List(), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(Text));
    Items.emplace_back(Text);
  }
  return Items;
}

int TKorlFix::Selected() const {
  return static_cast<int>(SendMessageW(List(), LB_GETCURSEL, 0, 0));
}

void TKorlFix::Select(int Index) const {
  SendMessageW(List(), LB_SETCURSEL, static_cast<WPARAM>(Index), 0);
}

bool TKorlFix::PressExpectingNothing(HWND Control) const {
  DWORD_PTR Result = 0;
  return SendMessageTimeoutW(Control, BM_CLICK, 0, 0, SMTO_NORMAL,
                             static_cast<UINT>(Patience.count()), &Result) != 0 &&
         !AnyBoxShown();
}

std::optional<TShownBox> TKorlFix::PressExpectingBox(HWND Control) const {
  PostMessageW(Control, BM_CLICK, 0, 0);
  return WaitForBox();
}

HWND TKorlFix::Focus() const { return FocusOfThreadOf(Main); }

std::optional<TShownBox> TKorlFix::WaitForBox(std::chrono::milliseconds Timeout) const {
  HWND Box = nullptr;
  WaitUntil(Timeout, [&] {
    const auto Found = WindowsOf(Process.dwProcessId, L"#32770");
    Box = Found.empty() ? nullptr : Found.front();
    return Box != nullptr;
  });
  if (!Box) return std::nullopt;
  return ReadBox(Box);
}

void TKorlFix::Settle() const {
  DWORD_PTR Result = 0;
  SendMessageTimeoutW(Main, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(Patience.count()),
                      &Result);
}

bool TKorlFix::AnyBoxShown() const { return !WindowsOf(Process.dwProcessId, L"#32770").empty(); }

std::optional<DWORD> TKorlFix::WaitForExit(std::chrono::milliseconds Timeout) const {
  if (WaitForSingleObject(Process.hProcess, static_cast<DWORD>(Timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD Code = 0;
  GetExitCodeProcess(Process.hProcess, &Code);
  return Code;
}
