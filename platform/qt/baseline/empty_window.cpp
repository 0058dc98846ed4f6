// The benchmark's Qt floor: a Qt Widgets window of the repair window's size, frame and
// background with nothing in it. What the toolkit costs before any widget.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  QWidget Window;
  Window.setWindowTitle("KORL Fix");
  Window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  Window.setBackgroundRole(QPalette::Window);
  Window.setAutoFillBackground(true);
  Window.setFixedSize(174, 222);
  Window.move(960, 648);
  Window.show();
  return App.exec();
}
