// Fault injection at the system-call boundary. The test binary is linked with
// -Wl,--wrap=pread,--wrap=pwrite,--wrap=fsync,--wrap=fstat, so every such call of the file
// layer comes here first: it is recorded, and may be made to fail or to store fewer bytes. An
// fstat is not recorded; it may be made to report other times.
#pragma once

#include <sys/types.h>

#include <ctime>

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
// Every fstat from now on reports these modification and change times, as where the file
// system's clock is so coarse that a write within one of its ticks leaves the times as they were.
void ReportTimes(const struct timespec& Modified, const struct timespec& Changed);
const std::vector<TRecordedSyscall>& Calls();

}  // namespace SyscallFaults
