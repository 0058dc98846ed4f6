#include "platform/qt/qt_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/form_layout.h"

double LayoutScale(double LineHeight, int TextHeight) {
  if (TextHeight <= 0) return 1.0;
  return std::max(1.0, LineHeight / TextHeight);
}

int Scaled(int Pixels, double Scale) { return static_cast<int>(std::lround(Pixels * Scale)); }

QPoint PlaceOnScreen(const QRect& Frame, const QRect& Available) {
  const TScreenPoint Placed =
      PlaceWithin({Frame.x(), Frame.y(), Frame.width(), Frame.height()},
                  {Available.x(), Available.y(), Available.width(), Available.height()});
  return {Placed.Left, Placed.Top};
}
