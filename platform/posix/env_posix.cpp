// Files on POSIX systems: the existence test and the exclusive stream.
//
// Exclusive access. Windows refuses a second open of a file opened with share mode 0; POSIX
// has no such thing, so the stream builds it from two holds, both taken right after the open
// and before a single byte is read, and kept until it closes:
//   1. flock(LOCK_EX | LOCK_NB). It excludes a second copy of this program and any process
//      that locks, and, as the lock belongs to the open file description, a second stream
//      inside this process too. Classic fcntl record locks would not: they are per process
//      and silently shared by every descriptor of it.
//   2. The system's watch on the open file (file_watch.h; on Linux a write lease), which sees
//      the processes that never lock. Where there is none, the lock alone stands, and a
//      program that does not lock is not seen when it opens.
//
// Before an edit writes, it checks at one moment, with the edit hold in place, that nobody
// else has the file open now (the watch), that the name still leads to the file opened and
// the file still has a name, and that its length is as we left it. The name catches a save
// replaced by a rename or deleted, which no watch reports. A modification time that moved says
// the contents may have been written: a game that saved the slot meanwhile, whichever bytes it
// wrote, would write its save again later and undo the repair, so that refuses too. The change
// time alone refuses nothing: a backup that puts back the access time its read moved, a chmod
// or a hard link move it with the contents as they were. Where the file was not ours
// throughout, or its change time moved, the caller reads its fields again and writes only where
// they still hold what was read. A write whose modification time was put back cannot be told
// from a chmod: the fields read again are all that can see it.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/exceptions.h"
#include "platform/file_errors.h"
#include "platform/files.h"
#include "platform/posix/file_watch.h"
#include "platform/posix/signal_ignored.h"

