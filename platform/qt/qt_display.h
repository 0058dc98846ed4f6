// Whether the desktop the Qt window would open on can be reached, asked before Qt is
// brought up: Qt itself gives up on a missing display with an abort and advice that does
// not fit (reinstalling).
#pragma once

#include <optional>
#include <string>

// Nothing when a platform Qt is told to use can be reached (on Wayland, with the plugin Qt
// needs for it), or needs no display (offscreen, minimal); otherwise what to tell the user,
// without the program's name before it.
std::optional<std::string> UnreachableDesktop();
