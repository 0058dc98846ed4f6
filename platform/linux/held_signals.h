// The signals that could cut an edit of a slot file in two, and how they are held back.
//
// Two kinds matter. A lease break (another program opens or truncates the file) arrives as
// LeaseBreakSignal; outside an edit the stream lets go of the file at once, so that program
// is never kept waiting. SIGTERM, SIGINT, SIGHUP and SIGQUIT would end the program. During an
// edit both kinds are held back and delivered when it ends: the other program then finds the
// save whole, and a logout ends the program after the flush, not between two fields.
//
// Blocking them with a signal mask would not do: the toolkit runs threads of its own, and a
// signal sent to the process goes to any thread that does not block it. So the handlers look
// at one process-wide count of edits in progress instead, wherever they run. This, and the
// record of what was held back, is the only state shared with signal handlers: lock-free
// atomics, touched only by async-signal-safe code.
#pragma once

#include <signal.h>

#include <array>

inline const int LeaseBreakSignal = SIGURG;  // ignored by default: a stray one does no harm

// Makes the process answer lease breaks by letting go of the file, from the first lease on.
void AnswerLeaseBreaks();

// Unblocks the lease break's signal and the ending signals in the calling thread, and so in the
// threads it starts from then on. A signal mask is inherited through exec: blocked by the
// program that started this one, a lease break would never be answered, and the other program
// would wait the kernel's whole break time (45 s by default) for the file.
void ReceiveHeldSignals() noexcept;

// While it lives, lease breaks and the ending signals are held back; its end delivers them.
class THeldSignals {
 public:
  THeldSignals();
  ~THeldSignals();
  THeldSignals(const THeldSignals&) = delete;
  THeldSignals& operator=(const THeldSignals&) = delete;

  static constexpr std::array<int, 4> EndingSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

 private:
  std::array<struct sigaction, EndingSignals.size()> Previous;
};
