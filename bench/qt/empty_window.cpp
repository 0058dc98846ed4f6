// The benchmark's Qt floor: a Qt Widgets window of the repair window's size, frame and
// background with nothing in it. What the toolkit costs before any widget.
#include <QApplication>
#include <QWidget>

#include "bench/qt/floor_frame.h"

int main(int argc, char** argv) {
  StartLikeTheRepairWindow();
  QApplication App(argc, argv);
  QWidget Window;
  MakeLikeTheRepairWindow(Window);
  Window.show();
  return App.exec();
}
