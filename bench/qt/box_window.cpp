// The click probe's floor: the bare Qt window with the same widgets, whose buttons bring up
// what korlfix's bring up on the demo saves, as bare QMessageBoxes with the same texts and
// Qt's words for their buttons alone, and no repair: what the toolkit costs from a press to
// the box. The messages stand on their own, the question over the window, as korlfix's.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <string_view>

#include "bench/qt/floor_controls.h"
#include "bench/qt/floor_frame.h"

namespace {

void Tell(const char* Text) {
  QMessageBox Box;
  Box.setWindowTitle(QStringLiteral("korlfix"));
  Box.setText(QString::fromUtf8(Text));
  Box.addButton(QCoreApplication::translate("QPlatformTheme", "OK"), QMessageBox::AcceptRole);
  Box.exec();
}

bool Ask(QWidget& Window, const char* Text) {
  QMessageBox Box(&Window);
  Box.setWindowTitle(QStringLiteral("Swap Rooms"));
  Box.setText(QString::fromUtf8(Text));
  QPushButton* Yes =
      Box.addButton(QCoreApplication::translate("QPlatformTheme", "&Yes"), QMessageBox::YesRole);
  Box.addButton(QCoreApplication::translate("QPlatformTheme", "&No"), QMessageBox::NoRole);
  Box.setDefaultButton(Yes);
  Box.exec();
  return Box.clickedButton() == Yes;
}

// What each button of the form brings up, by the button's name.
void Press(QWidget& Window, std::string_view Name) {
  if (Name == "Button1") {
    Tell("Save game fixed");
  } else if (Name == "Button2") {
    if (Ask(Window, "Save game is in Central Hall, place in Surveillance Room?")) {
      Tell("Player moved");
    }
  } else if (Name == "Button3") {
    Tell("Double H Fixed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  StartLikeTheRepairWindow();
  QApplication App(argc, argv);
  GiveTheProgramsIconAfterTheFirstFrame(App);  // as korlfix gives it
  QWidget Window;
  QWidget& Fix = MakeTheBareRepairWindow(Window, argc, argv);
  // The controls stand in the description's order among the window's children.
  const QList<QWidget*> Made = Window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (qsizetype i = 0; i < Made.size(); ++i) {
    const std::string_view Name = Form1Description.Controls[static_cast<std::size_t>(i)].Name;
    if (auto* Button = qobject_cast<QPushButton*>(Made[i])) {
      QObject::connect(Button, &QPushButton::clicked, [&Window, Name] { Press(Window, Name); });
    }
  }
  Fix.setFocus(Qt::OtherFocusReason);
  Window.show();
  return App.exec();
}
