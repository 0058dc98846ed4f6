// Fault injection at the system-call boundary. The test binary is linked with
// -Wl,--wrap=pread,--wrap=pwrite,--wrap=fsync, so every such call of the file layer comes
// here first: it is recorded, and may be made to fail or to store fewer bytes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <vector>

enum class TSyscall { Read, Write, Flush };

struct TRecordedSyscall {
  TSyscall Call;
  off_t Offset;  // 0 for Flush
  std::size_t Count;
  bool operator==(const TRecordedSyscall&) const = default;
};

namespace SyscallFaults {

// Forgets the calls and every planned fault.
void Reset();
// The Index-th call from now (counting every kind, from 0) fails with Errno.
void Fail(std::size_t Index, int Errno);
// Runs Hook right after the Index-th call from now has returned (what another program, or
// the system, does at that moment).
void After(std::size_t Index, std::function<void()> Hook);
// Every write stores at most one byte.
void ShortWrites(bool On);
const std::vector<TRecordedSyscall>& Calls();

}  // namespace SyscallFaults
