// One signal ignored while this lives, its previous disposition put back after. An ignored
// disposition is also kept through exec, by the programs started meanwhile.
#pragma once

#include <signal.h>

class TSignalIgnored {
 public:
  explicit TSignalIgnored(int Signal) : Signal(Signal) {
    struct sigaction Ignore = {};
    Ignore.sa_handler = SIG_IGN;
    sigemptyset(&Ignore.sa_mask);
    ::sigaction(Signal, &Ignore, &Previous);
  }
  ~TSignalIgnored() { ::sigaction(Signal, &Previous, nullptr); }
  TSignalIgnored(const TSignalIgnored&) = delete;
  TSignalIgnored& operator=(const TSignalIgnored&) = delete;

 private:
  int Signal;
  struct sigaction Previous = {};
};
