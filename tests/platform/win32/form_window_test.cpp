// The native window built from TForm1's description, inspected through the system: frame,
// sizes, controls in tab order, font, the list box, where it is placed, its icon, and the
// boundary that no exception may cross.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/form_layout.h"
#include "platform/scripted/scripted_widget_set.h"
#include "platform/win32/dpi.h"
#include "platform/win32/form_window.h"
#include "platform/win32/wide_strings.h"
#include "platform/win32/win32_widget_set.h"
#include "platform/win32/windows_api.h"
#include "window/Unit1.h"
#include "window/Unit1_form.h"

// After the window's headers, which it needs.
#include <oleacc.h>

namespace {

std::wstring TextOf(HWND Window) {
  wchar_t Text[256] = {};
  GetWindowTextW(Window, Text, 256);
  return Text;
}

std::wstring ClassOf(HWND Window) {
  wchar_t Name[256] = {};
  GetClassNameW(Window, Name, 256);
  return Name;
}

// Every child window, the top one first: the order the dialog manager tabs in.
std::vector<HWND> ChildrenInZOrder(HWND Parent) {
  std::vector<HWND> Children;
  for (HWND Child = GetWindow(Parent, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT))
    Children.push_back(Child);
  return Children;
}

RECT ClientRectOf(HWND Child) {
  RECT Rect;
  GetWindowRect(Child, &Rect);
  MapWindowPoints(nullptr, GetParent(Child), reinterpret_cast<POINT*>(&Rect), 2);
  return Rect;
}

// An icon's colour image, top row first, in 32-bit BGRA.
struct TIconImage {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
};

TIconImage ImageOf(HICON Icon) {
  TIconImage Image;
  ICONINFO Info{};
  if (!Icon || !GetIconInfo(Icon, &Info)) return Image;
  BITMAP Bitmap{};
  GetObjectW(Info.hbmColor, sizeof Bitmap, &Bitmap);
  Image.Width = Bitmap.bmWidth;
  Image.Height = Bitmap.bmHeight;
  Image.Pixels.resize(static_cast<size_t>(Image.Width) * Image.Height);
  BITMAPINFO Format{};
  Format.bmiHeader.biSize = sizeof Format.bmiHeader;
  Format.bmiHeader.biWidth = Image.Width;
  Format.bmiHeader.biHeight = -Image.Height;
  Format.bmiHeader.biPlanes = 1;
  Format.bmiHeader.biBitCount = 32;
  Format.bmiHeader.biCompression = BI_RGB;
  const HDC Screen = GetDC(nullptr);
  GetDIBits(Screen, Info.hbmColor, 0, Image.Height, Image.Pixels.data(), &Format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, Screen);
  DeleteObject(Info.hbmColor);
  DeleteObject(Info.hbmMask);
  return Image;
}

// The program's icon resource (this test program carries it too) at one of the sizes it holds.
TIconImage ResourceImage(int Size) {
  const auto Icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, Size, Size, 0));
  TIconImage Image = ImageOf(Icon);
  if (Icon) DestroyIcon(Icon);
  return Image;
}

// The client area of a control as it stands on the screen, one 0x00RRGGBB value a pixel.
struct TPicture {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;  // row by row from the top

  std::uint32_t At(int X, int Y) const {
    return Pixels[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(X)];
  }
};

// Lets the window be mapped and painted before it is looked at.
void Settle(HWND Window) {
  UpdateWindow(Window);
  const DWORD Until = GetTickCount() + 300;
  MSG Message;
  while (GetTickCount() < Until) {
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Message);
    Sleep(10);
  }
  UpdateWindow(Window);
}

