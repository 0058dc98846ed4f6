#include "platform/qt/qt_layout.h"

#include <algorithm>
#include <cmath>

double LayoutScale(double LineHeight, int TextHeight) {
  if (TextHeight <= 0) return 1.0;
  return std::max(1.0, LineHeight / TextHeight);
}

int Scaled(int Pixels, double Scale) { return static_cast<int>(std::lround(Pixels * Scale)); }

QPoint PlaceOnScreen(const QRect& Frame, const QRect& Available) {
  const auto Fit = [](int Start, int Length, int AvailableStart, int AvailableLength) {
    return std::max(AvailableStart, std::min(Start, AvailableStart + AvailableLength - Length));
  };
  return {Fit(Frame.x(), Frame.width(), Available.x(), Available.width()),
          Fit(Frame.y(), Frame.height(), Available.y(), Available.height())};
}
