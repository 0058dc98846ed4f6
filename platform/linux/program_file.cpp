// The running program's own file on Linux, as the kernel names it, and the C library's
// Unicode letters.
#include <locale.h>
#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/program_file.h"

std::string ProgramFilePath() {
  std::error_code Error;
  const auto Path = std::filesystem::read_symlink("/proc/self/exe", Error);
  return Error ? std::string() : Path.string();
}

namespace {

// The calling thread in a locale of its own while it lives; the user's locale is not asked,
// so that the program lowers the same letters whatever the desktop's language.
class TThreadLocale {
 public:
  explicit TThreadLocale(const char* Name)
      : Locale(newlocale(LC_CTYPE_MASK, Name, locale_t())),
        Previous(Locale ? uselocale(Locale) : locale_t()) {}
  ~TThreadLocale() {
    if (!Locale) return;
    uselocale(Previous);
    freelocale(Locale);
  }
  TThreadLocale(const TThreadLocale&) = delete;
  TThreadLocale& operator=(const TThreadLocale&) = delete;

  explicit operator bool() const { return Locale != locale_t(); }

 private:
  const locale_t Locale;
  const locale_t Previous;
};

}  // namespace

std::string AnsiLowerCase(std::string_view Text) {
  // ASCII alone, as a program's name mostly is: Unicode lowers only A-Z there, which needs no
  // locale, whose making costs more than the rest of the title.
  if (std::all_of(Text.begin(), Text.end(),
                  [](char Byte) { return static_cast<unsigned char>(Byte) < 0x80; })) {
    std::string Lower(Text);
    for (char& Byte : Lower) {
      if (Byte >= 'A' && Byte <= 'Z') Byte = static_cast<char>(Byte - 'A' + 'a');
    }
    return Lower;
  }
  // C.UTF-8's case table is Unicode's (libc-bin ships it on every Debian system).
  const TThreadLocale Utf8("C.UTF-8");
  std::string Lower;
  Lower.reserve(Text.size());
  std::mbstate_t State{};
  while (!Text.empty()) {
    wchar_t Character = 0;
    const std::size_t Taken = Utf8 ? std::mbrtowc(&Character, Text.data(), Text.size(), &State)
                                   : static_cast<std::size_t>(-1);
    if (Taken == 0 || Taken > Text.size()) {
      // Not UTF-8 (or no C.UTF-8 locale): this byte as it is, only A-Z lowered.
      const char Byte = Text.front();
      Lower += Byte >= 'A' && Byte <= 'Z' ? static_cast<char>(Byte - 'A' + 'a') : Byte;
      Text.remove_prefix(1);
      State = std::mbstate_t{};
      continue;
    }
    char Bytes[MB_LEN_MAX];
    std::mbstate_t Out{};
    const std::size_t Made =
        std::wcrtomb(Bytes, static_cast<wchar_t>(std::towlower(Character)), &Out);
    if (Made == static_cast<std::size_t>(-1)) {
      Lower.append(Text.data(), Taken);
    } else {
      Lower.append(Bytes, Made);
    }
    Text.remove_prefix(Taken);
  }
  return Lower;
}
