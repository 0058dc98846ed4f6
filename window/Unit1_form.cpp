#include "window/Unit1_form.h"

namespace {

// What the list says where no slot was found: most often the program was not started in the
// save folder, or was started from inside its zip.
constexpr std::string_view EmptyList =
    "No save slots in this folder. Start KORL Fix in the folder of the game's saves.";

// One control a row, as a table of the window reads.
// clang-format off
constexpr TControlDescription Form1Controls[] = {
  {.Name = "Button1",  .Kind = ckButton,  .TabOrder = 0, .Left = 8, .Top = 128, .Width = 153, .Height = 25,  .Caption = "Central Hall Fix",  .OnClick = "Button1Click"},
  {.Name = "ListBox1", .Kind = ckListBox, .TabOrder = 1, .Left = 8, .Top = 8,   .Width = 161, .Height = 105, .ItemHeight = 13, .AccessibleName = "Save slots", .EmptyText = EmptyList},
  {.Name = "Button3",  .Kind = ckButton,  .TabOrder = 2, .Left = 8, .Top = 192, .Width = 153, .Height = 25,  .Caption = "Double H Fix",      .OnClick = "Button3Click"},
  {.Name = "Button2",  .Kind = ckButton,  .TabOrder = 3, .Left = 8, .Top = 160, .Width = 153, .Height = 25,  .Caption = "Central Hall Swap", .OnClick = "Button2Click"},
};
// clang-format on

}  // namespace

const TFormDescription Form1Description = {
    .Name = "Form1",
    .Caption = "KORL Fix",
    .BorderStyle = bsDialog,
    .ClientWidth = 174,
    .ClientHeight = 222,
    .Left = 960,
    .Top = 648,
    .Color = clBtnFace,
    .Font = {.Name = "MS Sans Serif", .Height = -11, .Color = clWindowText},
    .PixelsPerInch = 96,
    .TextHeight = 13,
    .OnCreate = "FormCreate",
    .Controls = Form1Controls,
};
