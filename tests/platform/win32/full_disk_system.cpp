#include <stdexcept>

#include "tests/platform/win32/linux_command.h"
#include "tests/platform/win32/system_text.h"
#include "tests/support/full_disk_system.h"

namespace {

// Wine's kernel32 translates between its paths and Linux's; the result is the caller's to free.
template <class TResult, class TArgument>
std::basic_string<TResult> WineTranslated(const char* Call, TArgument Path) {
  const auto Translate = reinterpret_cast<TResult*(__cdecl*)(TArgument)>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), Call)));
  if (!Translate) throw std::runtime_error(std::string("not under Wine: no ") + Call);
  TResult* Translated = Translate(Path);
  if (!Translated) throw std::runtime_error(std::string(Call) + " failed");
  std::basic_string<TResult> Text(Translated);
  HeapFree(GetProcessHeap(), 0, Translated);
  return Text;
}

}  // namespace

std::string NoRoomText() { return TrimmedSystemText(ERROR_DISK_FULL); }

std::filesystem::path ProgramPathOf(const std::string& LinuxPath) {
  return WineTranslated<wchar_t>("wine_get_dos_file_name", LinuxPath.c_str());
}

std::string LinuxPathOf(const std::filesystem::path& Path) {
  return WineTranslated<char>("wine_get_unix_file_name", Path.wstring().c_str());
}

bool RunLinuxShellCommand(const std::string& Command) {
  return RunLinuxCommand(std::filesystem::path(Command).wstring());
}
