// The window's buttons as its description has them, for the tests that press them: which
// button runs which repair follows from the order from the top, which is the table of repairs'
// order (RepairTableTest holds the two to it).
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "slots/save_repairs.h"
#include "window/Unit1_form.h"

inline std::vector<const TControlDescription*> ButtonsFromTheTop() {
  std::vector<const TControlDescription*> Buttons;
  for (const TControlDescription& Control : Form1Description.Controls) {
    if (Control.Kind == ckButton) Buttons.push_back(&Control);
  }
  std::stable_sort(Buttons.begin(), Buttons.end(),
                   [](auto* A, auto* B) { return A->Top < B->Top; });
  return Buttons;
}

// The button that runs the repair of the table named Repair.
inline const TControlDescription& ButtonOf(std::string_view Repair) {
  const std::vector<const TControlDescription*> Buttons = ButtonsFromTheTop();
  for (std::size_t i = 0; i < std::size(Repairs) && i < Buttons.size(); ++i) {
    if (Repairs[i].Name == Repair) return *Buttons[i];
  }
  throw std::logic_error("no button for the repair " + std::string(Repair));
}
