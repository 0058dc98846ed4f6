// What happens from outside at the worst moments of a repair: between its reads and its
// writes, and between two of its writes. The writes and the flush are one: whatever arrives
// during them waits until the save is whole on the disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/exceptions.h"
#include "slots/save_repairs.h"
#include "tests/platform/posix/proc_locks.h"
#include "tests/platform/posix/syscall_faults.h"
#include "tests/support/child_process.h"
#include "tests/support/repair_fixture.h"

namespace {

// The calls of a swap answered Yes: two reads, two writes, the flush.
constexpr std::size_t FirstRoomCodeWritten = 2;
constexpr std::size_t Flushed = 4;

class EditSectionTest : public RepairTest {
 protected:
  ~EditSectionTest() override { SyscallFaults::Reset(); }
  std::string Path() const { return Folder.FullPath("slot0.sav"); }

  // Runs Repair, which must refuse to write because another program changed the file.
  void ExpectRefusedAsChanged(void (*Repair)(const std::string&)) {
    EXPECT_EQ(RefusalOf(Repair), ChangedMessage());
  }

  // The same as another user, to whom root's save is writable and no lease is granted.
  void ExpectRefusedAsChangedWithoutALease(void (*Repair)(const std::string&)) {
    std::filesystem::permissions(
        "slot0.sav", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                         std::filesystem::perms::group_read | std::filesystem::perms::group_write |
                         std::filesystem::perms::others_read |
                         std::filesystem::perms::others_write);
    std::filesystem::permissions(Folder.Path(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(AsAnotherUser([&] { return RefusalOf(Repair); }), ChangedMessage());
  }

  std::string ChangedMessage() const {
    return "The file \"" + Path() +
           "\" was changed by another program during the repair. Nothing was written to it";
  }

  // The message of the change Repair refused for; what happened instead where it did not.
  std::string RefusalOf(void (*Repair)(const std::string&)) {
    try {
      Repair("slot0.sav");
      return "no error";
    } catch (const EFileChangedError& Error) {
      return Error.Message;
    }
  }
};

TEST_F(EditSectionTest, CentralHallFixRefusesAFileEmptiedBetweenItsReadsAndItsWrites) {
  Write("slot0.sav", CentralHallSave());
  SyscallFaults::Reset();
  SyscallFaults::After(
      1, [&] { InChildProcess([&] { return std::to_string(::truncate(Path().c_str(), 0)); }); });
  ExpectRefusedAsChanged(CentralHallFix);
  EXPECT_EQ(std::filesystem::file_size("slot0.sav"), 0u);  // never grown
  EXPECT_EQ(Boxes->Boxes, std::vector<TRecordedBox>{});
}

// Waits until the kernel lists our lease on the file as being broken: the other program is
// then inside its open, waiting for us.
bool WaitForLeaseBreak(const std::string& Path) {
  for (int i = 0; i < 500; ++i) {
    for (const auto& Lock : LocksOn(Path)) {
      if (Lock.starts_with("LEASE BREAKING")) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(EditSectionTest, AProgramOpeningTheFileBetweenTwoWritesFindsTheSwapWhole) {
  Write("slot0.sav", CentralHallSave());
  Boxes->Answers = {IDYES};
  std::optional<TChildProcess> Game;
  SyscallFaults::Reset();
  SyscallFaults::After(FirstRoomCodeWritten, [&] {
    Game.emplace([&] {
      std::int32_t Codes[2] = {0, 0};
      const int Fd = ::open(Path().c_str(), O_RDONLY);
      (void)!::pread(Fd, &Codes[0], 4, 612);
      (void)!::pread(Fd, &Codes[1], 4, 11084);
      return std::to_string(Codes[0]) + " " + std::to_string(Codes[1]);
    });
    EXPECT_TRUE(WaitForLeaseBreak(Path()));
    // Time enough for it to read the half-made swap, were it let in now.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  // Let in once the swap is on the disk, while the stream still has the file: the break held
  // back during the writes is answered then, not when the kernel's break time runs out.
  Boxes->WhileShown = [&](const TRecordedBox& Box) {
    if (Box.Kind == TRecordedBox::Message) {
      EXPECT_TRUE(Game->EndsWithin(std::chrono::seconds(2)));
    }
  };
  CentralHallSwap("slot0.sav");
  EXPECT_EQ(Game->Result(), "114 42");
  EXPECT_EQ(Boxes->Boxes.back(), Message("Player moved"));
}

// Where the file system's clock is coarse, a change made within one of its ticks leaves the
// times as they were. What else the stream and the repair look at before writing still sees it,
// with a lease (let go for the other program's open) and without one.
struct TUnseenByTheTimes {
  const char* Name;
  off_t Offset;  // where the other program writes one byte: a room code, or just past the end
  unsigned char Byte;
};

void PrintTo(const TUnseenByTheTimes& Case, std::ostream* Out) { *Out << Case.Name; }

// Writes Byte at Offset of the file, in a process of its own, as another program would. By
// its name in the working folder, as the repair opens it: another user reaches it so however
// closed the folders above are (a checkout in /root), where its full path would be refused.
// Raises where it could not, so that the test says so instead of finding the repair unhindered.
void WriteElsewhere(const char* Name, off_t Offset, unsigned char Byte) {
  const std::string Failed = InChildProcess([&] {
    const int Fd = ::open(Name, O_WRONLY);
    const bool Written = Fd >= 0 && ::pwrite(Fd, &Byte, 1, Offset) == 1;
    const std::string Error = Written ? "" : std::strerror(errno);
    if (Fd >= 0) ::close(Fd);
    return Error;
  });
  if (!Failed.empty()) throw std::runtime_error("the other program's write failed: " + Failed);
}

// Repairs run where the times are reported as they were when the file was written.
class TimesUnchangedTest : public EditSectionTest {
 protected:
  void FreezeTimes() {
    struct stat Before;
    ASSERT_EQ(::stat("slot0.sav", &Before), 0);
    SyscallFaults::Reset();
    SyscallFaults::ReportTimes(Before.st_mtim, Before.st_ctim);
  }

  void ExpectRefused(void (*Repair)(const std::string&), bool Leased) {
    if (Leased) {
      ExpectRefusedAsChanged(Repair);
    } else {
      ExpectRefusedAsChangedWithoutALease(Repair);
    }
  }
};

class UnseenByTheTimesTest
    : public TimesUnchangedTest,
      public testing::WithParamInterface<std::tuple<TUnseenByTheTimes, bool>> {};

TEST_P(UnseenByTheTimesTest, TheSwapWritesNothing) {
  const auto& [Case, Leased] = GetParam();
  if (!Leased && ::geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  auto Expected = Write("slot0.sav", CentralHallSave());
  const off_t Offset = Case.Offset < 0 ? static_cast<off_t>(Expected.size()) : Case.Offset;
  Expected.resize(std::max<std::size_t>(Expected.size(), Offset + 1));
  Expected[Offset] = Case.Byte;
  Boxes->Answers = {IDYES};
  FreezeTimes();
  Boxes->WhileShown = [&](const TRecordedBox&) { WriteElsewhere("slot0.sav", Offset, Case.Byte); };
  ExpectRefused(CentralHallSwap, Leased);
  EXPECT_EQ(Bytes("slot0.sav"), Expected);
}

INSTANTIATE_TEST_SUITE_P(
    WhileTheQuestionWaits, UnseenByTheTimesTest,
    testing::Combine(testing::Values(TUnseenByTheTimes{"ARoomCodeChanged", 612,
                                                       99},  // the fields read
                                     TUnseenByTheTimes{"TheSecondRoomCodeChanged", 11084, 99},
                                     TUnseenByTheTimes{"TheFileLengthened", -1, 0}),  // the length
                     testing::Bool()),
    [](const auto& Info) {
      return std::string(std::get<0>(Info.param).Name) +
             (std::get<1>(Info.param) ? "" : "WithoutALease");
    });

// Under a lease nobody opens the file unseen, yet its times can move without an open. A chmod
// moves the change time alone: the room codes are read again, hold what was read, and the swap
// is written. touch -m moves the modification time, as a write would: the swap writes nothing.
// The record of the file layer's calls shows which.
struct TTimesMovedUnderTheLease {
  const char* Name;
  int (*Move)();  // what the other program does to "slot0.sav"; 0 where it could
  bool Written;
};

void PrintTo(const TTimesMovedUnderTheLease& Case, std::ostream* Out) { *Out << Case.Name; }

int SetMode() { return ::chmod("slot0.sav", 0600); }

int SetModificationTime() {  // touch -m
  const struct timespec Now[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  return ::utimensat(AT_FDCWD, "slot0.sav", Now, 0);
}

const TTimesMovedUnderTheLease TimesMovedUnderTheLease[] = {
    {"ItsModeSet", SetMode, true},
    {"ItsModificationTimeSet", SetModificationTime, false},
};

class TimesMovedUnderTheLeaseTest : public EditSectionTest,
                                    public testing::WithParamInterface<TTimesMovedUnderTheLease> {};

TEST_P(TimesMovedUnderTheLeaseTest, OnlyTheChangeTimeHasTheRoomCodesReadAgain) {
  Write("slot0.sav", CentralHallSave());
  // An hour old, and a tick of the file system's clock waited out, so that a move shows.
  const struct timespec HourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "slot0.sav", HourAgo, 0), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Boxes->Answers = {IDYES};
  Boxes->WhileShown = [&](const TRecordedBox& Box) {
    if (Box.Kind != TRecordedBox::Question) return;
    EXPECT_EQ(InChildProcess([&] { return std::to_string(GetParam().Move()); }), "0");
  };
  SyscallFaults::Reset();
  const std::string Refusal = RefusalOf(CentralHallSwap);

  constexpr auto R = TSyscall::Read, W = TSyscall::Write;
  const std::vector<TRecordedSyscall> Read = {{R, 612, 4}, {R, 11084, 4}};
  std::vector<TRecordedSyscall> Expected = Read;
  if (GetParam().Written) {
    Expected.insert(Expected.end(), Read.begin(), Read.end());  // read again
    Expected.insert(Expected.end(), {{W, 612, 4}, {W, 11084, 4}, {W, 612, 4}, {W, 11084, 4}});
    Expected.push_back({TSyscall::Flush, 0, 0});
  }
  EXPECT_EQ(SyscallFaults::Calls(), Expected);
  EXPECT_EQ(Refusal, GetParam().Written ? "no error" : ChangedMessage());
  EXPECT_EQ(Bytes("slot0.sav"),
            (GetParam().Written ? SurveillanceRoomSave() : CentralHallSave()).Bytes());
}

INSTANTIATE_TEST_SUITE_P(WhileTheQuestionWaits, TimesMovedUnderTheLeaseTest,
                         testing::ValuesIn(TimesMovedUnderTheLease),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class EndingSignalTest : public EditSectionTest, public testing::WithParamInterface<int> {};

TEST_P(EndingSignalTest, EndsTheProgramOnlyOnceTheSwapIsWholeOnTheDisk) {
  Write("slot0.sav", CentralHallSave());
  Boxes->Answers = {IDYES};
  const int Signal = GetParam();
  TChildProcess Program([&] {
    const struct rlimit NoCore = {0, 0};  // SIGQUIT would leave a core file behind
    ::setrlimit(RLIMIT_CORE, &NoCore);
    SyscallFaults::Reset();
    SyscallFaults::After(FirstRoomCodeWritten, [Signal] { ::kill(::getpid(), Signal); });
    SyscallFaults::After(Flushed, [] { std::filesystem::create_directory("flushed"); });
    CentralHallSwap("slot0.sav");
    return std::string("went on after the signal");
  });
  EXPECT_EQ(Program.Result(), "");
  EXPECT_TRUE(WIFSIGNALED(Program.WaitStatus()) && WTERMSIG(Program.WaitStatus()) == Signal)
      << "wait status " << Program.WaitStatus();
  EXPECT_TRUE(std::filesystem::exists("flushed"));
  EXPECT_EQ(Bytes("slot0.sav"), SurveillanceRoomSave().Bytes());
}

INSTANTIATE_TEST_SUITE_P(Swap, EndingSignalTest, testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT),
                         [](const auto& Info) { return std::string(sigabbrev_np(Info.param)); });

// A field the fix leaves as it is but decides by: a CentralHallState of 2, made 1 again after
// the reads, which the fix would have advanced.
class CentralHallFixUnseenByTheTimesTest : public TimesUnchangedTest,
                                           public testing::WithParamInterface<bool> {};

TEST_P(CentralHallFixUnseenByTheTimesTest, WritesNothingWhereTheStateItKeepsChanged) {
  const bool Leased = GetParam();
  if (!Leased && ::geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  TSaveImage Save = CentralHallSave();
  Save.CentralHallState = 2;
  auto Expected = Write("slot0.sav", Save);
  constexpr off_t CentralHallStateAt = 2688;
  Expected[CentralHallStateAt] = 1;
  FreezeTimes();
  // Once both are read.
  SyscallFaults::After(1, [&] { WriteElsewhere("slot0.sav", CentralHallStateAt, 1); });
  ExpectRefused(CentralHallFix, Leased);
  EXPECT_EQ(Bytes("slot0.sav"), Expected);
}

INSTANTIATE_TEST_SUITE_P(BetweenItsReadsAndItsWrites, CentralHallFixUnseenByTheTimesTest,
                         testing::Bool(), [](const auto& Info) {
                           return std::string(Info.param ? "WithALease" : "WithoutALease");
                         });

}  // namespace
