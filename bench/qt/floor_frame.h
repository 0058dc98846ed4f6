// The start and the frame the benchmark's Qt floors share with the repair window: the look
// for a desktop before Qt comes up, the title, window flags, background, size and place, so
// that the floors differ from korlfix only in what they hold. Title, size and place are the
// repair window's own description.
#pragma once

#include <QApplication>
#include <QWidget>
#include <string_view>

#include "platform/qt/qt_display.h"
#include "platform/qt/qt_session_bus.h"
#include "platform/qt/qt_window_icon.h"
#include "window/Unit1_form.h"

inline QString FloorText(std::string_view Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// Before the QApplication: korlfix keeps a Qt of its own to its own plugins, asks for the
// desktop itself, so that it can say in one line that there is none (here there always is
// one), and keeps libdbus from starting a session bus or waiting on one that does not answer.
inline void StartLikeTheRepairWindow() {
  KeepToTheProgramsOwnPlugins();
  (void)UnreachableDesktop();
  UseOnlyASessionBusThatRuns();
}

inline void MakeLikeTheRepairWindow(QWidget& Window) {
  const TFormDescription& Form = Form1Description;
  Window.setWindowTitle(FloorText(Form.Caption));
  Window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  Window.setBackgroundRole(QPalette::Window);
  Window.setAutoFillBackground(true);
  Window.setFixedSize(Form.ClientWidth, Form.ClientHeight);
  Window.move(Form.Left, Form.Top);
}
