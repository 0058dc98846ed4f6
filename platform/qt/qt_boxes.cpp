#include "platform/qt/qt_boxes.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <stdexcept>
#include <string>

#include "platform/dialogs.h"

namespace {

constexpr int ButtonsMask = 0x0000000F;
constexpr int IconMask = 0x000000F0;

class TModalBox : public QMessageBox {
 public:
  TModalBox(QWidget* Owner, bool Cancellable) : QMessageBox(Owner), Cancellable(Cancellable) {}

 protected:
  void keyPressEvent(QKeyEvent* Event) override {
    if (!Cancellable && Event->matches(QKeySequence::Cancel)) {
      Event->accept();
      return;
    }
    QMessageBox::keyPressEvent(Event);
  }

  void closeEvent(QCloseEvent* Event) override {
    if (!Cancellable && !clickedButton()) {
      Event->ignore();
      return;
    }
    QMessageBox::closeEvent(Event);
  }

 private:
  const bool Cancellable;
};

QMessageBox::StandardButtons ButtonsOf(int Flags) {
  switch (Flags & ButtonsMask) {
    case MB_OK:
      return QMessageBox::Ok;
    case MB_YESNO:
      return QMessageBox::Yes | QMessageBox::No;
  }
  throw std::invalid_argument("This message box has no such buttons: " + std::to_string(Flags));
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

int AnswerOf(QMessageBox::StandardButton Button) {
  switch (Button) {
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDOK;
  }
}

}  // namespace

int ShowModalBox(QWidget* Owner, const std::string& Caption, const std::string& Text, int Flags) {
  const QMessageBox::StandardButtons Buttons = ButtonsOf(Flags);
  const bool Cancellable = !(Buttons & QMessageBox::No);
  TModalBox Box(Owner, Cancellable);
  Box.setWindowModality(Qt::ApplicationModal);  // first: it would bring the close box back
  Qt::WindowFlags Frame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (Cancellable) Frame |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  Box.setWindowFlags(Frame);
  Box.setWindowTitle(QString::fromStdString(Caption));
  Box.setTextFormat(Qt::PlainText);  // a path may hold anything, markup included
  Box.setText(QString::fromStdString(Text));
  Box.setIcon(IconOf(Flags));
  Box.setStandardButtons(Buttons);
  for (QAbstractButton* Button : Box.buttons()) Button->setIcon(QIcon());  // words only
  Box.setDefaultButton(Buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
  Box.exec();
  return AnswerOf(Box.standardButton(Box.clickedButton()));
}
