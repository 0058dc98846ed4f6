// The layout rules every widget set follows: the order the controls are made in, and where a
// window that sticks out of its screen goes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/form_layout.h"

namespace {

std::vector<std::string_view> NamesInTabOrder(std::span<const TControlDescription> Controls) {
  std::vector<std::string_view> Names;
  for (const TControlDescription* Control : InTabOrder(Controls)) Names.push_back(Control->Name);
  return Names;
}

TEST(InTabOrder, SortsByTabOrderAndKeepsTheDescribedOrderOfEqualOnes) {
  const auto Control = [](std::string_view Name, int TabOrder) {
    return TControlDescription{.Name = Name,
                               .Kind = ckButton,
                               .TabOrder = TabOrder,
                               .Left = 0,
                               .Top = 0,
                               .Width = 0,
                               .Height = 0};
  };
  // TForm1's own order, as described: the list second, the swap last.
  const TControlDescription Form1[] = {Control("Button1", 0), Control("ListBox1", 1),
                                       Control("Button3", 2), Control("Button2", 3)};
  EXPECT_EQ(NamesInTabOrder(Form1),
            (std::vector<std::string_view>{"Button1", "ListBox1", "Button3", "Button2"}));

  const TControlDescription Reversed[] = {Control("C", 2), Control("B", 1), Control("A", 0)};
  EXPECT_EQ(NamesInTabOrder(Reversed), (std::vector<std::string_view>{"A", "B", "C"}));

  const TControlDescription Ties[] = {Control("Late", 5), Control("First", 1), Control("Second", 1),
                                      Control("Third", 1)};
  EXPECT_EQ(NamesInTabOrder(Ties),
            (std::vector<std::string_view>{"First", "Second", "Third", "Late"}));

  // Beyond 16, where an unstable sort (libstdc++'s std::sort) stops keeping ties in order:
  // 40 controls in three tab orders, the last first.
  const auto TabOrderOf = [](int Index) { return 2 - Index % 3; };
  std::vector<std::string> ManyNames;
  for (int i = 0; i < 40; ++i) ManyNames.push_back("Control" + std::to_string(i));
  std::vector<TControlDescription> Many;
  for (int i = 0; i < 40; ++i) Many.push_back(Control(ManyNames[i], TabOrderOf(i)));
  std::vector<std::string_view> ManyInOrder;
  for (const int TabOrder : {0, 1, 2}) {
    for (int i = 0; i < 40; ++i) {
      if (TabOrderOf(i) == TabOrder) ManyInOrder.push_back(ManyNames[i]);
    }
  }
  EXPECT_EQ(NamesInTabOrder(Many), ManyInOrder);

  EXPECT_TRUE(InTabOrder({}).empty());

  // The controls themselves, not copies: a widget set keeps them by address.
  EXPECT_EQ(InTabOrder(Reversed).front(), &Reversed[2]);
}

struct TPlaceCase {
  TScreenRect Frame;
  TScreenRect Available;
  TScreenPoint Expected;
};

TEST(PlaceWithin, MovesAWindowJustEnoughToBeWhollyVisible) {
  const TScreenRect FullHd{0, 0, 1920, 1080};
  const TPlaceCase Cases[] = {
      {{960, 648, 176, 243}, FullHd, {960, 648}},                  // fits: stays
      {{960, 648, 176, 243}, {0, 0, 1024, 768}, {848, 525}},       // both edges
      {{960, 648, 176, 243}, {0, 0, 1280, 800}, {960, 557}},       // the bottom only
      {{960, 648, 176, 243}, {0, 0, 1920, 880}, {960, 637}},       // a panel at the bottom
      {{-50, -10, 176, 243}, {0, 32, 1920, 1048}, {0, 32}},        // a panel at the top
      {{960, 648, 176, 243}, {1920, 0, 1280, 1024}, {1920, 648}},  // a screen to the right
      {{960, 648, 2000, 1200}, FullHd, {0, 0}},                    // larger than the screen
      {{1832, 100, 176, 243}, FullHd, {1744, 100}},                // half off one side
      {{-3000, -3000, 176, 243}, {-1280, -200, 1280, 1024}, {-1280, -200}},  // a screen left
      {{960, 648, 176, 1200}, {0, 0, 1920, 1080}, {960, 0}},                 // too tall only
  };
  for (const auto& Case : Cases) {
    const TScreenPoint Placed = PlaceWithin(Case.Frame, Case.Available);
    EXPECT_EQ(Placed, Case.Expected)
        << Case.Frame.Left << "," << Case.Frame.Top << " on " << Case.Available.Width << "x"
        << Case.Available.Height << ": " << Placed.Left << "," << Placed.Top;
  }
}

}  // namespace
