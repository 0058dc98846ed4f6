// The instructions a process runs, from the processor's own counter: a measure of the work of
// a start that repeats where its time does not, on a machine shared with other work. Linux's
// perf events; where the kernel or the machine has no such counter, nothing is counted.
#pragma once

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

class TInstructionCount {
 public:
  // Counts the instructions that Pid, and every thread and process it starts from then on, run
  // in user mode, from its next exec on where FromExec, else from now. User mode only: there
  // the count repeats from one run to the next, while the kernel's also holds whatever
  // interrupts came meanwhile.
  TInstructionCount(pid_t Pid, bool FromExec) {
    perf_event_attr Event{};
    Event.size = sizeof Event;
    Event.type = PERF_TYPE_HARDWARE;
    Event.config = PERF_COUNT_HW_INSTRUCTIONS;
    Event.exclude_kernel = 1;
    Event.exclude_hv = 1;
    Event.inherit = 1;
    Event.disabled = FromExec;
    Event.enable_on_exec = FromExec;
    // A counter shared with others counts part of the time; the count is scaled up from it.
    Event.read_format = PERF_FORMAT_TOTAL_TIME_ENABLED | PERF_FORMAT_TOTAL_TIME_RUNNING;
    Fd = static_cast<int>(syscall(SYS_perf_event_open, &Event, Pid, -1, -1, PERF_FLAG_FD_CLOEXEC));
  }
  ~TInstructionCount() {
    if (Fd >= 0) close(Fd);
  }
  TInstructionCount(const TInstructionCount&) = delete;
  TInstructionCount& operator=(const TInstructionCount&) = delete;

  // The count so far; what threads and processes started since counted only once they ended.
  std::optional<std::uint64_t> Read() const {
    struct {
      std::uint64_t Value, Enabled, Running;
    } Read{};
    if (Fd < 0 || read(Fd, &Read, sizeof Read) != sizeof Read || Read.Running == 0) return {};
    if (Read.Running == Read.Enabled) return Read.Value;
    return static_cast<std::uint64_t>(static_cast<double>(Read.Value) * Read.Enabled /
                                      Read.Running);
  }

 private:
  int Fd = -1;
};
