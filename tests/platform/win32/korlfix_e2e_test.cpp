// KorlFix.exe end to end: started in a folder of generated slots and driven from this process
// with the mouse's and keyboard's messages; the checks read the window, the boxes and the
// bytes of the slot files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/form_layout.h"
#include "platform/win32/wide_strings.h"
#include "tests/platform/win32/korlfix_driver.h"
#include "tests/platform/win32/system_text.h"
#include "tests/support/form1_buttons.h"
#include "tests/support/held_open.h"
#include "tests/support/repair_cases.h"
#include "tests/support/working_folder.h"
#include "tools/save_image.h"
#include "window/Unit1_form.h"

// After the window's headers, which it needs.
#include <oleacc.h>

namespace {

using Texts = std::vector<std::wstring>;

const std::wstring Title = L"Korlfix";  // from the program's file name, KorlFix.exe

struct TExpectedBox {
  std::wstring Caption;
  std::wstring Text;
  Texts Buttons;
  bool Icon = false;
};

void PrintTo(const TExpectedBox& Box, std::ostream* Out) {
  *Out << testing::PrintToString(Box.Caption) << ": " << testing::PrintToString(Box.Text);
}

TExpectedBox Message(const std::wstring& Text) { return {Title, Text, {L"OK"}}; }
TExpectedBox Question(const std::wstring& Text) { return {L"Swap Rooms", Text, {L"Yes", L"No"}}; }

// The control's window in the running program: a button by its caption.
HWND WindowOf(const TKorlFix& Fix, const TControlDescription& Control) {
  return Control.Kind == ckButton ? Fix.Button(Widen(Control.Caption)) : Fix.List();
}

// Every button's caption, from the window's description.
Texts Captions() {
  Texts Found;
  for (const TControlDescription* Button : ButtonsFromTheTop()) {
    Found.push_back(Widen(Button->Caption));
  }
  return Found;
}

// Checks a box against what is expected of it, and that it is modal to the window.
void ExpectBox(const TKorlFix& Fix, const std::optional<TShownBox>& Shown,
               const TExpectedBox& Expected) {
  ASSERT_TRUE(Shown) << "no box, expected " << testing::PrintToString(Expected);
  EXPECT_EQ(Shown->Caption, Expected.Caption);
  EXPECT_EQ(Shown->Text, Expected.Text);
  EXPECT_EQ(Shown->Buttons, Expected.Buttons);
  EXPECT_EQ(Shown->HasIcon, Expected.Icon);
  EXPECT_EQ(Shown->Owner, Fix.Window());
  // Centred on the screen, not on the window.
  RECT Box;
  GetWindowRect(Shown->Window, &Box);
  MONITORINFO Monitor{};
  Monitor.cbSize = sizeof Monitor;
  GetMonitorInfoW(MonitorFromWindow(Fix.Window(), MONITOR_DEFAULTTONEAREST), &Monitor);
  const RECT& Screen = Monitor.rcWork;
  EXPECT_NEAR((Box.left + Box.right) / 2, (Screen.left + Screen.right) / 2, 2);
  EXPECT_NEAR((Box.top + Box.bottom) / 2, (Screen.top + Screen.bottom) / 2, 2);
  EXPECT_FALSE(IsWindowEnabled(Fix.Window())) << "the window must take no input meanwhile";
}

class KorlFixTest : public testing::Test {
 protected:
  std::vector<unsigned char> Write(const std::string& Name, TSaveImage Image) {
    Image.WriteTo(Folder.Path() / Name);
    return Image.Bytes();
  }
  std::vector<unsigned char> Bytes(const std::string& Name) {
    return ReadWholeFile(Folder.Path() / Name);
  }

