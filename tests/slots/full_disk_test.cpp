// Every repair, through the build's own file layer, on file systems filled until from no page to
// 64 KiB stays free: btrfs, ext4, XFS and tmpfs, which tests/support/full_disks.py makes as root
// on loop devices and names in KORLFIX_FULL_DISKS. Each save ends either as the same repair
// leaves it on a disk with room, with the same boxes, or byte for byte as it was, with an error
// that says so; never half of each. On btrfs an overwrite takes new space, which is where a
// nearly full disk used to leave the room codes mixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "slots/save_repairs.h"
#include "tests/support/full_disk_system.h"
#include "tests/support/repair_cases.h"
#include "tests/support/repair_fixture.h"

namespace {

constexpr int PagesLeftFree[] = {0, 1, 2, 3, 4, 6, 8, 12, 16};  // of 4 KiB
constexpr int PagesEnoughForEveryRepair = 16;

struct TDisk {
  std::string Kind;
  std::string LinuxPath;  // as full_disks.py names it
};

std::vector<TDisk> DisksToFill() {
  std::vector<TDisk> Disks;
  const char* Named = std::getenv("KORLFIX_FULL_DISKS");
  std::istringstream Words(Named ? Named : "");
  for (std::string Word; Words >> Word;) {
    const auto Equals = Word.find('=');
    Disks.push_back({Word.substr(0, Equals), Word.substr(Equals + 1)});
  }
  return Disks;
}

// A save copied with cp on btrfs or XFS shares its extents with the copy (coreutils clones where
// it can), so that even XFS writes an overwrite of it to new space.
bool CanShareExtents(const TDisk& Disk) { return Disk.Kind == "btrfs" || Disk.Kind == "xfs"; }

// Where two saves of one length differ, for a failure to show.
std::string OffsetsWhereTheyDiffer(const std::vector<unsigned char>& A,
                                   const std::vector<unsigned char>& B) {
  std::ostringstream Offsets;
  for (std::size_t i = 0; i < std::min(A.size(), B.size()); ++i) {
    if (A[i] != B[i]) Offsets << ' ' << i;
  }
  if (A.size() != B.size()) Offsets << " and in length";
  return Offsets.str();
}

struct TOutcome {
  std::vector<unsigned char> Bytes;
  std::vector<TRecordedBox> Boxes;
  std::string Error;
};

class FullDiskTest : public RepairTest, public testing::WithParamInterface<TRepair> {
 protected:
  // Runs the repair on the save at Path, answering as Case does.
  TOutcome Run(const TRepairCase& Case, const std::filesystem::path& Path) {
    Boxes->Boxes.clear();
    Boxes->Answers = {Case.Answer};
    std::string Error;
    try {
      GetParam().Run(Path.string());
    } catch (const Exception& Raised) {
      Error = Raised.Message;
    }
    return {ReadWholeFile(Path), Boxes->Boxes, Error};
  }

  // Puts the save Before on the disk, sharing its extents with a copy or not, then fills the
  // disk up to Pages pages.
  void Fill(const TDisk& Disk, const TSaveImage& Before, int Pages, bool Shared) {
    const std::filesystem::path Source = Folder.Path() / "before.sav";
    Before.WriteTo(Source);
    ASSERT_TRUE(RunLinuxShellCommand(std::string("/usr/bin/python3 '") + KORLFIX_FULL_DISKS_SCRIPT +
                                     "' fill '" + Disk.LinuxPath + "' '" + LinuxPathOf(Source) +
                                     "' " + std::to_string(Pages) + (Shared ? " shared" : "")))
        << "full_disks.py could not fill " << Disk.LinuxPath;
  }
};

TEST_P(FullDiskTest, EndsRepairedOrAsItWasWithAMessageThatSaysWhich) {
  const std::vector<TDisk> Disks = DisksToFill();
  if (Disks.empty()) GTEST_SKIP() << "run by tests/support/full_disks.py, which makes the disks";
  // The repair's first run that changes its save: the swap from the Central Hall, the fix that
  // changes both its fields, Double H Fix in the Surveillance Room.
  const TRepairCase* Case = ChangingCaseOf(GetParam());
  ASSERT_NE(Case, nullptr);
  const TSaveImage& Before = Case->Before;
  const std::vector<unsigned char> Repaired = Case->After.Bytes();
  for (const TDisk& Disk : Disks) {
    const std::filesystem::path Save = ProgramPathOf(Disk.LinuxPath) / "slot0.sav";
    const std::string Unchanged = "Cannot write file \"" + Save.string() + "\". " + NoRoomText() +
                                  ". The save game was left unchanged";
    for (const bool Shared : {false, true}) {
      if (Shared && !CanShareExtents(Disk)) continue;
      const std::string Sharing = Shared ? ", sharing its extents with a copy" : "";
      std::ostringstream Refused;
      for (const int Pages : PagesLeftFree) {
        SCOPED_TRACE(Disk.Kind + " with " + std::to_string(Pages) + " pages free" + Sharing + ", " +
                     std::to_string(Before.RoomCodePrimary) + "/" +
                     std::to_string(Before.RoomCodeSecondary));
        Fill(Disk, Before, Pages, Shared);
        const TOutcome Full = Run(*Case, Save);
        if (Full.Bytes == Repaired) {
          EXPECT_EQ(Full.Error, "");
          ASSERT_FALSE(Full.Boxes.empty());
          EXPECT_EQ(Full.Boxes.back().Text, Case->Told());
          continue;
        }
        EXPECT_TRUE(Full.Bytes == Before.Bytes())
            << "neither repaired nor as it was: it differs from the save before at"
            << OffsetsWhereTheyDiffer(Full.Bytes, Before.Bytes()) << " and from the repaired at"
            << OffsetsWhereTheyDiffer(Full.Bytes, Repaired);
        EXPECT_EQ(Full.Error, Unchanged);
        for (const TRecordedBox& Box : Full.Boxes) EXPECT_NE(Box.Kind, TRecordedBox::Message);
        EXPECT_LT(Pages, PagesEnoughForEveryRepair) << "refused with room enough";
        Refused << ' ' << Pages;
      }
      if (!Refused.str().empty()) {
        std::cout << GetParam().Name << " on " << Disk.Kind << Sharing
                  << ": refused, as the disk had no room, at" << Refused.str() << " pages free\n";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Repairs, FullDiskTest, testing::ValuesIn(Repairs), RepairCaseName);

}  // namespace
