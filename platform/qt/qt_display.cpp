#include "platform/qt/qt_display.h"

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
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

// What QT_QPA_PLATFORM names: platforms tried in turn, separated by ';', each with its
// options after a ':'.
std::vector<std::string_view> PlatformsNamed(std::string_view List) {
  std::vector<std::string_view> Names;
  while (!List.empty()) {
    const auto End = List.find(';');
    std::string_view Entry = List.substr(0, End);
    Entry = Entry.substr(0, Entry.find(':'));
    if (!Entry.empty()) Names.push_back(Entry);
    if (End == std::string_view::npos) break;
    List.remove_prefix(End + 1);
  }
  return Names;
}

// As Qt's xcb platform connects: DISPLAY, with the X authority of the session.
bool XDisplayReachable() {
  xcb_connection_t* Connection = xcb_connect(nullptr, nullptr);
  const bool Reached = xcb_connection_has_error(Connection) == 0;
  xcb_disconnect(Connection);
  return Reached;
}

// As libwayland-client connects: WAYLAND_DISPLAY, a socket name in XDG_RUNTIME_DIR or an
// absolute path. Without WAYLAND_DISPLAY no Wayland session is running.
bool WaylandDisplayReachable() {
  const std::string_view Name = Variable("WAYLAND_DISPLAY");
  if (Name.empty()) return false;
  std::string Path(Name);
  if (Name.front() != '/') {
    const std::string_view RuntimeDir = Variable("XDG_RUNTIME_DIR");
    if (RuntimeDir.empty()) return false;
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
  std::vector<std::string_view> Platforms = PlatformsNamed(Variable("QT_QPA_PLATFORM"));
  if (Platforms.empty()) {
    // Qt's own choice: X, unless the session says it is a Wayland one.
    Platforms = {"xcb"};
    if (Variable("XDG_SESSION_TYPE") == "wayland") Platforms.insert(Platforms.begin(), "wayland");
  }
  bool WaylandWithoutPlugin = false;
  for (const std::string_view Platform : Platforms) {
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