  TWorkingFolder Folder;
};

TEST_F(KorlFixTest, OpensAtItsPlaceWithTheSlotsFoundAndButton1InFocus) {
  Write("slot2.sav", SurveillanceRoomSave());
  Write("slot0.sav", CentralHallSave());
  std::filesystem::create_directory("slot1.sav");  // a folder is no slot
  TKorlFix Fix(Folder.Path());

  EXPECT_EQ(TextOf(Fix.Window()), L"KORL Fix");
  EXPECT_EQ(Fix.Items(), (Texts{L"slot0.sav", L"slot2.sav"}));
  EXPECT_EQ(Fix.Selected(), -1);
  EXPECT_EQ(Fix.Focus(), WindowOf(Fix, *InTabOrder(Form1Description.Controls).front()));
  RECT Frame, Client;
  GetWindowRect(Fix.Window(), &Frame);
  GetClientRect(Fix.Window(), &Client);
  EXPECT_EQ(Frame.left, Form1Description.Left);
  EXPECT_EQ(Frame.top, Form1Description.Top);
  EXPECT_EQ(Client.right, Form1Description.ClientWidth);  // the test prefix runs at 96 DPI
  EXPECT_EQ(Client.bottom, Form1Description.ClientHeight);

  Write("slot3.sav", CentralHallSave());  // too late: the list is filled once
  Fix.Settle();
  EXPECT_EQ(Fix.Items(), (Texts{L"slot0.sav", L"slot2.sav"}));
}

TEST_F(KorlFixTest, WithoutASelectionOrAFileTheButtonsDoNothing) {
  const auto Before = Write("slot0.sav", CentralHallSave());
  Write("slot2.sav", SurveillanceRoomSave());
  TKorlFix Fix(Folder.Path());
  const Texts Buttons = Captions();
  for (const std::wstring& Button : Buttons) {
    EXPECT_TRUE(Fix.PressExpectingNothing(Fix.Button(Button))) << Button;
  }
  EXPECT_EQ(Bytes("slot0.sav"), Before);

  std::filesystem::remove("slot2.sav");  // listed, then gone: passed over in silence
  Fix.Select(1);
  for (const std::wstring& Button : Buttons) {
    EXPECT_TRUE(Fix.PressExpectingNothing(Fix.Button(Button))) << Button;
  }
  EXPECT_EQ(Fix.Selected(), 1);
}

// What a screen reader in its own process is told of the list's client area through MSAA.
std::wstring AccessibleDescriptionOf(HWND Control) {
  IAccessible* Object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(Control, static_cast<DWORD>(OBJID_CLIENT),
                                        __uuidof(IAccessible), reinterpret_cast<void**>(&Object))))
    return L"(no object)";
  VARIANT Self;
  VariantInit(&Self);
  Self.vt = VT_I4;
  Self.lVal = CHILDID_SELF;
  BSTR Words = nullptr;
  std::wstring Description;
  if (SUCCEEDED(Object->get_accDescription(Self, &Words)) && Words) Description = Words;
  SysFreeString(Words);
  Object->Release();
  return Description;
}

// Started where no slot is (Downloads, or inside the zip), the list tells a screen reader why,
// in the words it draws; no box comes up. Beside a slot it says nothing of itself.
TEST_F(KorlFixTest, WithoutASlotTheListTellsAScreenReaderWhyAndNoBoxComesUp) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    TKorlFix Fix(Folder.Path());
    Fix.Settle();
    EXPECT_TRUE(Fix.Items().empty());
    EXPECT_FALSE(Fix.AnyBoxShown());
    EXPECT_EQ(AccessibleDescriptionOf(Fix.List()),
              L"No save slots in this folder. Start KORL Fix in the folder of the game's saves.");
  }
  Write("slot1.sav", CentralHallSave());
  {
    TKorlFix Fix(Folder.Path());
    Fix.Settle();
    EXPECT_EQ(AccessibleDescriptionOf(Fix.List()), L"");
  }
  CoUninitialize();
}

