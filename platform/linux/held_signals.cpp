#include "platform/linux/held_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> EditsInProgress{0};
std::atomic<int> HeldLeaseBreak{-1};         // the descriptor whose lease was claimed meanwhile
std::atomic<unsigned> HeldEndingSignals{0};  // one bit per signal number

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free,
              "signal handlers may only touch lock-free atomics");

void LetGo(int Fd) {
  const int Saved = errno;  // a handler must leave errno as it found it
  ::fcntl(Fd, F_SETLEASE, F_UNLCK);
  errno = Saved;
}

void OnLeaseBreak(int, siginfo_t* Info, void*) {
  if (Info->si_code != POLL_MSG) return;  // not a lease break (urgent data on a socket)
  if (EditsInProgress.load() > 0) {
    HeldLeaseBreak.store(Info->si_fd);  // the other program waits for the flush
    return;
  }
  LetGo(Info->si_fd);
}

void OnEndingSignal(int Signal) { HeldEndingSignals.fetch_or(1u << Signal); }

}  // namespace

void AnswerLeaseBreaks() {
  static const bool Installed = [] {
    struct sigaction Action = {};
    Action.sa_sigaction = OnLeaseBreak;
    Action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&Action.sa_mask);
    return ::sigaction(LeaseBreakSignal, &Action, nullptr) == 0;
  }();
  (void)Installed;  // without it a break is ignored, and the checks before a write still see it
}

void ReceiveHeldSignals() noexcept {
  sigset_t Signals;
  sigemptyset(&Signals);
  sigaddset(&Signals, LeaseBreakSignal);
  for (const int Signal : THeldSignals::EndingSignals) sigaddset(&Signals, Signal);
  ::pthread_sigmask(SIG_UNBLOCK, &Signals, nullptr);
}

THeldSignals::THeldSignals() {
  EditsInProgress.fetch_add(1);
  struct sigaction Holding = {};
  Holding.sa_handler = OnEndingSignal;
  Holding.sa_flags = SA_RESTART;
  sigemptyset(&Holding.sa_mask);
  for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
    ::sigaction(EndingSignals[i], &Holding, &Previous[i]);
  }
}

THeldSignals::~THeldSignals() {
  for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
    ::sigaction(EndingSignals[i], &Previous[i], nullptr);
  }
  EditsInProgress.fetch_sub(1);
  if (const int Fd = HeldLeaseBreak.exchange(-1); Fd >= 0) LetGo(Fd);
  // Delivered now as they would have been: by default, the end of the program.
  const unsigned Held = HeldEndingSignals.exchange(0);
  for (const int Signal : EndingSignals) {
    if (Held & (1u << Signal)) ::raise(Signal);
  }
}
