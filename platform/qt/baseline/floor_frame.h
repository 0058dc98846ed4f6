// The start and the frame the benchmark's Qt floors share with the repair window: the look
// for a desktop before Qt comes up, the title, window flags, background, size and place, so
// that the floors differ from korlfix only in what they hold.
#pragma once

#include <QWidget>

#include "platform/qt/qt_display.h"

// Before the QApplication: korlfix asks for the desktop itself, so that it can say in one
// line that there is none. Here there always is one.
inline void StartLikeTheRepairWindow() { (void)UnreachableDesktop("korlfix"); }

inline void MakeLikeTheRepairWindow(QWidget& Window) {
  Window.setWindowTitle("KORL Fix");
  Window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  Window.setBackgroundRole(QPalette::Window);
  Window.setAutoFillBackground(true);
  Window.setFixedSize(174, 222);
  Window.move(960, 648);
}
