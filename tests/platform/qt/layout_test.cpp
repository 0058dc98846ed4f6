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

// The rule itself is PlaceWithin's (tests/platform/form_layout_test.cpp); here, that Qt's
// rectangles reach it with each side in its place.
TEST(PlaceOnScreen, PassesTheFrameAndTheScreenToTheSharedRule) {
  EXPECT_EQ(PlaceOnScreen({960, 648, 176, 243}, {0, 0, 1920, 1080}), QPoint(960, 648));
  EXPECT_EQ(PlaceOnScreen({960, 648, 176, 243}, {0, 0, 1024, 768}), QPoint(848, 525));
  EXPECT_EQ(PlaceOnScreen({-50, -10, 176, 243}, {0, 32, 1920, 1048}), QPoint(0, 32));
  EXPECT_EQ(PlaceOnScreen({960, 648, 2000, 1200}, {1920, 0, 1280, 1024}), QPoint(1920, 0));
}

}  // namespace
