// The file watch on Linux: a write lease.
//
// The kernel grants a write lease only while no other descriptor anywhere has the file open, so
// it sees the processes that never lock, among them a game under Wine or Proton holding its save
// (Wine keeps its share modes to itself). While it is held, anyone who opens or truncates the
// file makes the kernel signal us (held_signals.h), and we let go at once: the other program
// must not wait for a question on our screen. Before an edit, a lease let go meanwhile is asked
// for again; granted, it shows that whoever opened the file has closed it, and from then on
// anyone who opens it waits for the flush. Where a lease cannot be had (a file of another owner,
// a file system without leases) there is no watch.
#include <fcntl.h>

#include <cerrno>

#include "platform/linux/held_signals.h"
#include "platform/posix/file_watch.h"

namespace {

bool TakeLease(int Fd) {
  // A lease let go forgets its signal (F_GETSIG reads 0 again), and its next break would come
  // as SIGIO, which ends the program: so the signal is set before every lease.
  ::fcntl(Fd, F_SETSIG, LeaseBreakSignal);
  return ::fcntl(Fd, F_SETLEASE, F_WRLCK) == 0;
}

}  // namespace

void PrepareFileWatch() noexcept { ReceiveHeldSignals(); }

TWatchStart TFileWatch::Start() {
  AnswerLeaseBreaks();
  Watching = TakeLease(Fd);
  if (Watching) return TWatchStart::Watching;
  return errno == EAGAIN ? TWatchStart::InUse : TWatchStart::Unavailable;  // EACCES, EINVAL: none
}

TWatchCheck TFileWatch::Check() {
  if (!Watching) return TWatchCheck::Unwatched;
  // Also reads a break that is still on its way as broken.
  if (::fcntl(Fd, F_GETLEASE) == F_WRLCK) return TWatchCheck::AloneThroughout;
  ::fcntl(Fd, F_SETLEASE, F_UNLCK);  // what may be left of it
  return TakeLease(Fd) ? TWatchCheck::AloneFromNow : TWatchCheck::OpenElsewhere;
}

struct TEditHold::THeld {
  THeldSignals Signals;
};

TEditHold::TEditHold() : Held(std::make_unique<THeld>()) {}
TEditHold::~TEditHold() = default;
