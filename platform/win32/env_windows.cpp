// Files and the program's own path on Windows.
//
// Exclusive access is the system's own here: the stream opens with share mode 0, so the open
// fails while any other handle to the file exists (in this process or another, whatever that
// handle's own share mode), and every other open fails while the stream lives.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/file_errors.h"
#include "platform/files.h"
#include "platform/win32/wide_strings.h"
#include "platform/win32/windows_api.h"

namespace {

std::string FullPathOf(const std::string& FileName) {
  const std::wstring Name = Widen(FileName);
  std::wstring Full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Size =
        GetFullPathNameW(Name.c_str(), static_cast<DWORD>(Full.size()), Full.data(), nullptr);
    if (Size == 0) return FileName;
    if (Size < Full.size()) {
      Full.resize(Size);
      return Narrow(Full);
    }
    Full.resize(Size);  // too small: Size is what it needs, terminator included
  }
}

// The one place where a system error becomes the program's exception. A file held by someone
// else is told in the same words on every system.
template <class TError>
[[noreturn]] void RaiseFileError(std::string_view Action, const std::string& FullPath, DWORD Code) {
  const std::string Description =
      Code == ERROR_SHARING_VIOLATION ? std::string(FileInUseDescription) : SystemErrorText(Code);
  throw TError(FileErrorMessage(Action, FullPath, Description));
}

HANDLE AsHandle(std::intptr_t Handle) { return reinterpret_cast<HANDLE>(Handle); }

// Reads and writes name their offset: nothing depends on the handle's own file pointer.
OVERLAPPED At(std::int64_t Position) {
  OVERLAPPED Where{};
  const auto Offset = static_cast<std::uint64_t>(Position);
  Where.Offset = static_cast<DWORD>(Offset & 0xFFFFFFFFu);
  Where.OffsetHigh = static_cast<DWORD>(Offset >> 32);
  return Where;
}

}  // namespace

bool FileExists(const std::string& FileName) {
  const DWORD Attributes = GetFileAttributesW(Widen(FileName).c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TFileStream::TFileStream(const std::string& FileName)
    : FullPath(FullPathOf(FileName)), Handle(InvalidHandle) {
  const HANDLE File =
      CreateFileW(Widen(FileName).c_str(), GENERIC_READ | GENERIC_WRITE,
                  /*dwShareMode=*/0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE)
    RaiseFileError<EFOpenError>(OpenAction, FullPath, GetLastError());
  if (GetFileType(File) != FILE_TYPE_DISK) {  // a device or pipe: see Size
    CloseHandle(File);
    return;
  }
  Handle = reinterpret_cast<std::intptr_t>(File);
}

TFileStream::~TFileStream() {
  if (Handle != InvalidHandle) CloseHandle(AsHandle(Handle));
}

int TFileStream::Read(void* Buffer, int Count) {
  if (Handle == InvalidHandle) return 0;
  auto* Bytes = static_cast<char*>(Buffer);
  int Done = 0;
  while (Done < Count) {
    OVERLAPPED Where = At(Position);
    DWORD Got = 0;
    if (!ReadFile(AsHandle(Handle), Bytes + Done, static_cast<DWORD>(Count - Done), &Got, &Where)) {
      const DWORD Code = GetLastError();
      if (Code == ERROR_HANDLE_EOF) break;
      RaiseFileError<EReadError>(ReadAction, FullPath, Code);
    }
    if (Got == 0) break;  // end of file
    Done += static_cast<int>(Got);
    Position += Got;
  }
  return Done;
}

int TFileStream::Write(const void* Buffer, int Count) {
  if (Handle == InvalidHandle)
    RaiseFileError<EWriteError>(WriteAction, FullPath, ERROR_INVALID_HANDLE);
  const auto* Bytes = static_cast<const char*>(Buffer);
  int Done = 0;
  while (Done < Count) {
    OVERLAPPED Where = At(Position);
    DWORD Put = 0;
    if (!WriteFile(AsHandle(Handle), Bytes + Done, static_cast<DWORD>(Count - Done), &Put,
                   &Where)) {
      RaiseFileError<EWriteError>(WriteAction, FullPath, GetLastError());
    }
    if (Put == 0)
      RaiseFileError<EWriteError>(WriteAction, FullPath, ERROR_DISK_FULL);  // no progress
    Done += static_cast<int>(Put);
    Position += Put;
  }
  return Done;
}

void TFileStream::Flush() {
  if (Handle == InvalidHandle) return;
  if (!FlushFileBuffers(AsHandle(Handle))) {
    RaiseFileError<EWriteError>(WriteAction, FullPath, GetLastError());
  }
}

std::int64_t TFileStream::Size() const {
  LARGE_INTEGER Length;
  if (Handle == InvalidHandle || !GetFileSizeEx(AsHandle(Handle), &Length)) return 0;
  return Length.QuadPart;
}

std::string ProgramFilePath() {
  std::wstring Path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Size = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
    if (Size == 0) return {};
    if (Size < Path.size()) {
      Path.resize(Size);
      return Narrow(Path);
    }
    Path.resize(Path.size() * 2);  // cut off: try a larger buffer
  }
}
