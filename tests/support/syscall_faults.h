// What every system's fault shim offers the tests: the reads, writes and flushes of the file
// layer recorded, and any of them made to fail or to store less.
// tests/platform/posix/syscall_faults.cpp realises it by wrapping the system's calls at link time,
// tests/platform/win32/file_call_faults.cpp through the Windows file layer's table of calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class TSyscall { Read, Write, Flush };

struct TRecordedSyscall {
  TSyscall Call;
  std::int64_t Offset;  // 0 for Flush
  std::size_t Count;
  bool operator==(const TRecordedSyscall&) const = default;
};

namespace SyscallFaults {

// Forgets the calls and every planned fault.
void Reset();
// The Index-th read, write or flush from now (counting every kind, from 0) fails with Code, the
// system's error number.
void Fail(std::size_t Index, int Code);
// Every write stores at most one byte.
void ShortWrites(bool On);
// From the Index-th read, write or flush from now on, every write fails with Code and stores
// nothing, as on a full disk.
void FailWritesFrom(std::size_t Index, int Code);
const std::vector<TRecordedSyscall>& Calls();

}  // namespace SyscallFaults
