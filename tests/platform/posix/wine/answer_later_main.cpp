// Drives KorlFix.exe (next to this program) for a Linux test: starts it in the folder given,
// selects the slot, presses the button and writes "asked <question>" on its standard output;
// once a line comes on its standard input, answers Yes and writes "shown <caption>|<text>" of
// the box that follows, which it closes. Nothing else is written there; on failure, one line
// "failed <why>", and the exit status is 1.
#include <stdexcept>
#include <string>

#include "tests/platform/win32/korlfix_driver.h"

namespace {

void WriteLine(const std::wstring& Text) {
  const std::wstring Line = Text + L"\n";
  const int Size = WideCharToMultiByte(CP_UTF8, 0, Line.data(), static_cast<int>(Line.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string Bytes(static_cast<std::size_t>(Size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Line.data(), static_cast<int>(Line.size()), Bytes.data(), Size,
                      nullptr, nullptr);
  DWORD Put = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), Bytes.data(), static_cast<DWORD>(Bytes.size()), &Put,
            nullptr);
}

void WaitForLine() {
  char Byte = 0;
  DWORD Got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &Byte, 1, &Got, nullptr) && Got == 1 &&
         Byte != '\n') {
  }
}

}  // namespace

int wmain(int Count, wchar_t** Arguments) {
  if (Count != 4) {
    WriteLine(L"failed usage: korl-answer-later FOLDER SLOT-INDEX BUTTON");
    return 1;
  }
  try {
    TKorlFix Fix(Arguments[1]);
    Fix.Select(std::stoi(Arguments[2]));
    const auto Question = Fix.PressExpectingBox(Fix.Button(Arguments[3]));
    if (!Question) throw std::runtime_error("no question");
    WriteLine(L"asked " + Question->Text);
    WaitForLine();
    Question->Press(L"Yes");
    const auto Shown = Fix.WaitForBox();
    if (!Shown) throw std::runtime_error("no box after the answer");
    WriteLine(L"shown " + Shown->Caption + L"|" + Shown->Text);
    Shown->Press(L"OK");
    Fix.Settle();
    return 0;
  } catch (const std::exception& Error) {
    const std::string Why = Error.what();
    WriteLine(L"failed " + std::wstring(Why.begin(), Why.end()));
    return 1;
  }
}
