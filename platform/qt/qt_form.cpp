#include "platform/qt/qt_form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/form_layout.h"
#include "platform/qt/qt_layout.h"

namespace {

QString ToQt(std::string_view Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// Has Enter press a focused push button as well as Space, as a focused button in a dialog is.
// A filter on Qt's own buttons rather than a button of our own, whose table of Qt's functions
// the program would have to bind at every start.
class TEnterPresses : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress) return false;
    const auto& Key = static_cast<const QKeyEvent&>(*Event);
    const bool Enter = Key.key() == Qt::Key_Return || Key.key() == Qt::Key_Enter;
    if (!Enter || Key.isAutoRepeat() || (Key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    Event->accept();
    static_cast<QPushButton*>(Watched)->click();
    return true;
  }
};

// The keys a Windows list box moves its caret with (Space selects the caret's item).
bool MovesInTheList(const QKeyEvent& Event) {
  if (Event.modifiers() & (Qt::AltModifier | Qt::MetaModifier)) return false;
  switch (Event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
      return true;
    default:
      return false;
  }
}

// A list that keeps its one selected row as a Windows list box does: a click below the last
// row, a Control+click on the selected row and Control+Space leave the selection as it was.
// With nothing selected, the first key that moves in it selects the current row (the first,
// until the user has chosen one), as a Windows list box selects the item with its caret:
// Qt would move on from the current row first, or not at all in a list of one.
// While it holds no row it says why, in grey, wrapped to its width.
class TQtListWidget : public QListWidget {
 public:
  TQtListWidget(const QString& EmptyText, QWidget* Parent)
      : QListWidget(Parent), EmptyText(EmptyText) {}

 protected:
  void keyPressEvent(QKeyEvent* Event) override {
    if (selectedItems().isEmpty() && count() > 0 && MovesInTheList(*Event)) {
      setCurrentRow(std::max(currentRow(), 0), QItemSelectionModel::ClearAndSelect);
      Event->accept();
      return;
    }
    QListWidget::keyPressEvent(Event);
  }

  void paintEvent(QPaintEvent* Event) override {
    QListWidget::paintEvent(Event);
    if (count() > 0 || EmptyText.isEmpty()) return;
    QPainter Painter(viewport());
    Painter.setPen(palette().color(QPalette::PlaceholderText));
    Painter.drawText(viewport()->rect().adjusted(2, 1, -2, -1),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, EmptyText);
  }

  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& Index,
                                                       const QEvent* Event) const override {
    const auto Command = QListWidget::selectionCommand(Index, Event);
    if (!Index.isValid() ||
        (Command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
      return QItemSelectionModel::NoUpdate;
    return Command;
  }

 private:
  const QString EmptyText;
};

// Rows of the designed height, never lower than the text.
class TRowHeightDelegate : public QStyledItemDelegate {
 public:
  TRowHeightDelegate(int Height, QObject* Parent) : QStyledItemDelegate(Parent), Height(Height) {}

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize Size = QStyledItemDelegate::sizeHint(Option, Index);
    Size.setHeight(std::max(Height, Option.fontMetrics.height()));
    return Size;
  }

 private:
  const int Height;
};

// The form's top-level window. It is placed where it was designed to stand, and moved on to
// the screen once the window manager has framed it, if the frame makes it stick out.
class TQtFormWindow : public QWidget {
 public:
  explicit TQtFormWindow(QPoint Designed) : Designed(Designed) {}

  void Place() {
    if (CompositorPlaces()) return;
    QScreen* Screen = QGuiApplication::screenAt(Designed);
    if (!Screen) Screen = QGuiApplication::primaryScreen();
    const QRect Frame(Designed, frameGeometry().size());  // before the frame is known
    move(Screen ? PlaceOnScreen(Frame, Screen->availableGeometry()) : Designed);
  }

 protected:
  bool event(QEvent* Event) override {
    if (Event->type() == QEvent::WindowActivate && !Framed) {
      Framed = true;
      KeepOnScreen();
    }
    return QWidget::event(Event);
  }

  // The close box does nothing while a box of the program is waiting for an answer.
  void closeEvent(QCloseEvent* Event) override {
    if (QApplication::activeModalWidget()) {
      Event->ignore();
      return;
    }
    QWidget::closeEvent(Event);
  }

 private:
  // On Wayland a program cannot place its windows: the compositor does.
  static bool CompositorPlaces() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  }

  void KeepOnScreen() {
    if (CompositorPlaces() || !screen()) return;
    const QPoint Fitted = PlaceOnScreen(frameGeometry(), screen()->availableGeometry());
    if (Fitted != frameGeometry().topLeft()) move(Fitted);
  }

  const QPoint Designed;
  bool Framed = false;
};

// A screen reader says where the user is from the role of the top-level window: the dialog
// frame is read as a dialog, not as the filler a plain widget reads as. Only the role changes:
// the window stays a plain window, which Escape does not close as it would a QDialog.
QAccessibleInterface* AccessibleFormWindow(const QString&, QObject* Object) {
  if (auto* Window = dynamic_cast<TQtFormWindow*>(Object)) {
    return new QAccessibleWidget(Window, QAccessible::Dialog);
  }
  return nullptr;
}

// The desktop's stand-in for a Windows font name.
QFont FontOf(const TFontDescription& Description, int PixelsPerInch) {
  // The Windows dialog font: here, the desktop's own user-interface font, a sans-serif family
  // on every desktop. Naming a family instead would cost a font match of its own at start-up.
  QFont Font = QApplication::font();
  if (Description.Name != "MS Sans Serif") {
    Font.setFamily(ToQt(Description.Name));
    Font.setStyleHint(QFont::SansSerif);
  }
  Font.setPointSize(FontPointSize(Description, PixelsPerInch));
  return Font;
}

