// The benchmark's baseline: a bare Qt Widgets window with the same four widgets as the
// repair window and no logic, so that what korlfix costs beyond the toolkit shows. It is made
// as korlfix makes its window: the same window flags, background, font, geometry and list
// settings. The list shows the items given on the command line: the slot names korlfix finds
// in the same folder, so both windows have the same to draw.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "platform/qt/baseline/floor_frame.h"

int main(int argc, char** argv) {
  StartLikeTheRepairWindow();
  QApplication App(argc, argv);
  QWidget Window;
  MakeLikeTheRepairWindow(Window);
  Window.setForegroundRole(QPalette::WindowText);
  QFont Font = QApplication::font();
  Font.setPointSize(8);
  Window.setFont(Font);
  QPushButton Fix("Central Hall Fix", &Window);
  QListWidget List(&Window);
  List.setSelectionMode(QAbstractItemView::SingleSelection);
  List.setUniformItemSizes(true);
  for (int i = 1; i < argc; ++i) List.addItem(QString::fromLocal8Bit(argv[i]));
  QPushButton DoubleH("Double H Fix", &Window), Swap("Central Hall Swap", &Window);
  List.setGeometry(8, 8, 161, 105);
  Fix.setGeometry(8, 128, 153, 25);
  Swap.setGeometry(8, 160, 153, 25);
  DoubleH.setGeometry(8, 192, 153, 25);
  Fix.setFocus(Qt::OtherFocusReason);
  Window.show();
  return App.exec();
}
