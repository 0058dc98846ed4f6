#include "platform/qt/qt_display.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <cctype>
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

// As libwayland-client connects: to the socket it was handed (WAYLAND_SOCKET), else to
// WAYLAND_DISPLAY, "wayland-0" when that is not set, a socket name in XDG_RUNTIME_DIR or an
// absolute path.
bool WaylandDisplayReachable() {
  if (const char* Handed = ::getenv("WAYLAND_SOCKET")) {
    char* End = nullptr;
    const long Socket = std::strtol(Handed, &End, 10);
    return End != Handed && *End == '\0' && Socket >= 0 &&
           ::fcntl(static_cast<int>(Socket), F_GETFD) != -1;
  }
  const char* Named = ::getenv("WAYLAND_DISPLAY");
  std::string Path = Named ? Named : "wayland-0";
  if (Path.empty() || Path.front() != '/') {
    const std::string_view RuntimeDir = Variable("XDG_RUNTIME_DIR");
    if (RuntimeDir.empty() || RuntimeDir.front() != '/') return false;
    Path = std::string(RuntimeDir) + "/" + Path;
  }
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  if (Path.size() >= sizeof Address.sun_path) return false;
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  const int Socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Socket < 0) return false;
  const bool Reached =
      ::connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
  ::close(Socket);
  return Reached;
}

// The folders Qt looks in for a platform plugin, in its order: the platform plugin path it is
// told, then the plugin paths (QT_PLUGIN_PATH, Qt's own, the program's folder), each with its
// "platforms" folder.
QStringList PlatformPluginFolders() {
  QStringList Folders;
  if (const std::string_view Told = Variable("QT_QPA_PLATFORM_PLUGIN_PATH"); !Told.empty()) {
    Folders.append(QString::fromLocal8Bit(Told.data(), static_cast<qsizetype>(Told.size())));
  }
  QStringList PluginPaths =
      QString::fromLocal8Bit(Variable("QT_PLUGIN_PATH").data()).split(u':', Qt::SkipEmptyParts);
  PluginPaths.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
  std::error_code Unknown;
  const std::filesystem::path Program = std::filesystem::read_symlink("/proc/self/exe", Unknown);
  if (!Unknown) PluginPaths.append(QString::fromStdString(Program.parent_path().string()));
  for (const QString& Path : PluginPaths) Folders.append(Path + QStringLiteral("/platforms"));
  return Folders;
}

// Whether Qt finds a platform plugin for Platform ("wayland", "wayland-egl") and can load it:
// without Debian's qt6-wayland, a Wayland desktop is reachable and Qt still gives up on it.
bool PlatformPluginLoads(std::string_view Platform) {
  const QString Key = QString::fromUtf8(Platform.data(), static_cast<qsizetype>(Platform.size()));
  for (const QString& Folder : PlatformPluginFolders()) {
    const QDir Plugins(Folder);
    for (const QString& File : Plugins.entryList(QDir::Files)) {
      QPluginLoader Plugin(Plugins.absoluteFilePath(File));
      const QJsonObject About = Plugin.metaData();
      if (About.value(QStringLiteral("IID")).toString() !=
          QStringLiteral("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3")) {
        continue;
      }
      const QJsonArray Keys = About.value(QStringLiteral("MetaData"))
                                  .toObject()
                                  .value(QStringLiteral("Keys"))
                                  .toArray();
      for (const auto& Named : Keys) {
        // Loaded, it stays for Qt, which loads it again in a moment.
        if (Named.toString().compare(Key, Qt::CaseInsensitive) == 0 && Plugin.load()) return true;
      }
    }
  }
  return false;
}

std::string Described(const char* Name) {
  const std::string_view Value = Variable(Name);
  if (!::getenv(Name)) return std::string(Name) + " is not set";
  return std::string(Name) + " is \"" + std::string(Value) + "\"";
}

}  // namespace

std::optional<std::string> UnreachableDesktop() {
  bool WaylandWithoutPlugin = false;
  for (const std::string& Platform : PlatformsQtTries()) {
    if (Platform == "xcb") {
      if (XDisplayReachable()) return std::nullopt;
    } else if (Platform.starts_with("wayland")) {
      if (WaylandDisplayReachable()) {
        if (PlatformPluginLoads(Platform)) return std::nullopt;
        WaylandWithoutPlugin = true;  // Qt goes on to the next platform, if there is one
      }
    } else {
      return std::nullopt;  // offscreen, minimal, a framebuffer: no desktop to reach
    }
  }
  if (WaylandWithoutPlugin) {
    return "needs Qt's Wayland platform plugin for the Wayland desktop it found, and it cannot "
           "be loaded: install qt6-wayland (" +
           Described("DISPLAY") + ", " + Described("WAYLAND_DISPLAY") + ")";
  }
  return "needs a graphical desktop, and none could be reached (" + Described("DISPLAY") + ", " +
         Described("WAYLAND_DISPLAY") + ")";
}
