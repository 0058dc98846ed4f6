// The file layer's promises as every system keeps them, whatever the repairs above check first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "tests/support/error_message.h"
#include "tests/support/working_folder.h"

namespace {

// Every repair refuses a save too short for its fields before it edits, so the section's own
// refusal is reached only where a repair forgets: here it is asked for directly.
TEST(TEditSection, RefusesAnEditReachingPastTheEndOfTheFileAndWritesNothing) {
  const TWorkingFolder Folder;
  const std::vector<char> Before(100, 'a');
  std::ofstream("slot0.sav", std::ios::binary).write(Before.data(), Before.size());
  TFileStream Stream("slot0.sav");
  EXPECT_EQ(ErrorMessageOf<EFileChangedError>([&] { const TEditSection Section(Stream, 101); }),
            "The file \"" + Folder.FullPath("slot0.sav") +
                "\" was changed by another program during the repair. Nothing was written to it");
  EXPECT_NO_THROW(TEditSection(Stream, 100));  // up to the end is within it
  EXPECT_EQ(std::filesystem::file_size("slot0.sav"), Before.size());
}

}  // namespace
