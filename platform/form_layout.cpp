#include "platform/form_layout.h"

#include <algorithm>

std::vector<const TControlDescription*> InTabOrder(std::span<const TControlDescription> Controls) {
  std::vector<const TControlDescription*> Ordered;
  for (const TControlDescription& Control : Controls) Ordered.push_back(&Control);
  std::stable_sort(Ordered.begin(), Ordered.end(),
                   [](auto* A, auto* B) { return A->TabOrder < B->TabOrder; });
  return Ordered;
}

TScreenPoint PlaceWithin(const TScreenRect& Frame, const TScreenRect& Available) {
  // The far edge first, then the near one, which wins where the window is the larger.
  const auto Fit = [](int Start, int Length, int AvailableStart, int AvailableLength) {
    return std::max(AvailableStart, std::min(Start, AvailableStart + AvailableLength - Length));
  };
  return {Fit(Frame.Left, Frame.Width, Available.Left, Available.Width),
          Fit(Frame.Top, Frame.Height, Available.Top, Available.Height)};
}
