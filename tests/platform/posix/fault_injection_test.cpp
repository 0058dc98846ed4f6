// Every read, write and flush of every repair, failed in turn: the user is never told of a
// success that did not happen, and a failed repair leaves the save as it was. The scenarios and
// most tests are every system's (tests/slots/fault_scenarios_test.cpp, linked in); here the shim
// wraps the system's calls, and what only POSIX has, an interrupted call, is tried too.
#include <cerrno>

#include "tests/platform/posix/syscall_faults.h"
#include "tests/support/fault_scenarios.h"

const TFaultCodes FaultCodes{EIO, "Input/output error", ENOSPC, "No space left on device"};

namespace {

TEST_P(FaultTest, InterruptedCallsAreRetried) {
  for (std::size_t i = 0; i < GetParam().Calls.size(); ++i) {
    SCOPED_TRACE("interrupting call " + std::to_string(i));
    EXPECT_EQ(RunWith([i] { SyscallFaults::Fail(i, EINTR); }), "");
    EXPECT_TRUE(SucceededCompletely());
  }
}

}  // namespace
