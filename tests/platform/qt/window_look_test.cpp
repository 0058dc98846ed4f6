// The window as the user first sees it: frame, size, place, font, controls, tab order, focus.
#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/form_layout.h"
#include "tests/platform/qt/window_fixture.h"
#include "tests/support/form1_buttons.h"
#include "tools/save_image.h"
#include "window/Unit1_form.h"

namespace {

QRect PlaceOf(const TControlDescription& Control) {
  return {Control.Left, Control.Top, Control.Width, Control.Height};
}

const QString EmptyListWords =
    "No save slots in this folder. Start KORL Fix in the folder of the game's saves.";

// What is drawn on a picture of the list over its background: where, and its darkest pixel.
struct TInk {
  QRect Bounds;  // empty where nothing is
  int DarkestGray = 255;
};

TInk InkOf(const QImage& Picture, QRgb Background) {
  TInk Ink;
  for (int Y = 0; Y < Picture.height(); ++Y) {
    for (int X = 0; X < Picture.width(); ++X) {
      const QRgb Pixel = Picture.pixel(X, Y);
      if (Pixel == Background) continue;
      Ink.Bounds |= QRect(X, Y, 1, 1);
      Ink.DarkestGray = std::min(Ink.DarkestGray, qGray(Pixel));
    }
  }
  return Ink;
}

TEST_F(WindowTest, IsAFixedDialogCaptionedKorlFix) {
  CreateWindow();
  WhileRunning([&] {
    QWidget& Form = Window();
    EXPECT_EQ(Form.windowTitle(), "KORL Fix");
    EXPECT_EQ(Form.size(), QSize(Form1Description.ClientWidth,
                                 Form1Description.ClientHeight));  // the client area
    EXPECT_EQ(Form.minimumSize(), Form.maximumSize()) << "the user can resize it";
    const Qt::WindowFlags Flags = Form.windowFlags();
    EXPECT_TRUE(Flags & Qt::WindowTitleHint);
    EXPECT_TRUE(Flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(Flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(Flags & Qt::WindowMaximizeButtonHint);
  });
}

// Set once the first frame is drawn, so that it does not hold up the start; with the sizes a
// title bar and a task list draw, and no larger ones, each the PNG the package installs, pixel
// for pixel; given without loading any of Qt's image-format plugins, whose loading was most of
// what the start cost beyond a bare window's.
TEST_F(WindowTest, ShowsTheProgramsIconAtTheSizesATitleBarAndATaskListDraw) {
  CreateWindow();
  WhileRunning([&] {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Window().windowIcon().isNull(); }));
    const QList<QSize> Sizes{{16, 16}, {24, 24}, {32, 32}, {48, 48}};
    EXPECT_EQ(Window().windowIcon().availableSizes(), Sizes);
    std::ifstream Maps("/proc/self/maps");
    for (std::string Line; std::getline(Maps, Line);) {
      EXPECT_EQ(Line.find("/imageformats/"), std::string::npos) << Line;
    }
    for (const QSize& Size : Sizes) {
      const QImage Installed =
          QImage(QStringLiteral(KORLFIX_ICONS "/%1x%1/apps/korlfix.png").arg(Size.width()))
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
      ASSERT_FALSE(Installed.isNull());
      EXPECT_EQ(Window().windowIcon().pixmap(Size).toImage().convertToFormat(
                    QImage::Format_ARGB32_Premultiplied),
                Installed)
          << Size.width();
    }
  });
}

TEST_F(WindowTest, StandsAtItsDesignedPositionWhereTheScreenHoldsIt) {
  CreateWindow();
  WhileRunning([&] {
    EXPECT_EQ(Window().frameGeometry().topLeft(),
              QPoint(Form1Description.Left, Form1Description.Top));
  });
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
    for (const TControlDescription* Described : ButtonsFromTheTop()) {
      const std::string Name(Described->Name);
      const QFontInfo Used(Button(Name).font());
      EXPECT_EQ(Used.family(), QFontInfo(SansSerif).family()) << Name;
      EXPECT_EQ(Used.pointSize(), 8) << Name;
    }
    EXPECT_EQ(QFontInfo(List().font()).pointSize(), 8);
  });
}