struct TRepairRun {
  std::string Name;
  std::wstring Button;
  TSaveImage Save;
  std::vector<std::pair<TExpectedBox, std::wstring>> Boxes;  // each with the answer given
  TSaveImage After;
};

void PrintTo(const TRepairRun& Run, std::ostream* Out) { *Out << Run.Name; }

// Each case of the table of repair cases, on its repair's button, every box answered as the
// case answers it.
std::vector<TRepairRun> RepairRuns() {
  std::vector<TRepairRun> Runs;
  for (const TRepairCase& Case : RepairCases()) {
    TRepairRun Run{Case.Name, Widen(ButtonOf(Case.Repair).Caption), Case.Before, {}, Case.After};
    for (const TCaseBox& Box : Case.Boxes) {
      if (Box.Kind == TRecordedBox::Question) {
        TExpectedBox Asked = Question(Widen(Box.Text));
        Asked.Caption = Widen(Box.Caption);
        Run.Boxes.emplace_back(Asked, Case.Answer == IDYES ? L"Yes" : L"No");
      } else {
        Run.Boxes.emplace_back(Message(Widen(Box.Text)), L"OK");
      }
    }
    Runs.push_back(std::move(Run));
  }
  return Runs;
}

class RepairRunTest : public KorlFixTest, public testing::WithParamInterface<TRepairRun> {};

TEST_P(RepairRunTest, ShowsItsBoxesAndLeavesTheSaveAsExpected) {
  Write("slot0.sav", CentralHallSave());
  Write("slot3.sav", GetParam().Save);
  TKorlFix Fix(Folder.Path());
  Fix.Select(1);

  const auto& Boxes = GetParam().Boxes;
  std::optional<TShownBox> Shown = Fix.PressExpectingBox(Fix.Button(GetParam().Button));
  for (std::size_t i = 0; i < Boxes.size(); ++i) {
    ExpectBox(Fix, Shown, Boxes[i].first);
    if (!Shown) return;
    Shown->Press(Boxes[i].second);
    Fix.Settle();  // a box to follow would be on the screen by now
    if (i + 1 < Boxes.size()) Shown = Fix.WaitForBox();
  }
  EXPECT_FALSE(Fix.AnyBoxShown()) << "one box too many";
  Fix.Settle();
  EXPECT_TRUE(IsWindowEnabled(Fix.Window()));
  EXPECT_EQ(Fix.Selected(), 1);
  EXPECT_EQ(Bytes("slot3.sav"), GetParam().After.Bytes());
  EXPECT_EQ(Bytes("slot0.sav"), CentralHallSave().Bytes());
}

INSTANTIATE_TEST_SUITE_P(Repairs, RepairRunTest, testing::ValuesIn(RepairRuns()),
                         [](const auto& Info) { return Info.param.Name; });

TEST_F(KorlFixTest, ASlotHeldByTheGameEndsInTheErrorBoxAndTheWindowStaysUsable) {
  const auto Before = Write("slot2.sav", SurveillanceRoomSave());
  TKorlFix Fix(Folder.Path());
  Fix.Select(0);
  const std::string Path = Folder.FullPath("slot2.sav");
  const TExpectedBox Error{Title,
                           L"Cannot open file \"" + std::filesystem::path(Path).wstring() +
                               L"\". " + TrimmedSystemWideText(ERROR_SHARING_VIOLATION) + L".",
                           {L"OK"},
                           true};
  {
    THeldOpen Game(Path, THold::Locked);
    for (const std::wstring& Button : Captions()) {
      SCOPED_TRACE(Narrow(Button));
      const auto Shown = Fix.PressExpectingBox(Fix.Button(Button));
      ExpectBox(Fix, Shown, Error);
      if (Shown) Shown->Press(L"OK");
      Fix.Settle();
      EXPECT_TRUE(IsWindowEnabled(Fix.Window()));
    }
  }
  EXPECT_EQ(Bytes("slot2.sav"), Before);

  // The game has let go: the same selection works at once.
  const auto Shown = Fix.PressExpectingBox(Fix.Button(L"Double H Fix"));
  ExpectBox(Fix, Shown, Message(L"Double H Fixed"));
  if (Shown) Shown->Press(L"OK");
}

