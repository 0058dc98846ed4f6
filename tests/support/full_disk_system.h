// What the tests of the repairs on full disks (tests/slots/full_disk_test.cpp) need of the
// system they run on; tests/platform/posix/full_disk_system.cpp and
// tests/platform/win32/full_disk_system.cpp realise it. The disks are Linux's: under Wine, the
// Windows build reaches them through Wine's own drive letters.
#pragma once

#include <filesystem>
#include <string>

// What a write refused for want of room says, in the system's words.
std::string NoRoomText();

// The path the program under test opens for a file as Linux names it, and back.
std::filesystem::path ProgramPathOf(const std::string& LinuxPath);
std::string LinuxPathOf(const std::filesystem::path& Path);

// Runs a Linux shell command to its end; false where it could not be run or failed.
bool RunLinuxShellCommand(const std::string& Command);
