// The running program's own file on Linux, as the kernel names it.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/program_file.h"

std::string ProgramFilePath() {
  std::error_code Error;
  const auto Path = std::filesystem::read_symlink("/proc/self/exe", Error);
  return Error ? std::string() : Path.string();
}