TPicture PictureOf(HWND Control) {
  RECT Client;
  GetClientRect(Control, &Client);
  TPicture Picture{Client.right, Client.bottom, {}};
  Picture.Pixels.resize(static_cast<std::size_t>(Picture.Width) *
                        static_cast<std::size_t>(Picture.Height));
  const HDC Screen = GetDC(Control);
  const HDC Memory = CreateCompatibleDC(Screen);
  const HBITMAP Bitmap = CreateCompatibleBitmap(Screen, Picture.Width, Picture.Height);
  const HGDIOBJ Before = SelectObject(Memory, Bitmap);
  BitBlt(Memory, 0, 0, Picture.Width, Picture.Height, Screen, 0, 0, SRCCOPY);
  SelectObject(Memory, Before);
  BITMAPINFO Format{};
  Format.bmiHeader.biSize = sizeof Format.bmiHeader;
  Format.bmiHeader.biWidth = Picture.Width;
  Format.bmiHeader.biHeight = -Picture.Height;  // from the top
  Format.bmiHeader.biPlanes = 1;
  Format.bmiHeader.biBitCount = 32;
  Format.bmiHeader.biCompression = BI_RGB;
  GetDIBits(Memory, Bitmap, 0, static_cast<UINT>(Picture.Height), Picture.Pixels.data(), &Format,
            DIB_RGB_COLORS);
  DeleteObject(Bitmap);
  DeleteDC(Memory);
  ReleaseDC(Control, Screen);
  for (std::uint32_t& Pixel : Picture.Pixels) Pixel &= 0xFFFFFF;
  return Picture;
}

// Kept beside the test, to look at: a plain 32-bit bitmap file.
void Keep(const TPicture& Picture, const char* Path) {
  BITMAPFILEHEADER File{};
  BITMAPINFOHEADER Info{};
  const auto Bytes = static_cast<DWORD>(Picture.Pixels.size() * 4);
  File.bfType = 0x4D42;  // "BM"
  File.bfOffBits = sizeof File + sizeof Info;
  File.bfSize = File.bfOffBits + Bytes;
  Info.biSize = sizeof Info;
  Info.biWidth = Picture.Width;
  Info.biHeight = -Picture.Height;
  Info.biPlanes = 1;
  Info.biBitCount = 32;
  Info.biCompression = BI_RGB;
  std::ofstream Out(Path, std::ios::binary);
  Out.write(reinterpret_cast<const char*>(&File), sizeof File);
  Out.write(reinterpret_cast<const char*>(&Info), sizeof Info);
  Out.write(reinterpret_cast<const char*>(Picture.Pixels.data()), Bytes);
}

std::uint32_t Rgb(COLORREF Colour) {  // COLORREF is 0x00BBGGRR
  return (static_cast<std::uint32_t>(GetRValue(Colour)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(Colour)) << 8) | GetBValue(Colour);
}

int GrayOf(std::uint32_t Pixel) {
  return static_cast<int>(
      (((Pixel >> 16) & 0xFF) * 11 + ((Pixel >> 8) & 0xFF) * 16 + (Pixel & 0xFF) * 5) / 32);
}

// What is drawn over the background: where, and its darkest pixel.
struct TInk {
  RECT Bounds{};  // left, top, right, bottom exclusive; empty where nothing is
  int DarkestGray = 255;
  bool Any() const { return Bounds.right > Bounds.left; }
};

TInk InkOf(const TPicture& Picture, std::uint32_t Background) {
  TInk Ink;
  for (int Y = 0; Y < Picture.Height; ++Y) {
    for (int X = 0; X < Picture.Width; ++X) {
      const std::uint32_t Pixel = Picture.At(X, Y);
      if (Pixel == Background) continue;
      if (!Ink.Any()) Ink.Bounds = {X, Y, X + 1, Y + 1};
      Ink.Bounds = {std::min(Ink.Bounds.left, static_cast<LONG>(X)),
                    std::min(Ink.Bounds.top, static_cast<LONG>(Y)),
                    std::max(Ink.Bounds.right, static_cast<LONG>(X + 1)),
                    std::max(Ink.Bounds.bottom, static_cast<LONG>(Y + 1))};
      Ink.DarkestGray = std::min(Ink.DarkestGray, GrayOf(Pixel));
    }
  }
  return Ink;
}

// What a screen reader is told of a control's client area through MSAA, as it asks.
struct TAccessibleText {
  HRESULT Got = E_FAIL;
  std::wstring Name, Description;
};

TAccessibleText AccessibleTextOf(HWND Control) {
  TAccessibleText Text;
  IAccessible* Object = nullptr;
  Text.Got = AccessibleObjectFromWindow(Control, static_cast<DWORD>(OBJID_CLIENT),
                                        __uuidof(IAccessible), reinterpret_cast<void**>(&Object));
  if (FAILED(Text.Got) || !Object) return Text;
  VARIANT Self;
  VariantInit(&Self);
  Self.vt = VT_I4;
  Self.lVal = CHILDID_SELF;
  BSTR Words = nullptr;
  if (SUCCEEDED(Object->get_accName(Self, &Words)) && Words) Text.Name = Words;
  SysFreeString(Words);
  Words = nullptr;
  if (SUCCEEDED(Object->get_accDescription(Self, &Words)) && Words) Text.Description = Words;
  SysFreeString(Words);
  Object->Release();
  return Text;
}

