// The rules of laying out a described form that hold on every desktop: the order its controls
// are made in, and where a window that sticks out of its screen goes. Every widget set calls
// these, so that one test checks them for all.
#pragma once

#include <span>
#include <vector>

#include "platform/form_description.h"

// The controls in tab order: the order a widget set makes them in, so that the focus goes from
// one to the next. Controls of equal tab order keep the order they are described in.
std::vector<const TControlDescription*> InTabOrder(std::span<const TControlDescription> Controls);

// A rectangle on the desktop, in the desktop's pixels.
struct TScreenRect {
  int Left, Top, Width, Height;
};

struct TScreenPoint {
  int Left, Top;
  bool operator==(const TScreenPoint&) const = default;
};

// Where a window whose frame is Frame goes: where it was designed to be, moved just enough to
// be wholly inside Available (the screen less its panels); a window larger than Available
// keeps its top left corner on the screen.
TScreenPoint PlaceWithin(const TScreenRect& Frame, const TScreenRect& Available);
