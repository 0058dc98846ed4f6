// Whether the desktop the Qt window would open on can be reached, asked before Qt is
// brought up: Qt itself gives up on a missing display with an abort and advice that does
// not fit (reinstalling).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Nothing when a platform Qt is told to use can be reached (on Wayland, with the plugin Qt
// needs for it), or needs no display (offscreen, minimal); otherwise what to tell the user,
// without the program's name before it.
std::optional<std::string> UnreachableDesktop();

// Where Qt takes its plugins from, once the QApplication is up, for a program in Folder: the
// folder a qt6.conf or qt.conf beside the program names (the program brings its own Qt), else
// the one compiled into Qt (the system's Qt). Before the QApplication, Qt has read neither.
struct TQtPlugins {
  std::filesystem::path Folder;
  bool Bundled;  // named by the program's qt.conf
};
TQtPlugins QtPluginsFor(const std::filesystem::path& Folder);

// For a program that brings its own Qt (a qt.conf beside it names its plugins): leaves out the
// plugin folders the session names (QT_PLUGIN_PATH, QT_QPA_PLATFORM_PLUGIN_PATH, which some
// desktops set to the system's), so that its Qt loads its own plugins alone, never a plugin of
// another Qt's version into it. To be called before the desktop check and the QApplication.
void KeepToTheProgramsOwnPlugins();