constexpr wchar_t EmptyListWords[] =
    L"No save slots in this folder. Start KORL Fix in the folder of the game's saves.";

class FormWindowTest : public testing::Test {
 protected:
  std::unique_ptr<TWin32FormPeer> Build(const TFormDescription& Description) {
    std::unique_ptr<TFormPeer> Peer = Widgets.CreateForm(
        Description, [this](std::string_view Name) { Clicked.emplace_back(Name); },
        [] { Application.HandleException(); });
    return std::unique_ptr<TWin32FormPeer>(dynamic_cast<TWin32FormPeer*>(Peer.release()));
  }

  TWin32WidgetSet Widgets;
  std::vector<std::string> Clicked;
  std::unique_ptr<TWin32FormPeer> Form = Build(TFormResource<TForm1>::Description);
  HWND Window = Form->Window();
  int Dpi = DpiOfWindow(Window);
  int S(int Value) const { return Scaled(Value, Dpi, 96); }
};

TEST_F(FormWindowTest, HasADialogFrameWithTheCaptionAndOnlyAClosingCommand) {
  EXPECT_EQ(TextOf(Window), L"KORL Fix");
  EXPECT_EQ(ClassOf(Window), L"TForm1");
  const auto Style = static_cast<DWORD>(GetWindowLongPtrW(Window, GWL_STYLE));
  const auto ExStyle = static_cast<DWORD>(GetWindowLongPtrW(Window, GWL_EXSTYLE));
  EXPECT_EQ(Style & (WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU));
  EXPECT_EQ(Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_CHILD), 0u);
  EXPECT_TRUE(ExStyle & WS_EX_DLGMODALFRAME);
  EXPECT_FALSE(IsWindowVisible(Window)) << "shown only when the loop runs";

  const HMENU Menu = GetSystemMenu(Window, FALSE);
  ASSERT_TRUE(Menu);
  EXPECT_NE(GetMenuState(Menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
  for (const UINT Command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE}) {
    EXPECT_EQ(GetMenuState(Menu, Command, MF_BYCOMMAND), static_cast<UINT>(-1)) << Command;
  }
}

TEST_F(FormWindowTest, ClientAreaAndControlsHaveTheDesignedSizesAtThisDpi) {
  RECT Client;
  GetClientRect(Window, &Client);
  EXPECT_EQ(Client.right, S(Form1Description.ClientWidth));
  EXPECT_EQ(Client.bottom, S(Form1Description.ClientHeight));

  // In tab order, which the dialog manager follows as z-order.
  const std::vector<const TControlDescription*> Controls = InTabOrder(Form1Description.Controls);
  const std::vector<HWND> Children = ChildrenInZOrder(Window);
  ASSERT_EQ(Children.size(), Controls.size());
  for (std::size_t i = 0; i < Children.size(); ++i) {
    const TControlDescription& Control = *Controls[i];
    SCOPED_TRACE(i);
    const bool IsButton = Control.Kind == ckButton;
    EXPECT_EQ(_wcsicmp(ClassOf(Children[i]).c_str(), IsButton ? L"Button" : L"ListBox"), 0)
        << ClassOf(Children[i]);
    // A list's text is its name for screen readers.
    EXPECT_EQ(TextOf(Children[i]), Widen(IsButton ? Control.Caption : Control.AccessibleName));
    const RECT At = ClientRectOf(Children[i]);
    EXPECT_EQ(At.left, S(Control.Left));
    EXPECT_EQ(At.top, S(Control.Top));
    EXPECT_EQ(At.right - At.left, S(Control.Width));
    EXPECT_EQ(At.bottom - At.top, S(Control.Height));
    const auto Style = static_cast<DWORD>(GetWindowLongPtrW(Children[i], GWL_STYLE));
    EXPECT_TRUE(Style & WS_TABSTOP);
    EXPECT_TRUE(Style & WS_VISIBLE);
  }
}

