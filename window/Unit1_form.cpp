// The form description of TForm1: the window and its controls as data, in tab order.
#include "window/Unit1.h"

namespace {

// One control a row, as a table of the window reads.
// clang-format off
constexpr TControlDescription Form1Controls[] = {
  {.Name = "Button1",  .Kind = ckButton,  .TabOrder = 0, .Left = 8, .Top = 128, .Width = 153, .Height = 25,  .Caption = "Central Hall Fix",  .OnClick = "Button1Click"},
  {.Name = "ListBox1", .Kind = ckListBox, .TabOrder = 1, .Left = 8, .Top = 8,   .Width = 161, .Height = 105, .ItemHeight = 13, .AccessibleName = "Save slots"},
  {.Name = "Button3",  .Kind = ckButton,  .TabOrder = 2, .Left = 8, .Top = 192, .Width = 153, .Height = 25,  .Caption = "Double H Fix",      .OnClick = "Button3Click"},
  {.Name = "Button2",  .Kind = ckButton,  .TabOrder = 3, .Left = 8, .Top = 160, .Width = 153, .Height = 25,  .Caption = "Central Hall Swap", .OnClick = "Button2Click"},
};
// clang-format on

constexpr TPublished<TForm1>::TFieldEntry Form1Fields[] = {
    {"Button1", &TForm1::Button1},
    {"ListBox1", &TForm1::ListBox1},
    {"Button3", &TForm1::Button3},
    {"Button2", &TForm1::Button2},
};

constexpr TPublished<TForm1>::TMethodEntry Form1Methods[] = {
    {"FormCreate", &TForm1::FormCreate},
    {"Button1Click", &TForm1::Button1Click},
    {"Button3Click", &TForm1::Button3Click},
    {"Button2Click", &TForm1::Button2Click},
};

}  // namespace

const TFormDescription TFormResource<TForm1>::Description = {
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

const TPublished<TForm1> TFormResource<TForm1>::Published = {
    .Fields = Form1Fields,
    .Methods = Form1Methods,
};
