#include "tests/platform/posix/syscall_faults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <utility>

extern "C" {
ssize_t __real_pread(int Fd, void* Buffer, size_t Count, off_t Offset);
ssize_t __real_pwrite(int Fd, const void* Buffer, size_t Count, off_t Offset);
int __real_fsync(int Fd);
int __real_fstat(int Fd, struct stat* Status);
}

namespace {

struct TFaultPlan {
  std::vector<TRecordedSyscall> Calls;
  std::map<std::size_t, int> Failures;                 // call index -> errno
  std::map<std::size_t, std::function<void()>> Hooks;  // call index -> what follows it
  bool ShortWrites = false;
  std::optional<std::pair<std::size_t, int>> FullFrom;               // call index, errno
  std::optional<std::pair<struct timespec, struct timespec>> Times;  // modified, changed

  // Records the call; true when it is to fail (errno set).
  bool Next(TSyscall Call, off_t Offset, std::size_t Count) {
    const std::size_t Index = Calls.size();
    Calls.push_back({Call, Offset, Count});
    if (Call == TSyscall::Write && FullFrom && Index >= FullFrom->first) {
      errno = FullFrom->second;
      return true;
    }
    const auto Failure = Failures.find(Index);
    if (Failure == Failures.end()) return false;
    errno = Failure->second;
    return true;
  }

  // Passes on what the real call returned, once the hook planned after it has run.
  template <class TResult>
  TResult Done(TResult Result) {
    const int Saved = errno;
    if (const auto Hook = Hooks.find(Calls.size() - 1); Hook != Hooks.end()) {
      const auto Run = std::move(Hook->second);
      Hooks.erase(Hook);
      Run();
    }
    errno = Saved;
    return Result;
  }
};

TFaultPlan& Plan() {
  static TFaultPlan ThePlan;
  return ThePlan;
}

}  // namespace

namespace SyscallFaults {

void Reset() { Plan() = TFaultPlan{}; }
void Fail(std::size_t Index, int Errno) { Plan().Failures[Plan().Calls.size() + Index] = Errno; }
void After(std::size_t Index, std::function<void()> Hook) {
  Plan().Hooks[Plan().Calls.size() + Index] = std::move(Hook);
}
void ShortWrites(bool On) { Plan().ShortWrites = On; }
void FailWritesFrom(std::size_t Index, int Errno) {
  Plan().FullFrom.emplace(Plan().Calls.size() + Index, Errno);
}
void ReportTimes(const struct timespec& Modified, const struct timespec& Changed) {
  Plan().Times.emplace(Modified, Changed);
}
const std::vector<TRecordedSyscall>& Calls() { return Plan().Calls; }

}  // namespace SyscallFaults

extern "C" {

ssize_t __wrap_pread(int Fd, void* Buffer, size_t Count, off_t Offset) {
  if (Plan().Next(TSyscall::Read, Offset, Count)) return -1;
  return Plan().Done(__real_pread(Fd, Buffer, Count, Offset));
}

ssize_t __wrap_pwrite(int Fd, const void* Buffer, size_t Count, off_t Offset) {
  if (Plan().Next(TSyscall::Write, Offset, Count)) return -1;
  if (Plan().ShortWrites && Count > 1) Count = 1;
  return Plan().Done(__real_pwrite(Fd, Buffer, Count, Offset));
}

int __wrap_fsync(int Fd) {
  if (Plan().Next(TSyscall::Flush, 0, 0)) return -1;
  return Plan().Done(__real_fsync(Fd));
}

int __wrap_fstat(int Fd, struct stat* Status) {
  const int Result = __real_fstat(Fd, Status);
  if (Result == 0 && Plan().Times) std::tie(Status->st_mtim, Status->st_ctim) = *Plan().Times;
  return Result;
}
}
