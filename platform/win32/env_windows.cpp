// Files and the program's own path on Windows.
//
// Exclusive access is the system's own here: the stream opens with share mode 0, so the open
// fails while any other handle to the file exists (in this process or another, whatever that
// handle's own share mode), and every other open fails while the stream lives.
//
// Under Wine that holds among Windows programs only: a Linux program opens, truncates or
// renames over the file regardless. So before an edit writes, the stream checks that the file
// still has a name, that the name still leads to it, and that its length is as it left it. On
// Windows itself these checks cannot fail, and cost a few calls. A last write time that moved
// refuses too: the contents may have been written (a game under Wine, or a Linux program,
// saving the slot meanwhile), and a game would write its save again later over the repair. The
// change time alone refuses nothing: a backup program clearing the archive attribute moves it,
// as a Linux chmod or hard link does under Wine, and the contents are as they were. Where it
// moved, the edit reads its fields again before it writes (HeldAloneThroughout), and writes
// only where they hold what was read. Under Wine it always does: a Linux program's write within
// one tick of the file system's clock, or with its last write time put back, leaves the times
// as they were or as a chmod leaves them; on Windows, with times as left, that would read for
// nothing.
// Nothing can end the program in the middle of an edit: the session's end comes as a window
// message, which waits until the edit, run from a message of its own, has returned.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/file_errors.h"
#include "platform/files.h"
#include "platform/program_file.h"
#include "platform/win32/file_calls.h"
#include "platform/win32/wide_strings.h"
#include "platform/win32/windows_api.h"

TFileCalls TFileCalls::System() {
  TFileCalls Calls;
  Calls.WineGetVersion = reinterpret_cast<const char*(__cdecl*)()>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
  return Calls;
}

TFileCalls& FileCalls() {
  static TFileCalls Calls = TFileCalls::System();
  return Calls;
}

