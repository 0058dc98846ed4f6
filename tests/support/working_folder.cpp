#include "tests/support/working_folder.h"

#include <random>
#include <stdexcept>

TWorkingFolder::TWorkingFolder() : Previous(std::filesystem::current_path()) {
  std::random_device Random;
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    const auto Candidate =
        std::filesystem::temp_directory_path() / ("korlfix-test-" + std::to_string(Random()));
    if (std::filesystem::create_directory(Candidate)) {
      // Canonical, so that paths compare equal to the ones the program builds from getcwd.
      Folder = std::filesystem::canonical(Candidate);
      std::filesystem::current_path(Folder);
      return;
    }
  }
  throw std::runtime_error("Cannot make a temporary folder");
}

TWorkingFolder::~TWorkingFolder() {
  std::error_code Ignored;
  std::filesystem::current_path(Previous, Ignored);
  std::filesystem::permissions(Folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, Ignored);
  std::filesystem::remove_all(Folder, Ignored);
}