QPalette::ColorRole RoleOf(TColor Color) {
  switch (Color) {
    case clBtnFace:
      return QPalette::Window;  // the dialog face
    case clWindowText:
      return QPalette::WindowText;
  }
  return QPalette::Window;
}

QRect ScaledRect(const TControlDescription& Control, double Scale) {
  return {Scaled(Control.Left, Scale), Scaled(Control.Top, Scale), Scaled(Control.Width, Scale),
          Scaled(Control.Height, Scale)};
}

}  // namespace

void TQtListBoxPeer::Add(const std::string& Item) {
  List.addItem(QString::fromStdString(Item));
  if (List.count() == 1) {
    // What the empty list said is no longer so.
    List.setAccessibleDescription({});
    List.viewport()->update();
  }
}

std::string TQtListBoxPeer::Item(int Index) const {
  const QListWidgetItem* Row = List.item(Index);
  if (!Row) throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  return Row->text().toStdString();
}

int TQtListBoxPeer::Count() const { return List.count(); }

int TQtListBoxPeer::ItemIndex() const {
  const QList<QListWidgetItem*> Selected = List.selectedItems();
  return Selected.isEmpty() ? -1 : List.row(Selected.first());
}

void TQtListBoxPeer::SetItemIndex(int Index) {
  if (Index < 0 || Index >= List.count()) {
    List.clearSelection();
    return;
  }
  List.setCurrentRow(Index, QItemSelectionModel::ClearAndSelect);
}

TQtFormPeer::TQtFormPeer(const TFormDescription& Description, TClickSink Click)
    : Description(Description) {
  static const bool AccessibleRoleKnown = (QAccessible::installFactory(AccessibleFormWindow), true);
  (void)AccessibleRoleKnown;
  auto Window = std::make_unique<TQtFormWindow>(QPoint(Description.Left, Description.Top));
  Window->setObjectName(ToQt(Description.Name));
  Window->setWindowTitle(ToQt(Description.Caption));
  // A dialog frame: a caption and a close box, nothing to minimise, maximise or size.
  Window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  Window->setBackgroundRole(RoleOf(Description.Color));
  Window->setForegroundRole(RoleOf(Description.Font.Color));
  Window->setAutoFillBackground(true);

  Window->setFont(FontOf(Description.Font, Description.PixelsPerInch));

  // Made in tab order, so that the focus chain is the tab order from the start.
  std::vector<QWidget*> Made;
  auto* EnterPresses = new TEnterPresses(Window.get());
  for (const TControlDescription* Control : InTabOrder(Description.Controls)) {
    QWidget* Widget = nullptr;
    // One case per kind, without a default: a kind this window cannot make does not compile.
    switch (Control->Kind) {
      case ckButton: {
        auto* Button = new QPushButton(ToQt(Control->Caption), Window.get());
        Button->installEventFilter(EnterPresses);
        QObject::connect(Button, &QPushButton::clicked, Button,
                         [Click, Name = std::string(Control->Name)]() noexcept { Click(Name); });
        Widget = Button;
        break;
      }
      case ckListBox: {
        auto* List = new TQtListWidget(ToQt(Control->EmptyText), Window.get());
        List->setSelectionMode(QAbstractItemView::SingleSelection);
        List->setSortingEnabled(false);
        List->setUniformItemSizes(true);
        // The list's one column's: the view draws and sizes its rows with it alike, and the
        // list's own delegate stays, which it would otherwise disconnect at some cost.
        List->setItemDelegateForColumn(0, new TRowHeightDelegate(Control->ItemHeight, List));
        List->setAccessibleName(ToQt(Control->AccessibleName));
        List->setAccessibleDescription(ToQt(Control->EmptyText));  // until a row is added
        ListBoxes.push_back(std::make_unique<TQtListBoxPeer>(*List));
        Widget = List;
        break;
      }
    }
    if (!Widget) throw std::logic_error("No such kind of control: " + std::string(Control->Name));
    Widget->setObjectName(ToQt(Control->Name));
    Controls.push_back({Control, Widget});
    Made.push_back(Widget);
  }
  for (std::size_t i = 1; i < Made.size(); ++i) QWidget::setTabOrder(Made[i - 1], Made[i]);
  // Taken when the window first becomes active.
  if (!Made.empty()) Made.front()->setFocus(Qt::OtherFocusReason);

  Widget = std::move(Window);
  LayOut(1.0);
}

void TQtFormPeer::LayOut(double Scale) {
  Widget->setFixedSize(Scaled(Description.ClientWidth, Scale),
                       Scaled(Description.ClientHeight, Scale));
  for (const auto& [Control, Made] : Controls) Made->setGeometry(ScaledRect(*Control, Scale));
}

TQtFormPeer::~TQtFormPeer() = default;

TListBoxPeer& TQtFormPeer::ListBox(std::string_view Name) {
  for (const auto& Peer : ListBoxes) {
    if (Peer->List.objectName() == ToQt(Name)) return *Peer;
  }
  throw std::logic_error("The form has no list box " + std::string(Name));
}

void TQtFormPeer::Show() {
  auto& Window = static_cast<TQtFormWindow&>(*Widget);
  Window.Place();
  Window.show();
  // Measured once shown, with the font loaded for the screen the window is on. Where the
  // text is taller than designed the layout grows before the first paint; elsewhere nothing
  // changes.
  const double Scale = LayoutScale(QFontMetricsF(Window.font()).height(), Description.TextHeight);
  if (Scale != 1.0) {
    LayOut(Scale);
    Window.Place();
  }
}
