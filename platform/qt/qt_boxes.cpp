#include "platform/qt/qt_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs.h"

namespace {

constexpr int ButtonsMask = 0x0000000F;
constexpr int IconMask = 0x000000F0;

// Keeps a box that must be answered from being put away without an answer: by Escape, which
// a box of Qt's takes for its No, or by a close its frame offers whatever the box asks. A
// filter rather than a box of our own, whose table of Qt's functions the program would have
// to bind at every start.
class TAnswerRequired : public QObject {
 public:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Cancel)) {
      Event->accept();
      return true;
    }
    if (Event->type() == QEvent::Close && !static_cast<QMessageBox*>(Watched)->clickedButton()) {
      Event->ignore();
      return true;
    }
    return false;
  }
};

// A box's buttons, in the order the flags name them, with the answer each gives.
struct TBoxButton {
  int Answer;
  QMessageBox::ButtonRole Role;
};

std::span<const TBoxButton> ButtonsOf(int Flags) {
  static constexpr TBoxButton Ok[] = {{IDOK, QMessageBox::AcceptRole}};
  static constexpr TBoxButton YesNo[] = {{IDYES, QMessageBox::YesRole},
                                         {IDNO, QMessageBox::NoRole}};
  switch (Flags & ButtonsMask) {
    case MB_OK:
      return Ok;
    case MB_YESNO:
      return YesNo;
  }
  throw std::invalid_argument("This message box has no such buttons: " + std::to_string(Flags));
}

// Qt's own words for its standard buttons, through the translation Qt looks them up in. Made
// as words alone: a standard button of Qt's fetches the theme's icon for it, which a box here
// does not show, and the first lookup of a run reads the icon theme and loads every
// image-format plugin.
QString WordsOf(int Answer) {
  switch (Answer) {
    case IDYES:
      return QCoreApplication::translate("QPlatformTheme", "&Yes");
    case IDNO:
      return QCoreApplication::translate("QPlatformTheme", "&No");
    default:
      return QCoreApplication::translate("QPlatformTheme", "OK");
  }
}

QMessageBox::Icon IconOf(int Flags) {
  switch (Flags & IconMask) {
    case 0:
      return QMessageBox::NoIcon;
    case MB_ICONSTOP:
      return QMessageBox::Critical;
  }
  throw std::invalid_argument("This message box has no such icon: " + std::to_string(Flags));
}

// The style an error box is drawn in: the application's, except for the stop icon where the
// desktop's theme has none. Qt then falls back to the icons built into it, which Qt 6.8 reads
// by their contents, loading every image-format plugin to ask each whether it knows them;
// read here as the PNGs they are, they come out the same through Qt's built-in reader alone.
class TErrorBoxStyle : public QProxyStyle {
 public:
  TErrorBoxStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

  QIcon standardIcon(StandardPixmap Which, const QStyleOption* Option,
                     const QWidget* Widget) const override {
    if (Which == SP_MessageBoxCritical && !QIcon::hasThemeIcon(QStringLiteral("dialog-error"))) {
      QIcon BuiltIn;
      for (const int Size : {16, 32, 128}) {
        const QString File =
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/critical-%1.png").arg(Size);
        if (!QFile::exists(File)) continue;
        QImageReader Reader(File, "png");
        Reader.setAutoDetectImageFormat(false);  // else Qt 6.8 asks every plugin first
        const QImage Pixels = Reader.read();
        if (!Pixels.isNull()) BuiltIn.addPixmap(QPixmap::fromImage(Pixels));
      }
      if (!BuiltIn.isNull()) return BuiltIn;  // else Qt's own, built in as pixels (Qt 6.4)
    }
    return QProxyStyle::standardIcon(Which, Option, Widget);
  }
};

// The width a box needs for its frame to show the whole caption: the caption as most window
// managers draw it, bold in the title bar's font, beside the window's icon and the minimise,
// maximise and close buttons (Openbox draws all three whatever the box offers), each about as
// wide as the bar is high, and the margins of the bar. Qt's own allowance, 50 pixels, leaves
// "k…" of a short caption under Openbox. The bold is taken as a sixth wider than the regular
// face (DejaVu Sans Bold runs 1.12 to 1.21 times its Book), which the bar's margins more than
// cover: loading the bold face and its glyphs for the measure would cost the first box of a
// run a third of its work again, and the window manager's font is its own in any case.
int CaptionWidth(const QString& Caption) {
  const QFontMetrics Metrics(QApplication::font("QMdiSubWindowTitleBar"));
  const int Bar = Metrics.height() + Metrics.height() / 2;
  const int Regular = Metrics.horizontalAdvance(Caption);
  return (Regular * 7 + 3) / 6 + 5 * Bar;
}

// A box sizes itself from its layout when it is shown: the button row, which spans the box,
// is given at least the caption's width, so that the box grows by it and nothing else moves.
void FitCaption(QMessageBox& Box) {
  auto* Row = Box.findChild<QDialogButtonBox*>();
  if (!Row || !Box.layout()) return;
  const QMargins Margins = Box.layout()->contentsMargins();
  int Width = CaptionWidth(Box.windowTitle());
  if (const QScreen* Screen = Box.screen()) {
    Width = std::min(Width, Screen->availableGeometry().width());
  }
  Row->setMinimumWidth(std::max(0, Width - Margins.left() - Margins.right()));
}

}  // namespace

int ShowModalBox(QWidget* Owner, const TBoxText& Shown, int Flags) {
  const std::span<const TBoxButton> Buttons = ButtonsOf(Flags);
  const bool Cancellable = Buttons.size() == 1;  // OK alone; Yes and No must be answered
  std::optional<TErrorBoxStyle> Style;           // outlives the box
  if (IconOf(Flags) == QMessageBox::Critical) Style.emplace();
  TAnswerRequired AnswerRequired;  // outlives the box too
  QMessageBox Box(Owner);
  if (!Cancellable) Box.installEventFilter(&AnswerRequired);
  if (Style) Box.setStyle(&*Style);
  Box.setWindowModality(Qt::ApplicationModal);  // first: it would bring the close box back
  Qt::WindowFlags Frame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (Cancellable) Frame |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  Box.setWindowFlags(Frame);
  Box.setWindowTitle(QString::fromStdString(Shown.Caption));
  Box.setTextFormat(Qt::PlainText);  // a path may hold anything, markup included
  Box.setText(QString::fromStdString(Shown.Text));
  Box.setIcon(IconOf(Flags));
  std::vector<std::pair<QPushButton*, int>> Answers;
  for (const TBoxButton& Button : Buttons) {
    Answers.emplace_back(Box.addButton(WordsOf(Button.Answer), Button.Role), Button.Answer);
  }
  Box.setDefaultButton(Answers.front().first);  // OK, or Yes
  FitCaption(Box);                              // last: setting the icon lays the box out anew
  Box.exec();
  for (const auto& [Button, Answer] : Answers) {
    if (Box.clickedButton() == Button) return Answer;
  }
  return IDOK;  // closed without a button: only a box with OK alone can be
}
