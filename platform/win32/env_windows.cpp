// Files and the program's own path on Windows.
//
// Exclusive access is the system's own here: the stream opens with share mode 0, so the open
// fails while any other handle to the file exists (in this process or another, whatever that
// handle's own share mode), and every other open fails while the stream lives.
//
// Under Wine that holds among Windows programs only: a Linux program opens, truncates or
// renames over the file regardless. So before an edit writes, the stream checks that the file
// still has a name, that the name still leads to it, and that its length and last write time
// are as it left them. On Windows itself these checks cannot fail, and cost a few calls.
// Nothing can end the program in the middle of an edit: the session's end comes as a window
// message, which waits until the edit, run from a message of its own, has returned.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/file_errors.h"
#include "platform/files.h"
#include "platform/program_file.h"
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
  throw TError(FileErrorMessage(Action, FullPath, SystemErrorText(Code)));
}

// What identifies a file, and what another program's edit would change.
struct TFileFacts {
  DWORD Volume;
  std::uint64_t Index;
  DWORD Links;
  std::int64_t Size;
  std::uint64_t Written;
};

std::optional<TFileFacts> FactsOf(HANDLE File) {
  BY_HANDLE_FILE_INFORMATION Info;
  if (!GetFileInformationByHandle(File, &Info)) return std::nullopt;
  return TFileFacts{
      Info.dwVolumeSerialNumber, (std::uint64_t{Info.nFileIndexHigh} << 32) | Info.nFileIndexLow,
      Info.nNumberOfLinks,
      static_cast<std::int64_t>((std::uint64_t{Info.nFileSizeHigh} << 32) | Info.nFileSizeLow),
      (std::uint64_t{Info.ftLastWriteTime.dwHighDateTime} << 32) |
          Info.ftLastWriteTime.dwLowDateTime};
}

// The facts of the file a name leads to now. It is opened for no reading or writing, which
// share modes do not forbid, so the stream's own hold does not stand in the way.
std::optional<TFileFacts> FactsOfName(const std::wstring& Name) {
  const HANDLE File =
      CreateFileW(Name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) return std::nullopt;
  auto Facts = FactsOf(File);
  CloseHandle(File);
  return Facts;
}

// Reads and writes name their offset: nothing depends on the handle's own file pointer.
OVERLAPPED At(std::int64_t Position) {
  OVERLAPPED Where{};
  const auto Offset = static_cast<std::uint64_t>(Position);
  Where.Offset = static_cast<DWORD>(Offset & 0xFFFFFFFFu);
  Where.OffsetHigh = static_cast<DWORD>(Offset >> 32);
  return Where;
}

}  // namespace

// Nothing is inherited here that the stream relies on: its exclusion is the open's share mode.
void PrepareFileStreams() noexcept {}

bool FileExists(const std::string& FileName) {
  const DWORD Attributes = GetFileAttributesW(Widen(FileName).c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct TFileStream::TOpenFile {
  TOpenFile(HANDLE Handle, std::wstring Name) : Handle(Handle), Name(std::move(Name)) {}
  ~TOpenFile() { CloseHandle(Handle); }
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;

  const HANDLE Handle;
  const std::wstring Name;  // as opened, relative to the working folder
  std::optional<TFileFacts> AtOpen;
  bool Written = false;  // an edit was made: the last write time is ours now

  // Raises unless the file is still named Name, unchanged by others, and reaches End.
  void CheckStillOurs(std::int64_t End, const std::string& FullPath) const {
    if (!AtOpen) return;  // nothing known to compare with: share mode 0 alone stands
    const auto Now = FactsOf(Handle);
    const auto Named = FactsOfName(Name);
    if (!Named) throw EFileChangedError(FileChangedMessage(TFileChange::Deleted, FullPath));
    if (Named->Volume != AtOpen->Volume || Named->Index != AtOpen->Index) {
      throw EFileChangedError(FileChangedMessage(TFileChange::Replaced, FullPath));
    }
    if (!Now || Now->Links == 0) {  // the name leads here, yet it has none: gone all the same
      throw EFileChangedError(FileChangedMessage(TFileChange::Deleted, FullPath));
    }
    if (Now->Size < End ||
        (!Written && (Now->Size != AtOpen->Size || Now->Written != AtOpen->Written))) {
      throw EFileChangedError(FileChangedMessage(TFileChange::Changed, FullPath));
    }
  }
};

TFileStream::TFileStream(const std::string& FileName) : FullPath(FullPathOf(FileName)) {
  const std::wstring Name = Widen(FileName);
  // Windows refuses a read-only file by itself; Wine as root would write it all the same.
  const DWORD Attributes = GetFileAttributesW(Name.c_str());
  if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_READONLY)) {
    RaiseFileError<EFOpenError>(OpenAction, FullPath, ERROR_ACCESS_DENIED);
  }
  const HANDLE Handle =
      CreateFileW(Name.c_str(), GENERIC_READ | GENERIC_WRITE,
                  /*dwShareMode=*/0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (Handle == INVALID_HANDLE_VALUE)
    RaiseFileError<EFOpenError>(OpenAction, FullPath, GetLastError());
  auto Opened = std::make_unique<TOpenFile>(Handle, Name);  // closes it on every refusal
  if (GetFileType(Handle) != FILE_TYPE_DISK) return;        // a device or pipe: see Size
  Opened->AtOpen = FactsOf(Handle);
  File = std::move(Opened);
}

TFileStream::~TFileStream() = default;

int TFileStream::Read(void* Buffer, int Count) {
  if (!File) return 0;
  auto* Bytes = static_cast<char*>(Buffer);
  int Done = 0;
  while (Done < Count) {
    OVERLAPPED Where = At(Position);
    DWORD Got = 0;
    if (!ReadFile(File->Handle, Bytes + Done, static_cast<DWORD>(Count - Done), &Got, &Where)) {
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
  if (!File) RaiseFileError<EWriteError>(WriteAction, FullPath, ERROR_INVALID_HANDLE);
  const auto* Bytes = static_cast<const char*>(Buffer);
  int Done = 0;
  while (Done < Count) {
    OVERLAPPED Where = At(Position);
    DWORD Put = 0;
    if (!WriteFile(File->Handle, Bytes + Done, static_cast<DWORD>(Count - Done), &Put, &Where)) {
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
  if (!File) return;
  if (!FlushFileBuffers(File->Handle)) {
    RaiseFileError<EWriteError>(WriteAction, FullPath, GetLastError());
  }
}

std::int64_t TFileStream::Size() const {
  LARGE_INTEGER Length;
  if (!File || !GetFileSizeEx(File->Handle, &Length)) return 0;
  return Length.QuadPart;
}

bool TFileStream::BeginEdit(std::int64_t End) {
  if (File) File->CheckStillOurs(End, FullPath);
  return true;  // share mode 0: no Windows program can have opened it since
}

void TFileStream::EndEdit() noexcept {
  if (File) File->Written = true;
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

std::string AnsiLowerCase(std::string_view Text) {
  std::wstring Wide = Widen(Text);
  if (!Wide.empty()) CharLowerBuffW(Wide.data(), static_cast<DWORD>(Wide.size()));
  return Narrow(Wide);
}
