#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tests/support/full_disk_system.h"

std::string NoRoomText() { return std::strerror(ENOSPC); }

std::filesystem::path ProgramPathOf(const std::string& LinuxPath) {
  return std::filesystem::canonical(LinuxPath);  // as the file layer names it in messages
}

std::string LinuxPathOf(const std::filesystem::path& Path) { return Path.string(); }

bool RunLinuxShellCommand(const std::string& Command) { return std::system(Command.c_str()) == 0; }
