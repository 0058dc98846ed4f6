// The benchmark's baseline: a bare Qt Widgets window with the same four widgets as the
// repair window and no logic, so that what korlfix costs beyond the toolkit shows. It is made
// as korlfix makes its window: the same window flags, background, font, geometry and list
// settings. The list shows the items given on the command line: the slot names korlfix finds
// in the same folder, so both windows have the same to draw.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "bench/qt/floor_controls.h"
#include "bench/qt/floor_frame.h"

int main(int argc, char** argv) {
  StartLikeTheRepairWindow();
  QApplication App(argc, argv);
  GiveTheProgramsIconAfterTheFirstFrame(App);  // as korlfix gives it
  QWidget Window;
  QWidget& Fix = MakeTheBareRepairWindow(Window, argc, argv);
  Fix.setFocus(Qt::OtherFocusReason);
  Window.show();
  return App.exec();
}