TEST_F(FormWindowTest, TabGoesButton1ListBox1Button3Button2AndRoundAgain) {
  const std::vector<HWND> Children = ChildrenInZOrder(Window);
  ASSERT_EQ(Children.size(), Form1Description.Controls.size());
  HWND Focus = Children[0];
  for (std::size_t i = 1; i <= Children.size(); ++i) {  // and round to the first again
    Focus = GetNextDlgTabItem(Window, Focus, FALSE);
    EXPECT_EQ(Focus, Children[i % Children.size()]) << TextOf(Focus).size();
  }
  EXPECT_EQ(GetNextDlgTabItem(Window, Children[0], TRUE), Children.back());  // Shift+Tab
}

TEST_F(FormWindowTest, EveryControlWritesInTheDescribedFont) {
  for (const HWND Child : ChildrenInZOrder(Window)) {
    const auto Font = reinterpret_cast<HFONT>(SendMessageW(Child, WM_GETFONT, 0, 0));
    ASSERT_TRUE(Font);
    LOGFONTW Described{};
    ASSERT_TRUE(GetObjectW(Font, sizeof Described, &Described));
    EXPECT_STREQ(Described.lfFaceName, L"MS Sans Serif");
    EXPECT_EQ(Described.lfHeight, S(-11));
    EXPECT_EQ(Described.lfCharSet, DEFAULT_CHARSET);
    EXPECT_FALSE(Described.lfItalic || Described.lfUnderline || Described.lfStrikeOut);
    EXPECT_LE(Described.lfWeight, FW_NORMAL);
  }
}

TEST_F(FormWindowTest, TheListHasOneSelectionUnsortedAndTheDescribedItemHeight) {
  const HWND List = ChildrenInZOrder(Window).at(1);
  const auto Style = static_cast<DWORD>(GetWindowLongPtrW(List, GWL_STYLE));
  EXPECT_TRUE(Style & LBS_NOTIFY);
  EXPECT_FALSE(Style & (LBS_SORT | LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED));
  EXPECT_EQ(SendMessageW(List, LB_GETITEMHEIGHT, 0, 0), S(13));

  TListBoxPeer& Peer = Form->ListBox("ListBox1");
  EXPECT_EQ(Peer.Count(), 0);
  EXPECT_EQ(Peer.ItemIndex(), -1);
  for (const char* Item : {"slot4.sav", "slot0.sav", "Spielstände ✓"}) Peer.Add(Item);
  EXPECT_EQ(Peer.Count(), 3);
  EXPECT_EQ(Peer.Item(0), "slot4.sav");  // in the order added
  EXPECT_EQ(Peer.Item(2), "Spielstände ✓");
  EXPECT_EQ(Peer.ItemIndex(), -1);
  Peer.SetItemIndex(1);
  EXPECT_EQ(Peer.ItemIndex(), 1);
  EXPECT_EQ(SendMessageW(List, LB_GETCURSEL, 0, 0), 1);
  Peer.SetItemIndex(-1);
  EXPECT_EQ(Peer.ItemIndex(), -1);
  for (const int Outside : {3, -1, 100}) {
    try {
      (void)Peer.Item(Outside);
      ADD_FAILURE() << Outside;
    } catch (const Exception& Error) {
      EXPECT_EQ(Error.Message, "List index out of bounds (" + std::to_string(Outside) + ")");
    }
  }
  EXPECT_THROW(Form->ListBox("Button1"), std::logic_error);
}

// What the Linux list copies: with nothing selected, the first key that moves in the list
// selects the item with the caret, the first one, whichever way the key moves; the next key
// moves from there.
// Its name for screen readers is the list's own answer through MSAA, which UI Automation reads
// too: Windows would look for it in a label beside the list, and Wine in the window text, which
// is emptied here to show that the answer does not come from there.
TEST_F(FormWindowTest, ScreenReadersNameTheListSaveSlotsEmptyOrNot) {
  const HWND List = ChildrenInZOrder(Window).at(1);
  EXPECT_EQ(TextOf(List), L"Save slots");
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the screen reader's side
  SetWindowTextW(List, L"");
  EXPECT_EQ(AccessibleTextOf(List).Name, L"Save slots") << "empty";
  Form->ListBox("ListBox1").Add("slot0.sav");
  const TAccessibleText Listed = AccessibleTextOf(List);
  EXPECT_EQ(Listed.Got, S_OK);
  EXPECT_EQ(Listed.Name, L"Save slots") << "with a slot";
  CoUninitialize();
}

