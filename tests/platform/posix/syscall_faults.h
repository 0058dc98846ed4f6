// Fault injection at the system-call boundary. The test binary is linked with
// -Wl,--wrap=pread,--wrap=pwrite,--wrap=fsync,--wrap=fstat, so every such call of the file
// layer comes here first: it is recorded, and may be made to fail or to store fewer bytes. An
// fstat is not recorded; it may be made to report other times. What every system's shim offers
// is declared in tests/support/syscall_faults.h.
#pragma once

#include <ctime>

#include <functional>

#include "tests/support/syscall_faults.h"

namespace SyscallFaults {

// Runs Hook right after the Index-th call from now has returned (what another program, or
// the system, does at that moment).
void After(std::size_t Index, std::function<void()> Hook);
// Every fstat from now on reports these modification and change times, as where the file
// system's clock is so coarse that a write within one of its ticks leaves the times as they were.
void ReportTimes(const struct timespec& Modified, const struct timespec& Changed);

}  // namespace SyscallFaults
