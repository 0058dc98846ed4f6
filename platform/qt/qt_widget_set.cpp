#include "platform/qt/qt_widget_set.h"

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/program_file.h"
#include "platform/qt/qt_boxes.h"
#include "platform/qt/qt_display.h"
#include "platform/qt/qt_form.h"
#include "platform/qt/qt_session_bus.h"
#include "platform/qt/qt_window_icon.h"

namespace {

// Qt's own words for the box buttons (Yes, No, OK) in the desktop's language, as the system
// boxes on Windows have them. The program's own texts are not translated.
void UseQtsTranslations(QApplication& App) {
  const QLocale::Language Language = QLocale().language();
  if (Language == QLocale::C || Language == QLocale::English) return;  // Qt's own words already
  auto* Translator = new QTranslator(&App);
  if (Translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(Translator);
  } else {
    delete Translator;  // English, or a language Qt has no words for
  }
}

// Qt ends the process with exit() from inside its event loop when the desktop goes away ("The
// X11 connection broke": a logout, the X server or XWayland ending), a box or the question
// perhaps still waiting below. The application object would then be destroyed on the way out
// and delete the forms and the QApplication that are still in use there, and crash. While a
// QApplication is up, end there instead with the status Qt gave, as a window whose
// QApplication lives on main's stack does. A save that a repair holds open, its question
// unanswered, is closed by the system unwritten.
void EndWhereQtEnds(int Status, void*) {
  if (!QCoreApplication::instance()) return;  // the program's own end: it has gone already
  std::fflush(nullptr);
  ::_exit(Status);
}

// Qt's Wayland plugin ends the process itself when the compositor goes away under the window
// (a logout): it warns that "The Wayland connection broke" (or "experienced a fatal error") and
// calls _exit, with status 1 in Qt 6.4 and 255 in Qt 6.8. That warning is the one moment the
// program gets: it ends there with status 1, as when the X connection breaks, whatever Qt's
// version; as Qt would, with nothing of its own run on the way out.
QtMessageHandler QtsHandler = nullptr;
void EndWithStatusOneWhereWaylandEnds(QtMsgType Type, const QMessageLogContext& Context,
                                      const QString& Message) {
  QtsHandler(Type, Context, Message);
  if (Type == QtWarningMsg && Message.startsWith(u"The Wayland connection ")) {
    std::fflush(nullptr);
    ::_exit(1);
  }
}

}  // namespace

TQtWidgetSet::TQtWidgetSet() : ProgramFile(ProgramFilePath()), Argv{ProgramFile.data(), nullptr} {
  KeepToTheProgramsOwnPlugins();
  // Qt would abort without a display, with advice to reinstall: say what is wrong instead.
  if (const auto Problem = UnreachableDesktop()) throw Exception(*Problem);
  UseOnlyASessionBusThatRuns();
  // Ties the window to the desktop entry: Wayland's app id, the entry's icon in docks.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.korlfix.korlfix"));
  App = std::make_unique<QApplication>(Argc, Argv);
  // Registered once, after the application object was made: it runs before that object's
  // destructor would.
  [[maybe_unused]] static const int Registered = ::on_exit(EndWhereQtEnds, nullptr);
  if (!QtsHandler) QtsHandler = qInstallMessageHandler(EndWithStatusOneWhereWaylandEnds);
  UseQtsTranslations(*App);
  GiveTheProgramsIconAfterTheFirstFrame(*App);
}

TQtWidgetSet::~TQtWidgetSet() = default;

// Qt's window raises nothing of the program's own while it handles an event, and its click
// sink never throws: no error is left for it to hand on.
std::unique_ptr<TFormPeer> TQtWidgetSet::CreateForm(const TFormDescription& Description,
                                                    TClickSink Click, TErrorSink) {
  auto Form = std::make_unique<TQtFormPeer>(Description, std::move(Click));
  if (!MainWindow) MainWindow = &Form->Window();
  return Form;
}

void TQtWidgetSet::Run(TFormPeer& MainForm) {
  static_cast<TQtFormPeer&>(MainForm).Show();
  QApplication::exec();  // ends when the last window, the main form, is closed
}

// Not owned by the form: it stands in the middle of the screen.
void TQtWidgetSet::ShowMessage(const TBoxText& Box) { ShowModalBox(nullptr, Box, MB_OK); }

int TQtWidgetSet::MessageBox(const TBoxText& Box, int Flags) {
  return ShowModalBox(MainWindow, Box, Flags);
}

void TQtWidgetSet::ShowError(const TBoxText& Box) {
  ShowModalBox(MainWindow, Box, MB_OK | MB_ICONSTOP);
}

std::unique_ptr<TWidgetSet> CreateDefaultWidgetSet() { return std::make_unique<TQtWidgetSet>(); }
