// Files and the program's own path on Linux and other POSIX systems.
//
// Exclusive access. Windows refuses a second open of a file opened with share mode 0; POSIX
// has no such thing, so the stream builds it from two checks, both made right after the open
// and before a single byte is read:
//   1. flock(LOCK_EX | LOCK_NB), held until the stream closes. It excludes a second copy of
//      this program and any process that locks, and, as the lock belongs to the open file
//      description, a second stream inside this process too. Classic fcntl record locks would
//      not: they are per process and silently shared by every descriptor of it.
//   2. A write lease, taken and released at once. The kernel grants it only when no other
//      descriptor anywhere has the file open, so it sees the processes that never lock, among
//      them a game under Wine or Proton holding its save (Wine keeps its share modes to
//      itself). Where a lease cannot be tried (a file of another owner, a file system without
//      leases) the lock alone stands.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/file_errors.h"
#include "platform/files.h"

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

bool IsRegularFile(int Fd) {
  struct stat Status;
  return ::fstat(Fd, &Status) == 0 && S_ISREG(Status.st_mode);
}

// True when some other descriptor, in any process, has the file open.
bool OpenedElsewhere(int Fd) {
  // A lease break would signal us with SIGIO, whose default action ends the program; the
  // lease lives for a few instructions only, but route its signal to one that is ignored.
  ::fcntl(Fd, F_SETSIG, SIGURG);
  if (::fcntl(Fd, F_SETLEASE, F_WRLCK) == 0) {
    ::fcntl(Fd, F_SETLEASE, F_UNLCK);
    return false;
  }
  return errno == EAGAIN;  // EACCES, EINVAL and the like: no lease here, the lock stands alone
}

}  // namespace

bool FileExists(const std::string& FileName) {
  struct stat Status;
  return ::stat(FileName.c_str(), &Status) == 0 && !S_ISDIR(Status.st_mode);
}

TFileStream::TFileStream(const std::string& FileName)
    : FullPath(FullPathOf(FileName)), Handle(InvalidHandle) {
  struct stat Status;
  if (::stat(FileName.c_str(), &Status) == 0 && !S_ISREG(Status.st_mode)) return;  // see Size

  const int Fd = OpenRetrying(FileName.c_str());
  if (Fd < 0) RaiseFileError<EFOpenError>(OpenAction, FullPath, errno);
  if (!IsRegularFile(Fd)) {
    ::close(Fd);
    return;
  }
  Handle = Fd;  // from here on the destructor would not run: close by hand on every refusal
  int Locked;
  do Locked = ::flock(Fd, LOCK_EX | LOCK_NB);
  while (Locked != 0 && errno == EINTR);
  if (Locked != 0) {
    const int Code = errno;
    ::close(Fd);
    if (Code == EWOULDBLOCK)
      RaiseFileError<EFOpenError>(OpenAction, FullPath, FileInUseDescription);
    RaiseFileError<EFOpenError>(OpenAction, FullPath, Code);
  }
  if (OpenedElsewhere(Fd)) {
    ::close(Fd);
    RaiseFileError<EFOpenError>(OpenAction, FullPath, FileInUseDescription);
  }
}

TFileStream::~TFileStream() {
  if (Handle != InvalidHandle) ::close(static_cast<int>(Handle));  // also releases the lock
}

int TFileStream::Read(void* Buffer, int Count) {
  if (Handle == InvalidHandle) return 0;
  auto* Bytes = static_cast<char*>(Buffer);
  int Done = 0;
  while (Done < Count) {
    const ssize_t Got = ::pread(static_cast<int>(Handle), Bytes + Done, Count - Done, Position);
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) RaiseFileError<EReadError>(ReadAction, FullPath, errno);
    if (Got == 0) break;  // end of file
    Done += static_cast<int>(Got);
    Position += Got;
  }
  return Done;
}

int TFileStream::Write(const void* Buffer, int Count) {
  if (Handle == InvalidHandle) RaiseFileError<EWriteError>(WriteAction, FullPath, EBADF);
  const auto* Bytes = static_cast<const char*>(Buffer);
  int Done = 0;
  while (Done < Count) {
    const ssize_t Put = ::pwrite(static_cast<int>(Handle), Bytes + Done, Count - Done, Position);
    if (Put < 0 && errno == EINTR) continue;
    if (Put < 0) RaiseFileError<EWriteError>(WriteAction, FullPath, errno);
    if (Put == 0) RaiseFileError<EWriteError>(WriteAction, FullPath, ENOSPC);  // no progress
    Done += static_cast<int>(Put);
    Position += Put;
  }
  return Done;
}

void TFileStream::Flush() {
  if (Handle == InvalidHandle) return;
  int Synced;
  do Synced = ::fsync(static_cast<int>(Handle));
  while (Synced != 0 && errno == EINTR);
  if (Synced != 0) RaiseFileError<EWriteError>(WriteAction, FullPath, errno);
}

std::int64_t TFileStream::Size() const {
  struct stat Status;
  if (Handle == InvalidHandle || ::fstat(static_cast<int>(Handle), &Status) != 0) return 0;
  return Status.st_size;
}

std::string ProgramFilePath() {
  std::error_code Error;
  const auto Path = std::filesystem::read_symlink("/proc/self/exe", Error);
  return Error ? std::string() : Path.string();
}
