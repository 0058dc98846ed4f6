#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "slots/save_slot_file.h"
#include "tests/support/working_folder.h"

namespace {

using Names = std::vector<std::string>;

void Touch(const std::filesystem::path& Path) { std::ofstream(Path) << "x"; }

TEST(FindSaveSlots, NoneInAnEmptyFolder) {
  TWorkingFolder Folder;
  EXPECT_EQ(FindSaveSlots(), Names{});
}

TEST(FindSaveSlots, SlotOrderNotCreationOrder) {
  TWorkingFolder Folder;
  Touch("slot3.sav");
  Touch("slot1.sav");
  EXPECT_EQ(FindSaveSlots(), (Names{"slot1.sav", "slot3.sav"}));
}

TEST(FindSaveSlots, OnlyFilesInTheWorkingFolderWithTheExactName) {
  TWorkingFolder Folder;
  std::filesystem::create_directory("slot0.sav");  // a directory is no slot
  std::filesystem::create_directory("elsewhere");
  Touch("elsewhere/slot1.sav");  // another folder, as the program's own folder would be
  Touch("slot2.sav.bak");
  Touch("slot4.sav");
  EXPECT_EQ(FindSaveSlots(), Names{"slot4.sav"});
}

#ifndef _WIN32
TEST(FindSaveSlots, NamesAreCaseSensitiveAndLinksMustLead) {
  TWorkingFolder Folder;
  Touch("Slot0.sav");
  std::filesystem::create_symlink("gone.sav", "slot1.sav");  // dangling
  Touch("target.sav");
  std::filesystem::create_symlink("target.sav", "slot2.sav");
  EXPECT_EQ(FindSaveSlots(), Names{"slot2.sav"});
}
#endif

TEST(FindSaveSlots, EachCallLooksAfresh) {
  TWorkingFolder Folder;
  Touch("slot0.sav");
  EXPECT_EQ(FindSaveSlots(), Names{"slot0.sav"});
  std::filesystem::remove("slot0.sav");
  Touch("slot1.sav");
  EXPECT_EQ(FindSaveSlots(), Names{"slot1.sav"});
}

}  // namespace
