#include "platform/qt/qt_display.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QSettings>
#include <QVersionNumber>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

std::string_view Variable(const char* Name) {
  const char* Value = ::getenv(Name);
  return Value ? Value : "";
}

bool IsSet(const char* Name) { return ::getenv(Name) != nullptr; }

// What a platform list names: platforms tried in turn, separated by ';', each with its options
// after a ':'. Qt takes the names in lower case.
std::vector<std::string> PlatformsNamed(std::string_view List) {
  std::vector<std::string> Names;
  while (!List.empty()) {
    const auto End = List.find(';');
    std::string Entry(List.substr(0, End));
    Entry = Entry.substr(0, Entry.find(':'));
    for (char& Letter : Entry) Letter = static_cast<char>(std::tolower(Letter));
    if (!Entry.empty()) Names.push_back(Entry);
    if (End == std::string_view::npos) break;
    List.remove_prefix(End + 1);
  }
  return Names;
}

// The platforms Qt tries, in its order: those QT_QPA_PLATFORM names; else, as QGuiApplication
// chooses, X where DISPLAY is set, Wayland before it where WAYLAND_DISPLAY is set or the
// session says it is a Wayland one, and Qt's own default (X) where neither took its place. A
// compositor started from a console names its socket, and the session is "tty".
std::vector<std::string> PlatformsQtTries() {
  if (const std::string_view Told = Variable("QT_QPA_PLATFORM"); !Told.empty()) {
    return PlatformsNamed(Told);
  }
  std::vector<std::string> Default = PlatformsNamed(QGuiApplication::platformName().toStdString());
  const std::string Base = Default.empty() ? std::string() : Default.front();
  std::vector<std::string> Platforms;
  if (IsSet("DISPLAY")) {
    Platforms.push_back("xcb");
    if (Base == "xcb") Default.clear();
  }
  if (IsSet("WAYLAND_DISPLAY") || Variable("XDG_SESSION_TYPE") == "wayland") {
    Platforms.insert(Platforms.begin(), Base.starts_with("wayland") ? Base : "wayland");
    if (Base.starts_with("wayland")) Default.clear();
  }
  Platforms.insert(Platforms.end(), Default.begin(), Default.end());
  return Platforms;
}

// As Qt's xcb platform connects: DISPLAY, with the X authority of the session.
bool XDisplayReachable() {
  xcb_connection_t* Connection = xcb_connect(nullptr, nullptr);
  const bool Reached = xcb_connection_has_error(Connection) == 0;
  xcb_disconnect(Connection);
  return Reached;
}

// Where libwayland-client connects: to the socket it was handed (WAYLAND_SOCKET), else to
// WAYLAND_DISPLAY, "wayland-0" when that is not set, a socket name in XDG_RUNTIME_DIR or an
// absolute path.
struct TWaylandSocket {
  std::optional<int> Handed;  // WAYLAND_SOCKET's descriptor, where it names one
  std::string Path;           // otherwise; empty without a runtime folder for a name
};

TWaylandSocket WaylandSocket() {
  if (const char* Handed = ::getenv("WAYLAND_SOCKET")) {
    char* End = nullptr;
    const long Socket = std::strtol(Handed, &End, 10);
    const bool Number = End != Handed && *End == '\0' && Socket >= 0 && Socket <= INT_MAX;
    return {Number ? std::optional(static_cast<int>(Socket)) : std::optional(-1), {}};
  }
  const char* Named = ::getenv("WAYLAND_DISPLAY");
  std::string Path = Named ? Named : "wayland-0";
  if (Path.empty() || Path.front() != '/') {
    const std::string_view RuntimeDir = Variable("XDG_RUNTIME_DIR");
    if (RuntimeDir.empty() || RuntimeDir.front() != '/') return {};
    Path = std::string(RuntimeDir) + "/" + Path;
  }
  return {std::nullopt, Path};
}

bool WaylandDisplayReachable() {
  const TWaylandSocket Where = WaylandSocket();
  if (Where.Handed) return *Where.Handed >= 0 && ::fcntl(*Where.Handed, F_GETFD) != -1;
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  if (Where.Path.empty() || Where.Path.size() >= sizeof Address.sun_path) return false;
  std::memcpy(Address.sun_path, Where.Path.c_str(), Where.Path.size() + 1);
  const int Socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Socket < 0) return false;
  const bool Reached =
      ::connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
  ::close(Socket);
  return Reached;
}

