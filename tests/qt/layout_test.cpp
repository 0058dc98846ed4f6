// The arithmetic of placing and sizing the described form on this desktop.
#include <gtest/gtest.h>

#include "platform/qt/qt_layout.h"

namespace {

TEST(FontPointSize, ConvertsTheCharacterHeightAtTheFormsResolution) {
  EXPECT_EQ(FontPointSize({"MS Sans Serif", -11, clWindowText}, 96), 8);
  EXPECT_EQ(FontPointSize({"MS Sans Serif", -13, clWindowText}, 96), 10);
  EXPECT_EQ(FontPointSize({"MS Sans Serif", -16, clWindowText}, 120), 10);
}

TEST(LayoutScale, GrowsOnlyForTextTallerThanDesigned) {
  EXPECT_EQ(LayoutScale(12.8, 13), 1.0);
  EXPECT_EQ(LayoutScale(13, 13), 1.0);
  EXPECT_EQ(LayoutScale(19.5, 13), 1.5);
  EXPECT_EQ(LayoutScale(20, 0), 1.0);
}

struct TPlaceCase {
  QRect Frame;
  QRect Available;
  QPoint Expected;
};

TEST(PlaceOnScreen, MovesAWindowJustEnoughToBeWhollyVisible) {
  const QRect FullHd(0, 0, 1920, 1080);
  const TPlaceCase Cases[] = {
      {{960, 648, 176, 243}, FullHd, {960, 648}},                  // fits: stays
      {{960, 648, 176, 243}, {0, 0, 1024, 768}, {848, 525}},       // both edges
      {{960, 648, 176, 243}, {0, 0, 1280, 800}, {960, 557}},       // the bottom only
      {{960, 648, 176, 243}, {0, 0, 1920, 880}, {960, 637}},       // a panel at the bottom
      {{-50, -10, 176, 243}, {0, 32, 1920, 1048}, {0, 32}},        // a panel at the top
      {{960, 648, 176, 243}, {1920, 0, 1280, 1024}, {1920, 648}},  // a screen to the right
      {{960, 648, 2000, 1200}, FullHd, {0, 0}},                    // larger than the screen
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(PlaceOnScreen(Case.Frame, Case.Available), Case.Expected)
        << Case.Frame.x() << "," << Case.Frame.y() << " on " << Case.Available.width() << "x"
        << Case.Available.height();
  }
}

}  // namespace
