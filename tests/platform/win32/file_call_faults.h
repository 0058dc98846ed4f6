// Fault injection at the Windows file layer's table of system calls (platform/win32/file_calls.h).
// Reset puts this shim's calls into the table: each records what was asked, then makes the
// system's own call, unless a fault is planned for it. Beyond what every system's shim offers
// (tests/support/syscall_faults.h), every call of the table is named here and may be failed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"
#include "tests/support/syscall_faults.h"

namespace FileCallFaults {

// The name of every call of the table made since the last Reset, in order.
const std::vector<std::string>& Made();
// The Index-th call of the table from now, of any kind, fails with Code.
void FailCall(std::size_t Index, DWORD Code);
// The Index-th read, write or flush from now, a write, succeeds but stores no byte.
void StoreNothing(std::size_t Index);
// The Index-th read, write or flush from now, a write, stores its first byte and then fails with
// Code, as a write refused part way may.
void FailAfterOneByte(std::size_t Index, DWORD Code);
// Streams opened from now on find themselves under Wine (On) or on Windows, whichever this
// program runs on. Reset chooses Windows, where the scenarios' calls are those made on POSIX.
void UnderWine(bool On);
// From now on the file's last write and change times are reported as the first call to ask
// for them found them, as where a write falls within one tick of the file system's clock.
void FreezeTimes();

}  // namespace FileCallFaults