TEST_F(WindowTest, ControlsStandWhereDesignedWithTheirCaptions) {
  CreateWindow();
  WhileRunning([&] {
    for (const TControlDescription& Described : Form1Description.Controls) {
      SCOPED_TRACE(std::string(Described.Name));
      EXPECT_EQ(Control(Described).geometry(), PlaceOf(Described));
      if (Described.Kind == ckButton) {
        EXPECT_EQ(Button(Described.Name).text().toStdString(), Described.Caption);
      } else {  // for screen readers; it shows no caption
        EXPECT_EQ(List().accessibleName().toStdString(), Described.AccessibleName);
      }
    }
    EXPECT_EQ(List().selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(List().isSortingEnabled());
  });
}

// Where no slot was found, the list says why inside itself, in its grey placeholder text
// wrapped to its width, and gives screen readers the same words; no box comes up.
TEST_F(WindowTest, AnEmptyListSaysWhyInGreyWrappedToItsWidth) {
  TBoxAnswerer Boxes;
  CreateWindow();
  WhileRunning([&] {
    QWidget& Inside = *List().viewport();
    const QImage Picture = Inside.grab().toImage();
    Picture.save(QStringLiteral(KORLFIX_EMPTY_LIST_PICTURE));
    const QPalette& Colours = List().palette();
    const TInk Ink = InkOf(Picture, Colours.color(QPalette::Base).rgb());
    ASSERT_FALSE(Ink.Bounds.isEmpty()) << "nothing drawn";
    EXPECT_TRUE(Inside.rect().adjusted(1, 0, -1, 0).contains(Ink.Bounds))
        << "cut at the sides: " << Ink.Bounds.x() << "+" << Ink.Bounds.width();
    const QFontMetrics Metrics(List().font());
    const QRect Wrapped = Metrics.boundingRect(Inside.rect().adjusted(2, 1, -2, -1),
                                               Qt::TextWordWrap, EmptyListWords);
    EXPECT_GE(Wrapped.height() / Metrics.lineSpacing(), 3) << "not wrapped to the list's width";
    EXPECT_GT(Ink.Bounds.height(), 2 * Metrics.lineSpacing());
    EXPECT_LT(Ink.Bounds.bottom(), Inside.height() - 1) << "cut at the foot";
    // Grey: the darkest of it is the placeholder colour, far from the black of a slot's name.
    const int Text = qGray(Colours.color(QPalette::Text).rgb());
    EXPECT_GT(Ink.DarkestGray, Text + 60);
    EXPECT_LT(Ink.DarkestGray, qGray(Colours.color(QPalette::Base).rgb()) - 60);

    EXPECT_EQ(List().accessibleDescription(), EmptyListWords);
    QAccessibleInterface* Accessible = QAccessible::queryAccessibleInterface(&List());
    ASSERT_TRUE(Accessible);
    EXPECT_EQ(Accessible->text(QAccessible::Description), EmptyListWords);
  });
  EXPECT_TRUE(Boxes.Seen.empty());
}

TEST_F(WindowTest, AListWithASlotSaysNothingOfItself) {
  TSaveImage().WriteTo(Folder.Path() / "slot3.sav");
  CreateWindow();
  WhileRunning([&] {
    const QImage Picture = List().viewport()->grab().toImage();
    const TInk Ink = InkOf(Picture, List().palette().color(QPalette::Base).rgb());
    // The name in the first row and nothing below it.
    EXPECT_LE(Ink.Bounds.bottom(), List().visualItemRect(List().item(0)).bottom());
    EXPECT_TRUE(List().accessibleDescription().isEmpty());
    EXPECT_TRUE(
        QAccessible::queryAccessibleInterface(&List())->text(QAccessible::Description).isEmpty());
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
    const std::vector<const TControlDescription*> Order = InTabOrder(Form1Description.Controls);
    EXPECT_EQ(QApplication::focusWidget(), &Control(*Order.front()));
    for (std::size_t i = 1; i <= Order.size(); ++i) {  // and round to the first again
      QWidget* Expected = &Control(*Order[i % Order.size()]);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), Expected)
          << "after Tab: " << QApplication::focusWidget()->objectName().toStdString();
    }
  });
}

// No caption or row of the window is cut: each button has room for its caption with the
// margins a button draws, the list's row for a line of its font, the window for its controls.
void ExpectRoomForEveryText(QWidget& Window, QListWidget& List) {
  for (const QPushButton* Pressable : Window.findChildren<QPushButton*>()) {
    const QSize Text = Pressable->fontMetrics().size(Qt::TextSingleLine, Pressable->text());
    EXPECT_LE(Text.height() + 4, Pressable->height()) << Pressable->text().toStdString();
    EXPECT_LE(Text.width() + 8, Pressable->width()) << Pressable->text().toStdString();
  }
  EXPECT_GE(List.visualItemRect(List.item(0)).height(), List.fontMetrics().height());
  EXPECT_LE(Window.childrenRect().bottom(), Window.height());
}

// Text set larger than the design expected (a desktop at 144 dots per inch for fonts only):
// the whole layout grows with it, so no caption or row is cut.
TEST_F(WindowTest, GrowsWithTheTextRatherThanClipIt) {
  UseScreen(1920, 1080, 144, 144);
  TSaveImage().WriteTo(Folder.Path() / "slot0.sav");
  CreateWindow();
  WhileRunning([&] {
    EXPECT_GT(Window().width(), Form1Description.ClientWidth);
    ExpectRoomForEveryText(Window(), List());
  });
}

// The desktop's own sans-serif, whichever the system has (the test command also runs this with
// another distribution's fonts alone: DejaVu, Noto): every text has its room.
TEST_F(WindowTest, HasRoomForEveryTextInTheDesktopsFont) {
  TSaveImage().WriteTo(Folder.Path() / "slot0.sav");
  CreateWindow();
  WhileRunning([&] {
    std::cout << "[ font     ] " << QFontInfo(Window().font()).family().toStdString() << ", "
              << QFontMetricsF(Window().font()).height() << " px a line, the window "
              << Window().width() << "x" << Window().height() << "\n";
    ExpectRoomForEveryText(Window(), List());
  });
}

}  // namespace
