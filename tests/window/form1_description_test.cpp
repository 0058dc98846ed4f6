// The window as designed, pinned in one place: its size, place and caption, and each control's
// place, caption and tab order. Every other test reads these from Form1Description, so that a
// button added to the window changes the description and this table alone.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "window/Unit1_form.h"

namespace {

struct TDesignedControl {
  std::string_view Name;
  TControlKind Kind;
  int TabOrder;
  int Left, Top, Width, Height;
  std::string_view Caption;  // a button's, or what a screen reader calls the list
  std::string_view OnClick;
};

TEST(Form1Description, IsTheWindowAsDesigned) {
  EXPECT_EQ(Form1Description.Caption, "KORL Fix");
  EXPECT_EQ(Form1Description.BorderStyle, bsDialog);
  EXPECT_EQ(Form1Description.ClientWidth, 174);
  EXPECT_EQ(Form1Description.ClientHeight, 222);
  EXPECT_EQ(Form1Description.Left, 960);
  EXPECT_EQ(Form1Description.Top, 648);
  EXPECT_EQ(Form1Description.PixelsPerInch, 96);

  // clang-format off
  const TDesignedControl Designed[] = {
    {"Button1",  ckButton,  0, 8, 128, 153, 25,  "Central Hall Fix",  "Button1Click"},
    {"ListBox1", ckListBox, 1, 8, 8,   161, 105, "Save slots",        ""},
    {"Button3",  ckButton,  2, 8, 192, 153, 25,  "Double H Fix",      "Button3Click"},
    {"Button2",  ckButton,  3, 8, 160, 153, 25,  "Central Hall Swap", "Button2Click"},
  };
  // clang-format on
  ASSERT_EQ(Form1Description.Controls.size(), std::size(Designed));
  for (std::size_t i = 0; i < std::size(Designed); ++i) {
    const TControlDescription& Control = Form1Description.Controls[i];
    const TDesignedControl& Want = Designed[i];
    SCOPED_TRACE(std::string(Want.Name));
    EXPECT_EQ(Control.Name, Want.Name);
    EXPECT_EQ(Control.Kind, Want.Kind);
    EXPECT_EQ(Control.TabOrder, Want.TabOrder);
    EXPECT_EQ(std::vector<int>({Control.Left, Control.Top, Control.Width, Control.Height}),
              std::vector<int>({Want.Left, Want.Top, Want.Width, Want.Height}));
    EXPECT_EQ(Control.Kind == ckButton ? Control.Caption : Control.AccessibleName, Want.Caption);
    EXPECT_EQ(Control.OnClick, Want.OnClick);
  }
}

}  // namespace