namespace {

std::string FullPathOf(const std::string& FileName) {
  const std::wstring Name = Widen(FileName);
  std::wstring Full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Size = FileCalls().GetFullPathNameW(Name.c_str(), static_cast<DWORD>(Full.size()),
                                                    Full.data(), nullptr);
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
  std::uint64_t Written;  // the last write time, which SetFileTime (or touch) may put back
  std::int64_t Changed;   // the change time, which nothing but the system sets
};

// Null when the system cannot tell; GetLastError says why.
std::optional<TFileFacts> FactsOf(HANDLE File) {
  BY_HANDLE_FILE_INFORMATION Info;
  FILE_BASIC_INFO Basic;
  if (!FileCalls().GetFileInformationByHandle(File, &Info) ||
      !FileCalls().GetFileInformationByHandleEx(File, FileBasicInfo, &Basic, sizeof Basic)) {
    return std::nullopt;
  }
  return TFileFacts{
      Info.dwVolumeSerialNumber,
      (std::uint64_t{Info.nFileIndexHigh} << 32) | Info.nFileIndexLow,
      Info.nNumberOfLinks,
      static_cast<std::int64_t>((std::uint64_t{Info.nFileSizeHigh} << 32) | Info.nFileSizeLow),
      (std::uint64_t{Info.ftLastWriteTime.dwHighDateTime} << 32) |
          Info.ftLastWriteTime.dwLowDateTime,
      Basic.ChangeTime.QuadPart};
}

bool NotFound(DWORD Code) { return Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND; }

// The facts of the file a name leads to now; null when the name leads nowhere. It is opened
// for no reading or writing, which share modes do not forbid, so the stream's own hold does not
// stand in the way.
std::optional<TFileFacts> FactsOfName(const std::wstring& Name, const std::string& FullPath) {
  const HANDLE File = FileCalls().CreateFileW(
      Name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) {
    const DWORD Code = GetLastError();
    if (NotFound(Code)) return std::nullopt;
    RaiseFileError<EReadError>(ReadAction, FullPath, Code);
  }
  auto Facts = FactsOf(File);
  const DWORD Code = GetLastError();
  FileCalls().CloseHandle(File);  // opened for nothing: its close cannot lose anything
  if (!Facts) RaiseFileError<EReadError>(ReadAction, FullPath, Code);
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

// What one ReadFile or WriteFile did: the bytes it moved, and the error it failed with.
struct TMoved {
  DWORD Bytes;
  std::optional<DWORD> Failed;
};

// Read and Write: Call (ReadFile, WriteFile) made from Position on, each call taking up where
// the last left off, until Count bytes have moved. A call that moves nothing ends it: at the
// end of the file for a read (Stalled none), with Stalled raised for a write. Every byte moved
// counts at once in Position, and in Grown, the length a write makes longer, so that both are
// true when this call or a later one fails.
template <class TError, class TCall>
int Transfer(std::string_view Action, const std::string& FullPath, std::int64_t& Position,
             std::int64_t* Grown, std::optional<DWORD> Stalled, int Count, TCall Call) {
  int Done = 0;
  while (Done < Count) {
    OVERLAPPED Where = At(Position);
    const TMoved Moved = Call(Done, static_cast<DWORD>(Count - Done), Where);
    Done += static_cast<int>(Moved.Bytes);
    Position += Moved.Bytes;
    if (Grown) *Grown = std::max(*Grown, Position);
    if (Moved.Failed) RaiseFileError<TError>(Action, FullPath, *Moved.Failed);
    if (Moved.Bytes == 0) {
      if (!Stalled) break;
      RaiseFileError<TError>(Action, FullPath, *Stalled);
    }
  }
  return Done;
}

}  // namespace

// Nothing is inherited here that the stream relies on: its exclusion is the open's share mode.
void PrepareFileStreams() noexcept {}

bool FileExists(const std::string& FileName) {
  const DWORD Attributes = FileCalls().GetFileAttributesW(Widen(FileName).c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct TFileStream::TOpenFile {
  TOpenFile(HANDLE Handle, std::wstring Name) : Handle(Handle), Name(std::move(Name)) {}
  ~TOpenFile() { FileCalls().CloseHandle(Handle); }
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;

  const HANDLE Handle;
  const std::wstring Name;  // as opened, relative to the working folder
  TFileFacts AtOpen{};
  std::int64_t Size = 0;
  bool Written = false;    // an edit was made: the times are ours now
  bool UnderWine = false;  // where programs that share modes do not bind may write it

  // Raises unless the file is still named Name, as long as it was left, with its last write
  // time as it was, and reaches End. Returns whether its change time is as it was left, too.
  bool CheckStillOurs(std::int64_t End, const std::string& FullPath) const {
    const auto Now = FactsOf(Handle);
    if (!Now) RaiseFileError<EReadError>(ReadAction, FullPath, GetLastError());
    const auto Named = FactsOfName(Name, FullPath);
    if (!Named) throw EFileChangedError(FileChangedMessage(TFileChange::Deleted, FullPath));
    if (Named->Volume != AtOpen.Volume || Named->Index != AtOpen.Index) {
      throw EFileChangedError(FileChangedMessage(TFileChange::Replaced, FullPath));
    }
    if (Now->Links == 0) {  // the name leads here, yet it has none: gone all the same
      throw EFileChangedError(FileChangedMessage(TFileChange::Deleted, FullPath));
    }
    if (Now->Size < End || Now->Size != Size) {
      throw EFileChangedError(FileChangedMessage(TFileChange::Changed, FullPath));
    }
    if (!Written && Now->Written != AtOpen.Written) {
      throw EFileChangedError(FileChangedMessage(TFileChange::Changed, FullPath));
    }
    return Written || Now->Changed == AtOpen.Changed;
  }
};

TFileStream::TFileStream(const std::string& FileName) : FullPath(FullPathOf(FileName)) {
  const std::wstring Name = Widen(FileName);
  // Windows refuses a read-only file by itself; Wine as root would write it all the same.
  const DWORD Attributes = FileCalls().GetFileAttributesW(Name.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES)
    RaiseFileError<EFOpenError>(OpenAction, FullPath, GetLastError());
  if (Attributes & FILE_ATTRIBUTE_READONLY)
    RaiseFileError<EFOpenError>(OpenAction, FullPath, ERROR_ACCESS_DENIED);
  const HANDLE Handle = FileCalls().CreateFileW(Name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                /*dwShareMode=*/0, nullptr, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (Handle == INVALID_HANDLE_VALUE)
    RaiseFileError<EFOpenError>(OpenAction, FullPath, GetLastError());
  auto Opened = std::make_unique<TOpenFile>(Handle, Name);  // closes it on every refusal
  const DWORD Type = FileCalls().GetFileType(Handle);
  if (Type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
    RaiseFileError<EFOpenError>(OpenAction, FullPath, GetLastError());
  if (Type != FILE_TYPE_DISK) return;  // a device or pipe: see Size
  const auto Facts = FactsOf(Handle);  // without them, no check before the writes could be made
  if (!Facts) RaiseFileError<EFOpenError>(OpenAction, FullPath, GetLastError());
  Opened->AtOpen = *Facts;
  Opened->Size = Facts->Size;
  Opened->UnderWine = FileCalls().WineGetVersion != nullptr;
  File = std::move(Opened);
}

TFileStream::~TFileStream() = default;

int TFileStream::Read(void* Buffer, int Count) {
  if (!File) return 0;
  auto* Bytes = static_cast<char*>(Buffer);
  return Transfer<EReadError>(
      ReadAction, FullPath, Position, nullptr, std::nullopt, Count,
      [&](int Done, DWORD Left, OVERLAPPED& Where) -> TMoved {
        DWORD Got = 0;
        if (FileCalls().ReadFile(File->Handle, Bytes + Done, Left, &Got, &Where)) return {Got, {}};
        const DWORD Code = GetLastError();
        if (Code == ERROR_HANDLE_EOF) return {0, {}};  // what it read is not counted
        return {0, Code};
      });
}

int TFileStream::Write(const void* Buffer, int Count) {
  if (!File) RaiseFileError<EWriteError>(WriteAction, FullPath, ERROR_INVALID_HANDLE);
  const auto* Bytes = static_cast<const char*>(Buffer);
  return Transfer<EWriteError>(WriteAction, FullPath, Position, &File->Size, ERROR_DISK_FULL, Count,
                               [&](int Done, DWORD Left, OVERLAPPED& Where) -> TMoved {
                                 DWORD Put = 0;
                                 const BOOL Wrote = FileCalls().WriteFile(
                                     File->Handle, Bytes + Done, Left, &Put, &Where);
                                 const DWORD Code = GetLastError();
                                 // A write refused part way may have stored some bytes all the
                                 // same: they count, so that the caller knows what reached the
                                 // file.
                                 Put = std::min(Put, Left);
                                 if (Wrote) return {Put, {}};
                                 return {Put, Code};
                               });
}

void TFileStream::Flush() {
  if (!File) return;
  if (!FileCalls().FlushFileBuffers(File->Handle)) {
    RaiseFileError<EWriteError>(WriteAction, FullPath, GetLastError());
  }
}

std::int64_t TFileStream::Size() const { return File ? File->Size : 0; }

bool TFileStream::BeginEdit(std::int64_t End) {
  if (!File) return true;  // nothing to hold: its first write is refused
  const bool TimesAsLeft = File->CheckStillOurs(End, FullPath);
  // Share mode 0: no Windows program can have opened it since; under Wine a Linux program may
  // have, unseen.
  return TimesAsLeft && !File->UnderWine;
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
