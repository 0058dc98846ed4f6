// The window as the user first sees it: frame, size, place, font, controls, tab order, focus.
#include <QApplication>
#include <QFontInfo>
#include <QScreen>
#include <QTest>

#include "tests/qt/window_fixture.h"
#include "tools/save_image.h"

namespace {

TEST_F(WindowTest, IsAFixedDialogCaptionedKorlFix) {
  CreateWindow();
  WhileRunning([&] {
    QWidget& Form = Window();
    EXPECT_EQ(Form.windowTitle(), "KORL Fix");
    EXPECT_EQ(Form.size(), QSize(174, 222));  // the client area
    EXPECT_EQ(Form.minimumSize(), Form.maximumSize()) << "the user can resize it";
    const Qt::WindowFlags Flags = Form.windowFlags();
    EXPECT_TRUE(Flags & Qt::WindowTitleHint);
    EXPECT_TRUE(Flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(Flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(Flags & Qt::WindowMaximizeButtonHint);
  });
}

// Set once the first frame is drawn, so that it does not hold up the start; with the sizes a
// title bar and a task list draw, and no larger ones.
TEST_F(WindowTest, ShowsTheProgramsIconAtTheSizesATitleBarAndATaskListDraw) {
  CreateWindow();
  WhileRunning([&] {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Window().windowIcon().isNull(); }));
    const QList<QSize> Sizes{{16, 16}, {24, 24}, {32, 32}, {48, 48}};
    EXPECT_EQ(Window().windowIcon().availableSizes(), Sizes);
  });
}

TEST_F(WindowTest, StandsAtItsDesignedPositionWhereTheScreenHoldsIt) {
  CreateWindow();
  WhileRunning([&] { EXPECT_EQ(Window().frameGeometry().topLeft(), QPoint(960, 648)); });
}

TEST_F(WindowTest, MovesJustEnoughToBeWhollyOnASmallerScreen) {
  UseScreen(1024, 768);
  CreateWindow();
  WhileRunning([&] {
    const QRect Frame = Window().frameGeometry();
    EXPECT_EQ(Frame.right(), 1023);
    EXPECT_EQ(Frame.bottom(), 767);
  });
}

TEST_F(WindowTest, UsesTheDesktopsSansSerifAtEightPoints) {
  CreateWindow();
  WhileRunning([&] {
    QFont SansSerif(QStringLiteral("Sans Serif"));
    SansSerif.setStyleHint(QFont::SansSerif);
    for (const char* Name : {"Button1", "Button2", "Button3"}) {
      const QFontInfo Used(Button(Name).font());
      EXPECT_EQ(Used.family(), QFontInfo(SansSerif).family()) << Name;
      EXPECT_EQ(Used.pointSize(), 8) << Name;
    }
    EXPECT_EQ(QFontInfo(List().font()).pointSize(), 8);
  });
}

struct TControlCase {
  const char* Name;
  QRect Geometry;
  const char* Caption;
};

TEST_F(WindowTest, ControlsStandWhereDesignedWithTheirCaptions) {
  const TControlCase Buttons[] = {
      {"Button1", {8, 128, 153, 25}, "Central Hall Fix"},
      {"Button2", {8, 160, 153, 25}, "Central Hall Swap"},
      {"Button3", {8, 192, 153, 25}, "Double H Fix"},
  };
  CreateWindow();
  WhileRunning([&] {
    for (const auto& Case : Buttons) {
      EXPECT_EQ(Button(Case.Name).geometry(), Case.Geometry) << Case.Name;
      EXPECT_EQ(Button(Case.Name).text(), Case.Caption) << Case.Name;
    }
    EXPECT_EQ(List().geometry(), QRect(8, 8, 161, 105));
    EXPECT_EQ(List().accessibleName(), "Save slots");  // for screen readers; it shows no caption
    EXPECT_EQ(List().selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(List().isSortingEnabled());
  });
}

TEST_F(WindowTest, ListRowsAreThirteenPixelsHigh) {
  TSaveImage().WriteTo(Folder.Path() / "slot0.sav");
  TSaveImage().WriteTo(Folder.Path() / "slot1.sav");
  CreateWindow();
  WhileRunning([&] {
    EXPECT_EQ(List().visualItemRect(List().item(0)).height(), 13);
    EXPECT_EQ(List().visualItemRect(List().item(1)).top(),
              List().visualItemRect(List().item(0)).top() + 13);
  });
}

TEST_F(WindowTest, FirstFocusIsCentralHallFixAndTabFollowsTheDesignedOrder) {
  CreateWindow();
  WhileRunning([&] {
    EXPECT_EQ(QApplication::focusWidget(), &Button("Button1"));
    const std::vector<QWidget*> Order = {&List(), &Button("Button3"), &Button("Button2"),
                                         &Button("Button1")};
    for (QWidget* Expected : Order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), Expected)
          << "after Tab: " << QApplication::focusWidget()->objectName().toStdString();
    }
  });
}

// Text set larger than the design expected (a desktop at 144 dots per inch for fonts only):
// the whole layout grows with it, so no caption or row is cut.
TEST_F(WindowTest, GrowsWithTheTextRatherThanClipIt) {
  UseScreen(1920, 1080, 144, 144);
  TSaveImage().WriteTo(Folder.Path() / "slot0.sav");
  CreateWindow();
  WhileRunning([&] {
    EXPECT_GT(Window().width(), 174);
    for (const char* Name : {"Button1", "Button2", "Button3"}) {
      QPushButton& Pressable = Button(Name);
      const QSize Text = Pressable.fontMetrics().size(Qt::TextSingleLine, Pressable.text());
      EXPECT_LE(Text.height() + 4, Pressable.height()) << Name;
      EXPECT_LE(Text.width() + 8, Pressable.width()) << Name;
    }
    EXPECT_GE(List().visualItemRect(List().item(0)).height(), List().fontMetrics().height());
    EXPECT_LE(Window().childrenRect().bottom(), Window().height());
  });
}

}  // namespace
