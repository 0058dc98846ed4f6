// The exclusive open seen from outside: other processes, other streams, other users.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "slots/save_repairs.h"
#include "slots/save_slot_file.h"
#include "tests/platform/posix/proc_locks.h"
#include "tests/support/child_process.h"
#include "tests/support/error_message.h"
#include "tests/support/held_open.h"
#include "tests/support/repair_cases.h"
#include "tests/support/repair_fixture.h"

namespace {

// Whether a process other than this one can take an exclusive lock on the file right now.
bool LockableFromAnotherProcess(const std::string& Path) {
  return InChildProcess([&] {
           const int Fd = ::open(Path.c_str(), O_RDONLY);
           return std::string(Fd >= 0 && ::flock(Fd, LOCK_EX | LOCK_NB) == 0 ? "yes" : "no");
         }) == "yes";
}

class ExclusiveOpenTest : public RepairTest, public testing::WithParamInterface<TRepair> {
 protected:
  // Runs the repair on the slot2.sav the test wrote, expecting the open error with this
  // description; the file must be left as it was and nothing shown.
  void ExpectOpenError(const std::string& Description) {
    const auto Before = Bytes("slot2.sav");
    Boxes->Answers = {IDYES};
    EXPECT_EQ(ErrorMessageOf<EFOpenError>([&] { GetParam().Run("slot2.sav"); }),
              "Cannot open file \"" + Folder.FullPath("slot2.sav") + "\". " + Description);
    EXPECT_EQ(Bytes("slot2.sav"), Before);
    EXPECT_EQ(Boxes->Boxes, std::vector<TRecordedBox>{});
  }
};

TEST_P(ExclusiveOpenTest, FailsWhileAnotherProcessHoldsTheFileWithoutALock) {
  Write("slot2.sav", SaveItChanges(GetParam()));
  THeldOpen Game(Folder.FullPath("slot2.sav"), THold::Plain);
  ExpectOpenError(InUse);
}

TEST_P(ExclusiveOpenTest, FailsWhileAnotherProcessLocksTheFile) {
  Write("slot2.sav", SaveItChanges(GetParam()));
  THeldOpen Game(Folder.FullPath("slot2.sav"), THold::Locked);
  ExpectOpenError(InUse);
}

TEST_P(ExclusiveOpenTest, FailsWhileAnotherStreamOfThisProcessHoldsIt) {
  Write("slot2.sav", SaveItChanges(GetParam()));
  TFileStream First("slot2.sav");
  ExpectOpenError(InUse);
}

// Marked read-only by its owner: refused even for root, who could write it all the same.
TEST_P(ExclusiveOpenTest, FailsOnAReadOnlyFile) {
  Write("slot2.sav", SaveItChanges(GetParam()));
  std::filesystem::permissions("slot2.sav", std::filesystem::perms::owner_read |
                                                std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
  ExpectOpenError("Permission denied");
}

// Read-only means no write bit at all: one for the group or for others is enough for root,
// who may use it, as Windows knows no such file as read-only.
TEST_P(ExclusiveOpenTest, RepairsAFileWithoutItsOwnersWriteBitThatOthersMayWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, whom the group's or others' bit lets write";
  for (const auto Writable :
       {std::filesystem::perms::group_write, std::filesystem::perms::others_write}) {
    const auto Before = Write("slot2.sav", SaveItChanges(GetParam()));
    std::filesystem::permissions("slot2.sav", std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::group_read |
                                                  std::filesystem::perms::others_read | Writable);
    Boxes->Boxes.clear();
    Boxes->Answers = {IDYES};
    EXPECT_NO_THROW(GetParam().Run("slot2.sav"));
    EXPECT_NE(Bytes("slot2.sav"), Before);
    ASSERT_FALSE(Boxes->Boxes.empty());
    EXPECT_EQ(Boxes->Boxes.back().Kind, TRecordedBox::Message);
  }
}

TEST_P(ExclusiveOpenTest, FailsOnAFileThisUserMayNotWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  Write("slot2.sav", SaveItChanges(GetParam()));  // root's, writable by root alone
  std::filesystem::permissions(Folder.Path(), std::filesystem::perms::all,
                               std::filesystem::perm_options::add);
  const std::string Result = InChildProcess([&]() -> std::string {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return "cannot drop privileges";
    try {
      GetParam().Run("slot2.sav");
    } catch (const EFOpenError& Error) {
      return Error.Message;
    }
    return "no error";
  });
  EXPECT_EQ(Result, "Cannot open file \"" + Folder.FullPath("slot2.sav") + "\". Permission denied");
  EXPECT_EQ(Bytes("slot2.sav"), SaveItChanges(GetParam()).Bytes());
}

TEST_P(ExclusiveOpenTest, RefusesWhatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo("slot3.sav", 0644), 0);  // would block a plain open for reading
  std::filesystem::create_symlink("/dev/null", "slot4.sav");
  for (const char* Name : {"slot3.sav", "slot4.sav"}) {
    try {
      GetParam().Run(Name);
      ADD_FAILURE() << "no error for " << Name;
    } catch (const ESaveFileError& Error) {
      EXPECT_EQ(Error.Message, "The file \"" + Folder.FullPath(Name) +
                                   "\" is too short to be a save game. Nothing was changed");
    }
  }
  EXPECT_EQ(Boxes->Boxes, std::vector<TRecordedBox>{});
}

TEST_P(ExclusiveOpenTest, TheFileStaysLockedWhileABoxIsShownAndIsFreedAfter) {
  Write("slot1.sav", SaveItChanges(GetParam()));
  const std::string Path = Folder.FullPath("slot1.sav");
  Boxes->Answers = {IDYES};
  int Shown = 0;
  Boxes->WhileShown = [&](const TRecordedBox& Box) {
    ++Shown;
    EXPECT_EQ(LocksOn(Path),
              (std::vector<std::string>{"FLOCK ADVISORY WRITE", "LEASE ACTIVE WRITE"}))
        << Box.Text;
    // Trying to open it would claim the file and end the repair: only once nothing is left to
    // write.
    if (Box.Kind == TRecordedBox::Question) return;
    EXPECT_THROW(TFileStream("slot1.sav"), EFOpenError);
    EXPECT_FALSE(LockableFromAnotherProcess(Path));
  };
  GetParam().Run("slot1.sav");
  EXPECT_GE(Shown, 1);
  EXPECT_EQ(LocksOn(Path), std::vector<std::string>{});
  EXPECT_NO_THROW(TFileStream("slot1.sav"));
  EXPECT_TRUE(LockableFromAnotherProcess(Path));
}

INSTANTIATE_TEST_SUITE_P(Repairs, ExclusiveOpenTest, testing::ValuesIn(Repairs), RepairCaseName);

}  // namespace
