// On Windows the holder is a program of its own, korl-hold-open.exe, which the build puts in
// the same folder as every test program. It reports through one pipe that it holds the file
// and lets go when the other pipe closes.
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/win32/wide_strings.h"
#include "platform/win32/windows_api.h"
#include "tests/support/held_open.h"
#include "tests/support/start_process_windows.h"

namespace {

class THandle {
 public:
  THandle() = default;
  explicit THandle(HANDLE Handle) : Handle(Handle) {}
  ~THandle() { Close(); }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;

  HANDLE Get() const { return Handle; }
  HANDLE* Out() { return &Handle; }
  HANDLE Release() { return std::exchange(Handle, nullptr); }
  void Close() {
    if (Handle) CloseHandle(std::exchange(Handle, nullptr));
  }

 private:
  HANDLE Handle = nullptr;
};

std::wstring HolderProgram() {
  std::wstring Path(MAX_PATH, L'\0');
  const DWORD Size = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
  if (Size == 0 || Size >= Path.size()) throw std::runtime_error("Cannot find this program's path");
  Path.resize(Size);
  return Path.substr(0, Path.find_last_of(L"\\/") + 1) + L"korl-hold-open.exe";
}

}  // namespace

THeldOpen::THeldOpen(const std::string& Path, THold How) {
  SECURITY_ATTRIBUTES Inheritable{sizeof Inheritable, nullptr, TRUE};
  THandle ReadyRead, ReadyWrite, ReleaseRead, ReleaseWrite;
  if (!CreatePipe(ReadyRead.Out(), ReadyWrite.Out(), &Inheritable, 0) ||
      !CreatePipe(ReleaseRead.Out(), ReleaseWrite.Out(), &Inheritable, 0)) {
    throw std::runtime_error("CreatePipe");
  }
  // Only the holder's ends go to the holder.
  SetHandleInformation(ReadyRead.Get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(ReleaseWrite.Get(), HANDLE_FLAG_INHERIT, 0);

  const std::wstring Program = HolderProgram();
  std::wstring CommandLine = L"\"" + Program + L"\" " +
                             (How == THold::Locked ? L"locked" : L"plain") + L" \"" + Widen(Path) +
                             L"\"";
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = ReleaseRead.Get();
  Startup.hStdOutput = ReadyWrite.Get();
  PROCESS_INFORMATION Started{};
  if (!StartProgram(Program.c_str(), CommandLine.data(), true, CREATE_NO_WINDOW, nullptr, Startup,
                    Started)) {
    throw std::runtime_error("Cannot start " + Narrow(Program) + ": " +
                             SystemErrorText(GetLastError()));
  }
  CloseHandle(Started.hThread);
  THandle Holder(Started.hProcess);
  ReadyWrite.Close();  // so that the read below ends if the holder dies
  ReleaseRead.Close();

  char Status = 'n';
  DWORD Got = 0;
  const bool Read = ReadFile(ReadyRead.Get(), &Status, 1, &Got, nullptr) && Got == 1;
  Process = reinterpret_cast<long long>(Holder.Release());
  Channel = reinterpret_cast<long long>(ReleaseWrite.Release());
  if (!Read || Status != 'y') {
    LetGo();
    throw std::runtime_error("The helper process could not hold " + Path);
  }
}

THeldOpen::~THeldOpen() { LetGo(); }

void THeldOpen::LetGo() {
  CloseHandle(reinterpret_cast<HANDLE>(Channel));
  WaitForSingleObject(reinterpret_cast<HANDLE>(Process), INFINITE);
  CloseHandle(reinterpret_cast<HANDLE>(Process));
}
