// The benchmark's baseline: a bare Qt Widgets window with the same four widgets as the
// repair window and no logic, so that what korlfix costs beyond the toolkit shows. The list
// shows the items given on the command line: the slot names korlfix finds in the same folder,
// so both windows have the same to draw.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  QWidget Window(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint);
  Window.setWindowTitle("KORL Fix");
  Window.setFixedSize(174, 222);
  Window.move(960, 648);
  QFont Font = Window.font();
  Font.setPointSize(8);
  Window.setFont(Font);
  QListWidget List(&Window);
  List.setGeometry(8, 8, 161, 105);
  for (int i = 1; i < argc; ++i) List.addItem(QString::fromLocal8Bit(argv[i]));
  QPushButton Fix("Central Hall Fix", &Window), Swap("Central Hall Swap", &Window),
      DoubleH("Double H Fix", &Window);
  Fix.setGeometry(8, 128, 153, 25);
  Swap.setGeometry(8, 160, 153, 25);
  DoubleH.setGeometry(8, 192, 153, 25);
  Window.show();
  return App.exec();
}