TEST_F(FormWindowTest, WithNothingSelectedTheFirstMovingKeySelectsTheFirstItem) {
  const HWND List = ChildrenInZOrder(Window).at(1);
  TListBoxPeer& Peer = Form->ListBox("ListBox1");
  const struct {
    WPARAM Key;
    const char* Name;
  } Keys[] = {{VK_DOWN, "Down"},   {VK_UP, "Up"},         {VK_HOME, "Home"},
              {VK_END, "End"},     {VK_NEXT, "PageDown"}, {VK_PRIOR, "PageUp"},
              {VK_RIGHT, "Right"}, {VK_LEFT, "Left"},     {VK_SPACE, "Space"}};
  for (const int Items : {1, 2, 4}) {
    for (const auto& Key : Keys) {
      SCOPED_TRACE(std::string(Key.Name) + " in a list of " + std::to_string(Items));
      SendMessageW(List, LB_RESETCONTENT, 0, 0);
      for (int i = 0; i < Items; ++i) Peer.Add("slot" + std::to_string(i) + ".sav");
      ASSERT_EQ(Peer.ItemIndex(), -1);
      SendMessageW(List, WM_KEYDOWN, Key.Key, 0);
      EXPECT_EQ(Peer.ItemIndex(), 0);
    }
  }
  SendMessageW(List, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Peer.ItemIndex(), 1);
  SendMessageW(List, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(Peer.ItemIndex(), 3);
}

// Where no slot was found, the list says why inside itself, in the system's grey text wrapped
// to its width below the row where its focus rectangle goes, and tells screen readers the same
// words as its description; once a slot is listed, neither.
TEST_F(FormWindowTest, AnEmptyListSaysWhyInGreyAndToScreenReadersUntilASlotIsListed) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the screen reader's side
  const HWND List = ChildrenInZOrder(Window).at(1);
  const auto Row = static_cast<LONG>(SendMessageW(List, LB_GETITEMHEIGHT, 0, 0));
  ShowWindow(Window, SW_SHOWNOACTIVATE);
  Settle(Window);

  const TPicture Empty = PictureOf(List);
  Keep(Empty, KORLFIX_EMPTY_LIST_PICTURE);
  const std::uint32_t Background = Rgb(GetSysColor(COLOR_WINDOW));
  const TInk Words = InkOf(Empty, Background);
  ASSERT_TRUE(Words.Any()) << "nothing drawn";
  EXPECT_GE(Words.Bounds.top, Row) << "in the first row";
  EXPECT_GT(Words.Bounds.left, 0);
  EXPECT_LT(Words.Bounds.right, Empty.Width) << "cut at the side";
  EXPECT_LT(Words.Bounds.bottom, Empty.Height) << "cut at the foot";
  EXPECT_GE(Words.Bounds.bottom - Words.Bounds.top, 2 * Row) << "not wrapped: one line";
  const int Gray = GrayOf(Rgb(GetSysColor(COLOR_GRAYTEXT)));
  EXPECT_GE(Words.DarkestGray, Gray - 8) << "darker than the system's grey text";
  EXPECT_LE(Words.DarkestGray, Gray + 8) << "lighter than the system's grey text";

  const TAccessibleText Told = AccessibleTextOf(List);
  EXPECT_EQ(Told.Got, S_OK);
  EXPECT_EQ(Told.Name, L"Save slots");
  EXPECT_EQ(Told.Description, EmptyListWords);

  Form->ListBox("ListBox1").Add("slot0.sav");
  Settle(Window);
  const TPicture Listed = PictureOf(List);
  const TInk Name = InkOf(Listed, Background);
  EXPECT_TRUE(Name.Any());
  EXPECT_LE(Name.Bounds.bottom, Row) << "drawn below the first row";
  EXPECT_NE(AccessibleTextOf(List).Description, EmptyListWords);
  CoUninitialize();
}

