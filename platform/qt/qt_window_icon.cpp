#include "platform/qt/qt_window_icon.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QWidget>
#include <cstring>

namespace {

// The sizes a title bar and a task list draw. X takes every size a window icon has, decoded
// and sent together: the large ones would make that several times the work, and docks take
// theirs from the desktop entry's icon theme anyway. Built in as the pixels themselves: a PNG
// read without its format named loads every image-format plugin Qt has (GIF, ICO, JPEG...) to
// ask each whether it reads PNG, and the dynamic loader's work for them, with the decoding,
// was most of what korlfix's start cost beyond a bare Qt window's.
QIcon ProgramIcon() {
  QIcon Icon;
  for (const int Size : {16, 24, 32, 48}) {
    const QByteArray Pixels =
        QResource(QStringLiteral(":/korlfix/window/korlfix-%1.argb").arg(Size)).uncompressedData();
    QImage Image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    if (Pixels.size() != Image.sizeInBytes()) continue;  // not as built: no such size then
    std::memcpy(Image.bits(), Pixels.constData(), static_cast<std::size_t>(Pixels.size()));
    Icon.addPixmap(QPixmap::fromImage(std::move(Image)));
  }
  return Icon;
}

// Gives every window the program's icon once the first window has drawn its first frame.
// Loading the image plugins, decoding the icon and sending it to X took about 5 % of the time
// to the first frame, as the benchmark showed; a title bar takes it a moment later as well.
class TIconAfterFirstFrame : public QObject {
 public:
  explicit TIconAfterFirstFrame(QApplication& App) : QObject(&App) { App.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && Watched->isWidgetType() &&
        static_cast<QWidget*>(Watched)->isWindow()) {
      parent()->removeEventFilter(this);
      // Queued: it runs once this frame has been painted and sent.
      QMetaObject::invokeMethod(
          this,
          [this]() noexcept {
            QApplication::setWindowIcon(ProgramIcon());
            deleteLater();
          },
          Qt::QueuedConnection);
    }
    return false;
  }
};

}  // namespace

void GiveTheProgramsIconAfterTheFirstFrame(QApplication& App) {
  new TIconAfterFirstFrame(App);  // owned by the application
}
