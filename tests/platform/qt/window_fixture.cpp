#include "tests/platform/qt/window_fixture.h"

#include <stdlib.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "platform/application.h"
#include "window/Unit1.h"

namespace {

std::string Words(QString Text) { return Text.remove(QLatin1Char('&')).toStdString(); }

QWidget* FindWindow() {
  for (QWidget* Top : QApplication::topLevelWidgets()) {
    if (Top->objectName() == QLatin1String("Form1")) return Top;
  }
  return nullptr;
}

std::string WhereItStands(const QWidget& Box) {
  const QPoint Middle = Box.frameGeometry().center();
  // Within a few pixels: a window manager's frame may shift a box by half its thickness.
  const auto Over = [&](const QRect& Area) {
    const QPoint Off = Middle - Area.center();
    return std::abs(Off.x()) <= 12 && std::abs(Off.y()) <= 12;
  };
  if (Box.screen() && Over(Box.screen()->availableGeometry())) return "screen";
  if (QWidget* Window = FindWindow(); Window && Over(Window->frameGeometry())) return "window";
  return "elsewhere";
}

// The icon Qt's own box shows, of the application's style at the box's size.
QPixmap QtsOwnIcon(QMessageBox::Icon Icon) {
  if (Icon == QMessageBox::NoIcon) return {};
  QStyle* Style = QApplication::style();
  const int Size = Style->pixelMetric(QStyle::PM_MessageBoxIconSize);
  const QStyle::StandardPixmap Which = Icon == QMessageBox::Critical
                                           ? QStyle::SP_MessageBoxCritical
                                           : QStyle::SP_MessageBoxInformation;
  return Style->standardIcon(Which).pixmap(QSize(Size, Size), qApp->devicePixelRatio());
}

TSeenBox Look(const QMessageBox& Box) {
  TSeenBox Seen;
  Seen.Caption = Box.windowTitle().toStdString();
  Seen.Text = Box.text().toStdString();
  Seen.Icon = Box.icon();
  for (const QAbstractButton* Button : Box.buttons()) {
    Seen.Buttons.push_back(Words(Button->text()));
    Seen.ButtonIcons = Seen.ButtonIcons || !Button->icon().isNull();
  }
  if (Box.defaultButton()) Seen.DefaultButton = Words(Box.defaultButton()->text());
  Seen.ApplicationModal = Box.windowModality() == Qt::ApplicationModal;
  Seen.OwnedByWindow = Box.parentWidget() && Box.parentWidget() == FindWindow();
  Seen.CloseBox = Box.windowFlags().testFlag(Qt::WindowCloseButtonHint);
  Seen.StandsOver = WhereItStands(Box);
  Seen.IconAsQtDrawsIt = Box.iconPixmap().toImage() == QtsOwnIcon(Box.icon()).toImage();
  QFont TitleFont = QApplication::font("QMdiSubWindowTitleBar");
  TitleFont.setBold(true);
  const QFontMetrics Title(TitleFont);
  Seen.WholeCaption =
      Box.width() >= Title.horizontalAdvance(Box.windowTitle()) + 4 * Title.height();
  return Seen;
}

QAbstractButton* ButtonWithWords(QMessageBox& Box, const std::string& Text) {
  for (QAbstractButton* Button : Box.buttons()) {
    if (Words(Button->text()) == Text) return Button;
  }
  return nullptr;
}

}  // namespace

void PrintTo(const TSeenBox& Box, std::ostream* Out) {
  *Out << "{\"" << Box.Caption << "\": \"" << Box.Text << "\", icon " << Box.Icon << ", buttons";
  for (const auto& Button : Box.Buttons) *Out << " " << Button;
  *Out << ", default " << Box.DefaultButton << (Box.ApplicationModal ? ", app-modal" : "")
       << (Box.OwnedByWindow ? ", owned by the window" : "") << (Box.CloseBox ? ", close box" : "")
       << ", over the " << Box.StandsOver << (Box.WholeCaption ? ", whole caption" : "")
       << (Box.ButtonIcons ? ", icons on its buttons" : "")
       << (Box.IconAsQtDrawsIt ? ", its icon as Qt draws it" : "") << "}";
}

TAnswer PressButton(std::string Text) {
  return [Text](QMessageBox& Box) {
    QAbstractButton* Button = ButtonWithWords(Box, Text);
    if (!Button) {
      ADD_FAILURE() << "The box has no button " << Text;
      Box.done(0);
      return;
    }
    QTest::mouseClick(Button, Qt::LeftButton);
  };
}