TEST_F(FormWindowTest, KeepsItsDesignedPlaceUnlessTheWorkAreaCannotHoldIt) {
  RECT Frame;
  GetWindowRect(Window, &Frame);
  MONITORINFO Monitor{};
  Monitor.cbSize = sizeof Monitor;
  GetMonitorInfoW(MonitorFromRect(&Frame, MONITOR_DEFAULTTONEAREST), &Monitor);
  const RECT Work = Monitor.rcWork;
  const LONG Width = Frame.right - Frame.left, Height = Frame.bottom - Frame.top;
  if (Work.right >= 960 + Width && Work.bottom >= 648 + Height) {
    EXPECT_EQ(Frame.left, 960);
    EXPECT_EQ(Frame.top, 648);
  }

  struct PlaceCase {
    int Left, Top;
    LONG ExpectedLeft, ExpectedTop;
  };
  const PlaceCase Cases[] = {
      {100, 120, 100, 120},  // fits: stays
      {Work.right + 500, Work.bottom + 500, Work.right - Width, Work.bottom - Height},
      {-3000, -3000, Work.left, Work.top},
      {Work.right - Width / 2, 100, Work.right - Width, 100},  // half off one side
  };
  for (const PlaceCase& Case : Cases) {
    TFormDescription Moved = TFormResource<TForm1>::Description;
    Moved.Left = Case.Left;
    Moved.Top = Case.Top;
    const auto Other = Build(Moved);
    RECT Placed;
    GetWindowRect(Other->Window(), &Placed);
    EXPECT_EQ(Placed.left, Case.ExpectedLeft) << Case.Left << "," << Case.Top;
    EXPECT_EQ(Placed.top, Case.ExpectedTop) << Case.Left << "," << Case.Top;
  }
}

