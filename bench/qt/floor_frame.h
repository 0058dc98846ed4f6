// The frame the benchmark's Qt floors share with the repair window: its title, window flags,
// background, size and place, so that the floors differ from korlfix only in what they hold.
#pragma once

#include <QWidget>

inline void MakeLikeTheRepairWindow(QWidget& Window) {
  Window.setWindowTitle("KORL Fix");
  Window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  Window.setBackgroundRole(QPalette::Window);
  Window.setAutoFillBackground(true);
  Window.setFixedSize(174, 222);
  Window.move(960, 648);
}