namespace {

std::string FullPathOf(const std::string& FileName) {
  std::error_code Error;
  const std::filesystem::path Absolute = std::filesystem::absolute(FileName, Error);
  return Error ? FileName : Absolute.lexically_normal().string();
}

// The one place where a system error becomes the program's exception.
template <class TError>
[[noreturn]] void RaiseFileError(std::string_view Action, const std::string& FullPath,
                                 std::string_view Description) {
  throw TError(FileErrorMessage(Action, FullPath, Description));
}

template <class TError>
[[noreturn]] void RaiseFileError(std::string_view Action, const std::string& FullPath, int Code) {
  RaiseFileError<TError>(Action, FullPath, std::strerror(Code));
}

int OpenRetrying(const char* Path) {
  int Fd;
  // O_NONBLOCK keeps a pipe or device swapped in for the file from hanging the open; the
  // descriptor is refused below unless it is a regular file, where the flag has no effect
  // on reads and writes.
  do Fd = ::open(Path, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  while (Fd < 0 && errno == EINTR);
  return Fd;
}

// A file with every write bit clear is read-only to its owner's wishes, even for root, who
// could write it all the same: refused with the system's own words, as Windows does.
void RefuseWriteProtected(const struct stat& Status, const std::string& FullPath) {
  if ((Status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    RaiseFileError<EFOpenError>(OpenAction, FullPath, EACCES);
  }
}

bool SameTime(const struct timespec& A, const struct timespec& B) {
  return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
}

// What an edit holds while it lives.
struct TEditHolds {
  TEditHold Outside;  // another program's open, a request to end the program: held back
  // A write that meets the file size limit (ulimit -f) raises SIGXFSZ, whose default ends the
  // program: between two writes of an edit, with the save half made. Ignored, such a write
  // fails with EFBIG instead, to be undone and told as any other. Linux refuses every write
  // that starts at or past the limit, inside the file's length too, and cuts short one that
  // crosses it.
  TSignalIgnored SizeLimit{SIGXFSZ};
};

}  // namespace

struct TFileStream::TOpenFile {
  explicit TOpenFile(int Fd, std::string Name) : Fd(Fd), Name(std::move(Name)), Watch(Fd) {}
  ~TOpenFile() { ::close(Fd); }  // also releases the lock and ends the watch
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;

  const int Fd;
  const std::string Name;   // as opened, relative to the working folder
  struct stat AtOpen = {};  // what the file was when opened: identity, length, times
  std::int64_t Size = 0;
  TFileWatch Watch;
  bool Written = false;  // an edit was made: the times are ours now, not the opener's
  std::optional<TEditHolds> Held;

  // Takes the lock and starts the watch, or raises the open error.
  void Claim(const std::string& FullPath) {
    int Locked;
    do Locked = ::flock(Fd, LOCK_EX | LOCK_NB);
    while (Locked != 0 && errno == EINTR);
    if (Locked != 0) {
      if (errno == EWOULDBLOCK)
        RaiseFileError<EFOpenError>(OpenAction, FullPath, FileInUseDescription);
      RaiseFileError<EFOpenError>(OpenAction, FullPath, errno);
    }
    if (Watch.Start() == TWatchStart::InUse)
      RaiseFileError<EFOpenError>(OpenAction, FullPath, FileInUseDescription);
  }

  // Raises unless the file is ours from now on, still named Name, as long as we left it, its
  // modification time as we left it, and still reaching End. Returns whether nobody else can
  // have had it open since the open and its change time is as we left it.
  bool CheckStillOurs(std::int64_t End, const std::string& FullPath) {
    // The watch first, so that the checks after it cover everything up to the writes.
    const TWatchCheck Others = Watch.Check();
    if (Others == TWatchCheck::OpenElsewhere) {
      throw EFileChangedError(FileChangedMessage(TFileChange::Opened, FullPath));
    }
    struct stat Now, Named;
    if (::fstat(Fd, &Now) != 0) RaiseFileError<EReadError>(ReadAction, FullPath, errno);
    if (::stat(Name.c_str(), &Named) != 0) {
      throw EFileChangedError(FileChangedMessage(TFileChange::Deleted, FullPath));
    }
    if (Named.st_dev != AtOpen.st_dev || Named.st_ino != AtOpen.st_ino) {
      throw EFileChangedError(FileChangedMessage(TFileChange::Replaced, FullPath));
    }
    if (Now.st_nlink == 0) {  // the name leads here, yet it has none: gone all the same
      throw EFileChangedError(FileChangedMessage(TFileChange::Deleted, FullPath));
    }
    if (Now.st_size < End || Now.st_size != Size) {
      throw EFileChangedError(FileChangedMessage(TFileChange::Changed, FullPath));
    }
    if (!Written && !SameTime(Now.st_mtim, AtOpen.st_mtim)) {
      throw EFileChangedError(FileChangedMessage(TFileChange::Changed, FullPath));
    }
    // Watched throughout, nobody can have written the file; should its change time have moved
    // all the same, the fields are read again, which costs a few reads and never a refusal.
    const bool TimesAsLeft = Written || SameTime(Now.st_ctim, AtOpen.st_ctim);
    return Others == TWatchCheck::AloneThroughout && TimesAsLeft;
  }
};

void PrepareFileStreams() noexcept { PrepareFileWatch(); }

bool FileExists(const std::string& FileName) {
  struct stat Status;
  return ::stat(FileName.c_str(), &Status) == 0 && !S_ISDIR(Status.st_mode);
}

TFileStream::TFileStream(const std::string& FileName) : FullPath(FullPathOf(FileName)) {
  // Looked at before the open, so that a device or pipe put in a slot's place is never opened.
  struct stat Status;
  if (::stat(FileName.c_str(), &Status) == 0) {
    if (!S_ISREG(Status.st_mode)) return;  // see Size
    RefuseWriteProtected(Status, FullPath);
  }
  const int Fd = OpenRetrying(FileName.c_str());
  // Refused without waiting: another program holds the file (on Linux, a second copy of this
  // one whose lease it is).
  if (Fd < 0 && errno == EWOULDBLOCK)
    RaiseFileError<EFOpenError>(OpenAction, FullPath, FileInUseDescription);
  if (Fd < 0) RaiseFileError<EFOpenError>(OpenAction, FullPath, errno);
  auto Opened = std::make_unique<TOpenFile>(Fd, FileName);  // closes it on every refusal
  // Again on what was opened: the name may have changed hands since.
  if (::fstat(Fd, &Opened->AtOpen) != 0 || !S_ISREG(Opened->AtOpen.st_mode)) return;
  RefuseWriteProtected(Opened->AtOpen, FullPath);
  Opened->Claim(FullPath);
  // Looked at again once the file is ours: a copy that held it until our lock came may have
  // written it in between, and what the edit later compares must be what we first read.
  if (::fstat(Fd, &Opened->AtOpen) != 0) RaiseFileError<EFOpenError>(OpenAction, FullPath, errno);
  Opened->Size = Opened->AtOpen.st_size;
  File = std::move(Opened);
}

TFileStream::~TFileStream() = default;

namespace {

// Read and Write: Call (pread, pwrite) made from Position on, each call taking up where the
// last left off, until Count bytes have moved; a call the system interrupted is made again. A
// call that moves nothing ends it: at the end of the file for a read (Stalled none), with
// Stalled raised for a write. Every byte moved counts at once in Position, and in Grown, the
// length a write makes longer, so that both are true when a later call fails.
template <class TError, class TCall>
int Transfer(std::string_view Action, const std::string& FullPath, std::int64_t& Position,
             std::int64_t* Grown, std::optional<int> Stalled, int Count, TCall Call) {
  int Done = 0;
  while (Done < Count) {
    const ssize_t Moved = Call(Done, static_cast<std::size_t>(Count - Done));
    if (Moved < 0 && errno == EINTR) continue;
    if (Moved < 0) RaiseFileError<TError>(Action, FullPath, errno);
    if (Moved == 0) {
      if (!Stalled) break;
      RaiseFileError<TError>(Action, FullPath, *Stalled);
    }
    Done += static_cast<int>(Moved);
    Position += Moved;
    if (Grown) *Grown = std::max(*Grown, Position);
  }
  return Done;
}

}  // namespace

int TFileStream::Read(void* Buffer, int Count) {
  if (!File) return 0;
  auto* Bytes = static_cast<char*>(Buffer);
  return Transfer<EReadError>(
      ReadAction, FullPath, Position, nullptr, std::nullopt, Count,
      [&](int Done, std::size_t Left) { return ::pread(File->Fd, Bytes + Done, Left, Position); });
}

int TFileStream::Write(const void* Buffer, int Count) {
  if (!File) RaiseFileError<EWriteError>(WriteAction, FullPath, EBADF);
  const auto* Bytes = static_cast<const char*>(Buffer);
  return Transfer<EWriteError>(
      WriteAction, FullPath, Position, &File->Size, ENOSPC, Count,
      [&](int Done, std::size_t Left) { return ::pwrite(File->Fd, Bytes + Done, Left, Position); });
}

void TFileStream::Flush() {
  if (!File) return;
  int Synced;
  do Synced = ::fsync(File->Fd);
  while (Synced != 0 && errno == EINTR);
  if (Synced != 0) RaiseFileError<EWriteError>(WriteAction, FullPath, errno);
}

std::int64_t TFileStream::Size() const { return File ? File->Size : 0; }

bool TFileStream::BeginEdit(std::int64_t End) {
  if (!File) return true;  // nothing to hold: its first write is refused
  File->Held.emplace();
  try {
    return File->CheckStillOurs(End, FullPath);
  } catch (...) {
    File->Held.reset();
    throw;
  }
}

void TFileStream::EndEdit() noexcept {
  if (!File) return;
  File->Written = true;
  File->Held.reset();
}
