#include "platform/win32/wide_strings.h"

#include <limits>
#include <memory>
#include <stdexcept>

namespace {

int Length(std::size_t Size) {
  if (Size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::length_error("Text too long for the system");
  }
  return static_cast<int>(Size);
}

struct TLocalFree {
  void operator()(wchar_t* Memory) const { LocalFree(Memory); }
};

}  // namespace

std::wstring Widen(std::string_view Utf8) {
  if (Utf8.empty()) return {};
  const int Size = Length(Utf8.size());
  const int Needed = MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), Size, nullptr, 0);
  std::wstring Wide(static_cast<std::size_t>(Needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), Size, Wide.data(), Needed);
  return Wide;
}

std::string Narrow(std::wstring_view Wide) {
  if (Wide.empty()) return {};
  const int Size = Length(Wide.size());
  const int Needed =
      WideCharToMultiByte(CP_UTF8, 0, Wide.data(), Size, nullptr, 0, nullptr, nullptr);
  std::string Utf8(static_cast<std::size_t>(Needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Wide.data(), Size, Utf8.data(), Needed, nullptr, nullptr);
  return Utf8;
}

std::string SystemErrorText(DWORD Code) {
  wchar_t* Buffer = nullptr;
  const DWORD Size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
  const std::unique_ptr<wchar_t, TLocalFree> Owned(Buffer);
  if (Size == 0 || !Buffer) return "Error " + std::to_string(Code);
  return Narrow(std::wstring_view(Buffer, Size));
}