TEST_F(KorlFixTest, TabSpaceAndEnterWorkAsInADialog) {
  Write("slot0.sav", CentralHallSave());
  Write("slot4.sav", SurveillanceRoomSave());
  TKorlFix Fix(Folder.Path());
  const auto FocusBecomes = [&](HWND Expected) {
    return WaitUntil(Patience, [&] { return Fix.Focus() == Expected; });
  };
  // Tab goes through the controls in the described order, from the first round to the first.
  const std::vector<const TControlDescription*> Order = InTabOrder(Form1Description.Controls);
  const HWND Fixes = Fix.Button(Widen(ButtonOf("CentralHallFix").Caption));
  const HWND Swaps = Fix.Button(Widen(ButtonOf("CentralHallSwap").Caption));
  std::size_t At = 0;
  const auto TabUntil = [&](HWND Wanted) {
    do {
      Fix.Key(VK_TAB);
      At = (At + 1) % Order.size();
      if (!FocusBecomes(WindowOf(Fix, *Order[At]))) return false;
      if (Order[At]->Kind == ckListBox && Fix.Selected() < 0) {
        Fix.Key(VK_HOME);  // selects the first slot
        WaitUntil(Patience, [&] { return Fix.Selected() == 0; });
        EXPECT_EQ(Fix.Selected(), 0);
      }
    } while (WindowOf(Fix, *Order[At]) != Wanted && At != 0);
    return WindowOf(Fix, *Order[At]) == Wanted;
  };
  ASSERT_EQ(WindowOf(Fix, *Order.front()), Fixes);
  ASSERT_TRUE(FocusBecomes(Fixes));
  ASSERT_TRUE(TabUntil(Swaps));

  Fix.Key(VK_SPACE);  // presses the focused button
  auto Shown = Fix.WaitForBox();
  ExpectBox(Fix, Shown, Question(L"Save game is in Central Hall, place in Surveillance Room?"));
  ASSERT_TRUE(Shown);
  Shown->Key(VK_RETURN);  // Yes is the default
  Shown->WaitGone();
  Shown = Fix.WaitForBox();
  ExpectBox(Fix, Shown, Message(L"Player moved"));
  ASSERT_TRUE(Shown);
  Shown->Key(VK_RETURN);
  Shown->WaitGone();
  Fix.Settle();
  EXPECT_FALSE(Fix.AnyBoxShown());
  EXPECT_EQ(Bytes("slot0.sav"), SurveillanceRoomSave().Bytes());

  ASSERT_TRUE(FocusBecomes(Swaps)) << "focus is back after the box";
  ASSERT_TRUE(TabUntil(Fixes));
  Fix.Key(VK_RETURN);  // Enter presses the focused button
  Shown = Fix.WaitForBox();
  ExpectBox(Fix, Shown, Message(L"Save game fixed"));
  if (Shown) Shown->Press(L"OK");
}

// The screen's DPI for the programs started while this object lives, set the way Wine takes
// it: from the user's "LogPixels" setting, read by each program as it starts.
class TWineScreenDpi {
 public:
  explicit TWineScreenDpi(DWORD Dpi) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                    KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &Key, nullptr);
    DWORD Size = sizeof Previous;
    HadValue = RegQueryValueExW(Key, L"LogPixels", nullptr, nullptr,
                                reinterpret_cast<BYTE*>(&Previous), &Size) == ERROR_SUCCESS;
    Set(Dpi);
  }
  ~TWineScreenDpi() {
    if (HadValue) {
      Set(Previous);
    } else {
      RegDeleteValueW(Key, L"LogPixels");
    }
    RegCloseKey(Key);
  }
  TWineScreenDpi(const TWineScreenDpi&) = delete;
  TWineScreenDpi& operator=(const TWineScreenDpi&) = delete;

  static bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  }

 private:
  void Set(DWORD Dpi) {
    RegSetValueExW(Key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Dpi),
                   sizeof Dpi);
  }
  HKEY Key = nullptr;
  DWORD Previous = 0;
  bool HadValue = false;
};