TAnswer PressKey(Qt::Key Key) {
  return [Key](QMessageBox& Box) { QTest::keyClick(&Box, Key); };
}

class TBoxAnswerer::TImpl {
 public:
  TImpl(TBoxAnswerer& Owner, std::vector<TAnswer> Answers)
      : Owner(Owner), Answers(std::move(Answers)) {
    Poll.setInterval(5);
    QObject::connect(&Poll, &QTimer::timeout, [this] { Look(); });
    Poll.start();
  }

  void Look() {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!Box || !Box->isVisible() || Box == Answered) return;
    Answered = Box;
    Owner.Seen.push_back(::Look(*Box));
    if (Next < Answers.size()) {
      Answers[Next++](*Box);
    } else {
      QTest::mouseClick(Box->buttons().last(), Qt::LeftButton);  // an unexpected box
    }
  }

  TBoxAnswerer& Owner;
  std::vector<TAnswer> Answers;
  std::size_t Next = 0;
  QPointer<QMessageBox> Answered;
  QTimer Poll;
};

TBoxAnswerer::TBoxAnswerer(std::vector<TAnswer> Answers)
    : Impl(std::make_unique<TImpl>(*this, std::move(Answers))) {}

TBoxAnswerer::~TBoxAnswerer() = default;

TAnswer ExpectUndismissableThenPress(std::string Text) {
  return [Text](QMessageBox& Box) {
    QTest::keyClick(&Box, Qt::Key_Escape);
    EXPECT_TRUE(Box.isVisible()) << "Escape dismissed the box";
    EXPECT_FALSE(Box.close()) << "The close command dismissed the box";
    EXPECT_TRUE(Box.isVisible()) << "The close command dismissed the box";
    PressButton(Text)(Box);
  };
}

WindowTest::WindowTest() {
  // Qt's runtime folder in the test's own folder, which goes with it, rather than in TMPDIR.
  const auto Runtime = Folder.Path() / "runtime";
  std::filesystem::create_directory(Runtime);
  std::filesystem::permissions(Runtime, std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
  UseScreen(1920, 1080);
}

WindowTest::~WindowTest() { Application.UseWidgetSet(nullptr); }

void WindowTest::UseScreen(int Width, int Height, int LogicalDpi, int BaseDpi) {
  const auto Config = Folder.Path() / "screens.json";
  std::ofstream(Config) << "{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": "
                        << Width << ", \"height\": " << Height << ", \"logicalDpi\": " << LogicalDpi
                        << ", \"logicalBaseDpi\": " << BaseDpi << ", \"dpr\": 1.0}]}";
  ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + Config.string()).c_str(), 1);
}

void WindowTest::CreateWindow() {
  Application.UseWidgetSet(nullptr);  // one toolkit at a time
  Application.Initialize();
  Application.CreateForm(Form1);
}

void WindowTest::WhileRunning(const std::function<void()>& Steps) {
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Window()));
    Steps();
    Window().close();
  });
  Application.Run();
}

QWidget& WindowTest::Window() {
  QWidget* Found = FindWindow();
  if (!Found) throw std::logic_error("Form1 has no window");
  return *Found;
}

QPushButton& WindowTest::Button(std::string_view Name) {
  auto* Found = Window().findChild<QPushButton*>(QString::fromUtf8(Name.data(), Name.size()));
  if (!Found) throw std::logic_error("No button " + std::string(Name));
  return *Found;
}

QListWidget& WindowTest::List() {
  auto* Found = Window().findChild<QListWidget*>(QStringLiteral("ListBox1"));
  if (!Found) throw std::logic_error("No list ListBox1");
  return *Found;
}

std::vector<std::string> WindowTest::ListedNames() {
  std::vector<std::string> Names;
  for (int Row = 0; Row < List().count(); ++Row)
    Names.push_back(List().item(Row)->text().toStdString());
  return Names;
}

void WindowTest::ClickRow(int Row) {
  QListWidget& Rows = List();
  QTest::mouseClick(Rows.viewport(), Qt::LeftButton, {},
                    Rows.visualItemRect(Rows.item(Row)).center());
}

QWidget& WindowTest::Control(const TControlDescription& Described) {
  if (Described.Kind == ckButton) return Button(Described.Name);
  return List();
}

void WindowTest::Click(std::string_view ButtonName) {
  QTest::mouseClick(&Button(ButtonName), Qt::LeftButton);
}
