// The start and the frame the benchmark's Qt floors share with the repair window: the look
// for a desktop before Qt comes up, the title, window flags, background, size and place, so
// that the floors differ from korlfix only in what they hold. Title, size and place are the
// repair window's own description.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QWidget>
#include <cstring>
#include <string_view>

#include "platform/qt/qt_display.h"
#include "platform/qt/qt_session_bus.h"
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

// korlfix's window icon, set as korlfix sets it: built in as the pixels of the sizes a title
// bar and a task list draw, given to every window once the first has drawn its first frame.
class TIconLikeTheRepairWindows : public QObject {
 public:
  explicit TIconLikeTheRepairWindows(QApplication& App) : QObject(&App) {
    App.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && Watched->isWidgetType() &&
        static_cast<QWidget*>(Watched)->isWindow()) {
      parent()->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this,
          [this]() noexcept {
            QIcon Icon;
            for (const int Size : {16, 24, 32, 48}) {
              const QByteArray Pixels =
                  QResource(QStringLiteral(":/korlfix/window/korlfix-%1.argb").arg(Size))
                      .uncompressedData();
              QImage Image(Size, Size, QImage::Format_ARGB32_Premultiplied);
              if (Pixels.size() != Image.sizeInBytes()) continue;
              std::memcpy(Image.bits(), Pixels.constData(),
                          static_cast<std::size_t>(Pixels.size()));
              Icon.addPixmap(QPixmap::fromImage(std::move(Image)));
            }
            QApplication::setWindowIcon(Icon);
            deleteLater();
          },
          Qt::QueuedConnection);
    }
    return false;
  }
};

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
