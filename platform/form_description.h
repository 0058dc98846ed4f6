// A form as data: the window's properties and its controls, the way a streamed form resource
// describes them. Every realisation builds its native window from this, so nothing here
// belongs to one toolkit. Sizes and positions are pixels at PixelsPerInch.
#pragma once

#include <cmath>
#include <cstdlib>
#include <span>
#include <string_view>

// Window frames. A dialog frame: caption bar and close box, no minimise, maximise or sizing.
enum TFormBorderStyle { bsDialog };

// System colours, resolved by the realisation to the desktop's current scheme.
enum TColor { clBtnFace, clWindowText };

enum TControlKind { ckButton, ckListBox };

struct TFontDescription {
  std::string_view Name;
  int Height;  // negative: the character height in pixels, leading excluded
  TColor Color;
};

// The point size of a described font: a negative height is the character height in pixels
// at the form's resolution (-11 at 96 pixels per inch is 8 points).
inline int FontPointSize(const TFontDescription& Font, int PixelsPerInch) {
  return static_cast<int>(std::lround(std::abs(Font.Height) * 72.0 / PixelsPerInch));
}

struct TControlDescription {
  std::string_view Name;
  TControlKind Kind;
  int TabOrder;
  int Left, Top, Width, Height;
  std::string_view Caption = {};  // buttons
  int ItemHeight = 0;             // list boxes: single selection, unsorted
  // What a screen reader calls a control that shows no caption of its own (a list box).
  std::string_view AccessibleName = {};
  // List boxes: what the list says of itself while it holds no item, drawn inside it in grey
  // and given to screen readers as its description; gone once an item is added.
  std::string_view EmptyText = {};
  std::string_view OnClick = {};  // name of the form's handler; empty for none
};

struct TFormDescription {
  std::string_view Name;
  std::string_view Caption;
  TFormBorderStyle BorderStyle;
  int ClientWidth, ClientHeight;
  int Left, Top;  // designed position on the screen
  TColor Color;
  TFontDescription Font;
  int PixelsPerInch;  // the resolution the layout was made at
  int TextHeight;     // the font's line height at that resolution
  std::string_view OnCreate;
  std::span<const TControlDescription> Controls;
};