QString Local(std::string_view Text) {
  return QString::fromLocal8Bit(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The folder the program runs from, as Qt's application folder: the program file's own.
std::filesystem::path ProgramFolder() {
  std::error_code Unknown;
  return std::filesystem::read_symlink("/proc/self/exe", Unknown).parent_path();
}

// The folders Qt's plugin loader will look in once the QApplication is up, in its order: the
// platform plugin path it is told, QT_PLUGIN_PATH, Qt's plugin folder and the program's
// folder, each named once.
QStringList PluginPaths(const QString& Told, const QString& QtsOwn) {
  QStringList Paths;
  const auto Add = [&](QString Path, bool OnlyIfThere) {
    if (QFileInfo::exists(Path)) {
      Path = QDir(Path).canonicalPath();
    } else if (OnlyIfThere) {
      return;
    }
    if (!Paths.contains(Path)) Paths.append(Path);
  };
  if (!Told.isEmpty()) Add(Told, true);
  for (const QString& Path : Local(Variable("QT_PLUGIN_PATH")).split(u':', Qt::SkipEmptyParts)) {
    Add(Path, false);
  }
  Add(QtsOwn, true);
  Add(QString::fromStdString(ProgramFolder().string()), true);
  return Paths;
}

// The platform plugin for Key that Qt's loader takes from Folders: the first one found,
// unless it was built for a later Qt than this one and a later one fits.
std::optional<QString> PlatformPluginIn(const QStringList& Folders, const QString& Key) {
  const auto Version = [](const QJsonObject& About) {
    return About.value(QStringLiteral("version")).toInteger();
  };
  const QVersionNumber Running = QLibraryInfo::version();
  const qint64 ThisQt = QT_VERSION_CHECK(Running.majorVersion(), Running.minorVersion(), 0);
  std::optional<QString> Chosen;
  qint64 ChosenFor = 0;
  for (const QString& Folder : Folders) {
    const QDir Plugins(Folder);
    for (const QString& File : Plugins.entryList(QDir::Files)) {
      const QString Path = Plugins.absoluteFilePath(File);
      const QJsonObject About = QPluginLoader(Path).metaData();  // read from the file, not loaded
      if (About.value(QStringLiteral("IID")).toString() !=
          QStringLiteral("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3")) {
        continue;
      }
      const QJsonArray Keys = About.value(QStringLiteral("MetaData"))
                                  .toObject()
                                  .value(QStringLiteral("Keys"))
                                  .toArray();
      for (const auto& Named : Keys) {
        if (Named.toString().compare(Key, Qt::CaseInsensitive) != 0) continue;
        if (!Chosen || (ChosenFor > ThisQt && Version(About) <= ThisQt)) {
          Chosen = Path;
          ChosenFor = Version(About);
        }
      }
    }
  }
  return Chosen;
}

// Whether Qt will find a platform plugin for Platform ("wayland", "wayland-egl") and load it:
// without Debian's qt6-wayland, a Wayland desktop is reachable and Qt still gives up on it.
// Only the plugin Qt would take is loaded (and stays for Qt, which loads it again in a
// moment): first from the folder Qt is told, as Qt tries that one first, then from its paths.
bool PlatformPluginLoads(const std::string& Platform, const TQtPlugins& Plugins) {
  const QString Key = QString::fromStdString(Platform);
  const QString Told = Local(Variable("QT_QPA_PLATFORM_PLUGIN_PATH"));
  QStringList Folders;
  for (const QString& Path : PluginPaths(Told, QString::fromStdString(Plugins.Folder.string()))) {
    Folders.append(Path + QStringLiteral("/platforms"));
  }
  for (const auto& Chosen : {Told.isEmpty() ? std::nullopt : PlatformPluginIn({Told}, Key),
                             PlatformPluginIn(Folders, Key)}) {
    if (Chosen && QPluginLoader(*Chosen).load()) return true;
  }
  return false;
}

std::string Described(const char* Name) {
  const std::string_view Value = Variable(Name);
  if (!::getenv(Name)) return std::string(Name) + " is not set";
  return std::string(Name) + " is \"" + std::string(Value) + "\"";
}

// Why a platform named in QT_QPA_PLATFORM could not be had, as its variables say.
std::string WhyNot(const std::string& Platform) {
  if (Platform == "xcb") {
    if (!::getenv("DISPLAY")) return Described("DISPLAY");
    return "no X server answers at DISPLAY \"" + std::string(Variable("DISPLAY")) + "\"";
  }
  const TWaylandSocket Where = WaylandSocket();
  if (Where.Handed) return Described("WAYLAND_SOCKET") + ", and that is no open socket";
  if (Where.Path.empty()) {
    return "no Wayland compositor can be found where " + Described("XDG_RUNTIME_DIR");
  }
  return "no Wayland compositor answers at \"" + Where.Path + "\"";
}

// What the start tried, to follow the reason in brackets: the platforms QT_QPA_PLATFORM names
// and why those that failed did, where it names them; else the variables by which Qt chose.
std::string WhatWasTried(const std::vector<std::string>& Failed) {
  if (Variable("QT_QPA_PLATFORM").empty()) {
    return Described("DISPLAY") + ", " + Described("WAYLAND_DISPLAY");
  }
  std::string Tried = Described("QT_QPA_PLATFORM");
  for (std::size_t At = 0; At < Failed.size(); ++At) {
    Tried += (At == 0 ? ": " : ", and ") + WhyNot(Failed[At]);
  }
  return Tried;
}

// The plugins folder a qt6.conf or qt.conf in Folder names, as QLibraryInfo reads them once
// there is an application, not before; nothing where neither names one.
std::optional<std::filesystem::path> OwnPlugins(const std::filesystem::path& Folder) {
  const QDir Program(QString::fromStdString(Folder.string()));
  for (const QString& Name : {QStringLiteral("qt6.conf"), QStringLiteral("qt.conf")}) {
    const QString File = Program.filePath(Name);
    if (!QFileInfo::exists(File)) continue;
    QSettings Conf(File, QSettings::IniFormat);
    const QStringList Groups = Conf.childGroups();
    // Platform arguments alone leave Qt's paths as they are.
    if (Groups.contains(QStringLiteral("Platforms")) && !Groups.contains(QStringLiteral("Paths"))) {
      break;
    }
    Conf.beginGroup(QStringLiteral("Paths"));
    const QDir Prefix(Program.absoluteFilePath(
        Conf.value(QStringLiteral("Prefix"), QStringLiteral(".")).toString()));
    return QDir::cleanPath(
               Prefix.absoluteFilePath(
                   Conf.value(QStringLiteral("Plugins"), QStringLiteral("plugins")).toString()))
        .toStdString();
  }
  return std::nullopt;
}

}  // namespace

TQtPlugins QtPluginsFor(const std::filesystem::path& Folder) {
  if (auto Own = OwnPlugins(Folder)) return {std::move(*Own), true};
  return {QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString(), false};
}

void KeepToTheProgramsOwnPlugins() {
  if (!OwnPlugins(ProgramFolder())) return;
  // The program starts no other program that would miss them.
  ::unsetenv("QT_PLUGIN_PATH");
  ::unsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
}

std::optional<std::string> UnreachableDesktop() {
  std::optional<TQtPlugins> Plugins;  // asked for on Wayland only
  bool WaylandWithoutPlugin = false;
  std::vector<std::string> Unreached;  // the platforms whose display did not answer
  for (const std::string& Platform : PlatformsQtTries()) {
    if (Platform == "xcb") {
      if (XDisplayReachable()) return std::nullopt;
      Unreached.push_back(Platform);
    } else if (Platform.starts_with("wayland")) {
      if (WaylandDisplayReachable()) {
        if (!Plugins) Plugins = QtPluginsFor(ProgramFolder());
        if (PlatformPluginLoads(Platform, *Plugins)) return std::nullopt;
        WaylandWithoutPlugin = true;  // Qt goes on to the next platform, if there is one
      } else {
        Unreached.push_back(Platform);
      }
    } else {
      return std::nullopt;  // offscreen, minimal, a framebuffer: no desktop to reach
    }
  }
  if (WaylandWithoutPlugin && Plugins->Bundled) {
    // A program that brings its own Qt: no package of the system's would help.
    return "needs Qt's Wayland platform plugin for the Wayland desktop it found, and it cannot "
           "be loaded from " +
           (Plugins->Folder / "platforms").string() + " (" + WhatWasTried(Unreached) + ")";
  }
  if (WaylandWithoutPlugin) {
    return "needs Qt's Wayland platform plugin for the Wayland desktop it found, and it cannot "
           "be loaded: install qt6-wayland (" +
           WhatWasTried(Unreached) + ")";
  }
  return "needs a graphical desktop, and none could be reached (" + WhatWasTried(Unreached) + ")";
}
