// Runs until it is ended, and does nothing. Wine stops its system processes (services,
// device drivers, the desktop) when the last program ends, and starts them again with the
// next one; this one keeps them running through the benchmark, as a Windows session always
// has them, so that each program's start-up is its own and not theirs.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  Sleep(INFINITE);
  return 0;
}