TEST_F(FormWindowTest, ReportsEachButtonsClickByName) {
  for (const HWND Child : ChildrenInZOrder(Window)) SendMessageW(Child, BM_CLICK, 0, 0);
  std::vector<std::string> Buttons;  // in tab order
  for (const TControlDescription* Control : InTabOrder(Form1Description.Controls)) {
    if (Control->Kind == ckButton) Buttons.emplace_back(Control->Name);
  }
  EXPECT_EQ(Clicked, Buttons);
  // Enter and Escape with no push button in focus come as IDOK and IDCANCEL: nothing happens.
  SendMessageW(Window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  SendMessageW(Window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(Clicked.size(), Buttons.size());
  EXPECT_TRUE(IsWindow(Window));
}

TEST_F(FormWindowTest, RunShowsTheWindowWithButton1InFocusAndEndsWhenItCloses) {
  struct TSeen {
    HWND Focus = nullptr;
    bool Visible = false;
    LRESULT Code = 0;
  } Seen;
  const HWND Button1 = ChildrenInZOrder(Window).at(0);
  // Looks from inside the running loop, then closes the window as the user would.
  SetPropW(Window, L"KorlSeen", &Seen);
  SetTimer(Window, 1, 50, [](HWND Form, UINT, UINT_PTR Timer, DWORD) {
    KillTimer(Form, Timer);
    auto* Seen = static_cast<TSeen*>(GetPropW(Form, L"KorlSeen"));
    Seen->Focus = GetFocus();
    Seen->Visible = IsWindowVisible(Form);
    Seen->Code = Seen->Focus ? SendMessageW(Seen->Focus, WM_GETDLGCODE, 0, 0) : 0;
    RemovePropW(Form, L"KorlSeen");
    PostMessageW(Form, WM_CLOSE, 0, 0);
  });
  // The default push button already in the first frame, not redrawn as one after it.
  EXPECT_EQ(GetWindowLongPtrW(Button1, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  Widgets.Run(*Form);
  EXPECT_TRUE(Seen.Visible);
  EXPECT_EQ(Seen.Focus, Button1);
  EXPECT_TRUE(Seen.Code & DLGC_DEFPUSHBUTTON) << "Enter presses it";
  EXPECT_FALSE(IsWindow(Window));
  EXPECT_EQ(Form->Window(), nullptr);
}

// The icon comes once the loop runs, after the first frame; a move to a monitor of another DPI
// brings it at that DPI's sizes: 16, 24 and 32 px in the title bar at 100, 150 and 200 %.
TEST_F(FormWindowTest, RunGivesTheWindowTheProgramsIconAtTheSizesOfItsDpi) {
  struct TAtDpi {
    int Dpi;
    int Small, Big;
    TIconImage SeenSmall, SeenBig;
    RECT Button1{};
  };
  struct TSeen {
    int Ticks = 0;
    TIconImage Small, Big;
    std::vector<TAtDpi> Moves{{144, 24, 48, {}, {}}, {192, 32, 64, {}, {}}, {96, 16, 32, {}, {}}};
  } Seen;
  SetPropW(Window, L"KorlSeen", &Seen);
  SetTimer(Window, 1, 50, [](HWND Form, UINT, UINT_PTR Timer, DWORD) {
    auto* Seen = static_cast<TSeen*>(GetPropW(Form, L"KorlSeen"));
    // Looks again each 50 ms, for up to 10 s on a busy machine, until the icon has come.
    if (!SendMessageW(Form, WM_GETICON, ICON_SMALL, 0) && ++Seen->Ticks < 200) return;
    KillTimer(Form, Timer);
    auto Icon = [Form](WPARAM Which) {
      return ImageOf(reinterpret_cast<HICON>(SendMessageW(Form, WM_GETICON, Which, 0)));
    };
    Seen->Small = Icon(ICON_SMALL);
    Seen->Big = Icon(ICON_BIG);
    for (TAtDpi& Move : Seen->Moves) {
      RECT Suggested;
      GetWindowRect(Form, &Suggested);
      SendMessageW(Form, WM_DPICHANGED, MAKEWPARAM(Move.Dpi, Move.Dpi),
                   reinterpret_cast<LPARAM>(&Suggested));
      Move.SeenSmall = Icon(ICON_SMALL);
      Move.SeenBig = Icon(ICON_BIG);
      Move.Button1 = ClientRectOf(ChildrenInZOrder(Form).at(0));
    }
    RemovePropW(Form, L"KorlSeen");
    PostMessageW(Form, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(SendMessageW(Window, WM_GETICON, ICON_SMALL, 0), 0) << "before the first frame";
  Widgets.Run(*Form);

  EXPECT_EQ(Seen.Small.Width, S(16));
  EXPECT_EQ(Seen.Big.Width, S(32));
  const TFormDescription& Designed = TFormResource<TForm1>::Description;
  for (const TAtDpi& Move : Seen.Moves) {
    // and the controls take that DPI's sizes with them
    const TControlDescription& Button1 = Designed.Controls[0];
    ASSERT_EQ(Button1.Name, "Button1");
    EXPECT_EQ(Move.Button1.left, Scaled(Button1.Left, Move.Dpi, 96)) << Move.Dpi;
    EXPECT_EQ(Move.Button1.right - Move.Button1.left, Scaled(Button1.Width, Move.Dpi, 96))
        << Move.Dpi;
    EXPECT_EQ(Move.SeenSmall.Width, Move.Small) << Move.Dpi;
    EXPECT_EQ(Move.SeenSmall.Height, Move.Small) << Move.Dpi;
    EXPECT_EQ(Move.SeenBig.Width, Move.Big) << Move.Dpi;
    EXPECT_EQ(Move.SeenBig.Height, Move.Big) << Move.Dpi;
    // Made from the program's resource: the very image it holds at each size it has.
    for (const TIconImage* Image : {&Move.SeenSmall, &Move.SeenBig}) {
      if (Image->Width > 48) continue;  // scaled down from the 256 px image
      EXPECT_EQ(Image->Pixels, ResourceImage(Image->Width).Pixels) << Image->Width << " px";
    }
  }
}

// An error out of a click must end in the application's error box, never unwind into the
// system's code that called the window procedure.
TEST(FormWindowBoundary, AnErrorRaisedInAClickGoesToTheApplicationsHandler) {
  auto Scripted = std::make_unique<TScriptedWidgetSet>();
  TScriptedWidgetSet& Boxes = *Scripted;
  Application.UseWidgetSet(std::move(Scripted));
  {
    TWin32WidgetSet Widgets;
    const auto Peer = Widgets.CreateForm(
        TFormResource<TForm1>::Description,
        [](std::string_view) { throw std::runtime_error("Raised in a click"); },
        [] { Application.HandleException(); });
    const HWND Button1 = GetWindow(dynamic_cast<TWin32FormPeer&>(*Peer).Window(), GW_CHILD);
    SendMessageW(Button1, BM_CLICK, 0, 0);
    SendMessageW(Button1, BM_CLICK, 0, 0);  // and the window still works
  }
  const TRecordedBox Error{.Kind = TRecordedBox::Error,
                           .Caption = Application.Title,
                           .Text = "Raised in a click.",
                           .Flags = MB_ICONSTOP | MB_OK,
                           .Buttons = {"OK"}};
  EXPECT_EQ(Boxes.Boxes, (std::vector<TRecordedBox>{Error, Error}));
  Application.UseWidgetSet(nullptr);
}

}  // namespace