// The program declares itself DPI aware, so the system leaves the scaling to it: at every DPI
// the window, its controls and its font have the designed sizes scaled.
TEST_F(KorlFixTest, ScalesItselfToTheScreensDpi) {
  if (!TWineScreenDpi::UnderWine()) GTEST_SKIP() << "changes the screen's DPI only under Wine";
  Write("slot0.sav", CentralHallSave());
  for (const int Dpi : {120, 144, 192}) {
    SCOPED_TRACE(Dpi);
    const TWineScreenDpi Screen(static_cast<DWORD>(Dpi));
    TKorlFix Fix(Folder.Path());
    const auto S = [Dpi](int Value) { return MulDiv(Value, Dpi, 96); };
    RECT Client;
    GetClientRect(Fix.Window(), &Client);
    EXPECT_EQ(Client.right, S(Form1Description.ClientWidth));
    EXPECT_EQ(Client.bottom, S(Form1Description.ClientHeight));
    for (const TControlDescription& Control : Form1Description.Controls) {
      const RECT Designed{Control.Left, Control.Top, Control.Left + Control.Width,
                          Control.Top + Control.Height};
      RECT At;
      GetWindowRect(WindowOf(Fix, Control), &At);
      MapWindowPoints(nullptr, Fix.Window(), reinterpret_cast<POINT*>(&At), 2);
      EXPECT_EQ(At.left, S(Designed.left));
      EXPECT_EQ(At.top, S(Designed.top));
      EXPECT_EQ(At.right - At.left, S(Designed.right - Designed.left));
      EXPECT_EQ(At.bottom - At.top, S(Designed.bottom - Designed.top));
    }
    EXPECT_EQ(SendMessageW(Fix.List(), LB_GETITEMHEIGHT, 0, 0), S(13));
  }
}

TEST_F(KorlFixTest, ClosingTheWindowEndsTheProgram) {
  const std::pair<UINT, WPARAM> Closes[] = {{WM_CLOSE, 0}, {WM_SYSCOMMAND, SC_CLOSE}};
  for (const auto& [Message, Command] : Closes) {
    TKorlFix Fix(Folder.Path());
    PostMessageW(Fix.Window(), Message, Command, 0);
    EXPECT_EQ(Fix.WaitForExit(), std::optional<DWORD>(0)) << Message;
  }
}

// What Explorer shows for the file: its first icon group, read the way the shell reads it,
// at each size the group carries.
TEST(KorlFixProgramFile, CarriesItsIconAtEverySizeExplorerAsksFor) {
  const HMODULE File = LoadLibraryExW(ProgramNextToThisOne(L"KorlFix.exe").c_str(), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_TRUE(File);
  for (const int Size : {16, 24, 32, 48, 256}) {
    const auto Icon = static_cast<HICON>(
        LoadImageW(File, MAKEINTRESOURCEW(1), IMAGE_ICON, Size, Size, LR_DEFAULTCOLOR));
    ASSERT_TRUE(Icon) << Size;
    ICONINFO Info{};
    ASSERT_TRUE(GetIconInfo(Icon, &Info)) << Size;
    BITMAP Colour{};
    GetObjectW(Info.hbmColor, sizeof Colour, &Colour);
    EXPECT_EQ(Colour.bmWidth, Size);
    EXPECT_EQ(Colour.bmHeight, Size);
    DeleteObject(Info.hbmColor);
    DeleteObject(Info.hbmMask);
    DestroyIcon(Icon);
  }
  FreeLibrary(File);
}

}  // namespace
