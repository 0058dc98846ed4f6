// Waiting in a test for what another process brings about.
#pragma once

#include <chrono>
#include <thread>

// True once Check holds, false if it still does not after the timeout; asked every 50 ms.
template <class TCheck>
bool WaitUntil(std::chrono::milliseconds Timeout, TCheck Check) {
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  while (!Check()) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}
