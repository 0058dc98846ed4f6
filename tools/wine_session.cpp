// korl-wine-session [SECONDS]: an idle Windows program that keeps a Wine session up. Wine
// stops its system processes (services, device drivers, the desktop) when the last program
// ends, and its server with them; the next program then pays for their start, or, started
// in the moment they end, is turned away or finds the desktop's window gone. Beside the
// benchmark's programs or the tests, this one keeps them running, as a Windows session always
// has them. It writes "ready" once it is on the desktop, and ends after SECONDS if given, so
// that a run stopped before it could end the session leaves nothing running for long.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  GetDesktopWindow();  // joins the desktop, which Wine keeps while a program is on it
  DWORD Written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "ready\n", 6, &Written, nullptr);
  Sleep(argc > 1 ? static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)) * 1000 : INFINITE);
  return 0;
}
