// korl-hold-open MODE PATH: holds PATH open until its standard input closes, the way another
// program holds a file. MODE "locked" opens it for reading and writing with share mode 0, as a
// running game holds its save; "plain" opens it for reading and shares it with everyone. It
// writes "y" to its standard output once it holds the file, "n" if it cannot.
#include <windows.h>

#include <string_view>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const bool Locked = std::wstring_view(argv[1]) == L"locked";
  const HANDLE File =
      CreateFileW(argv[2], Locked ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                  Locked ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const char Status = File != INVALID_HANDLE_VALUE ? 'y' : 'n';
  DWORD Done = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &Status, 1, &Done, nullptr);
  char Byte;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &Byte, 1, &Done, nullptr) && Done > 0) {
  }
  if (File != INVALID_HANDLE_VALUE) CloseHandle(File);
  return Status == 'y' ? 0 : 1;
}
