// The scenarios that every system's fault tests run, on every case of the table of repair
// cases: each repair's reads, writes and flushes as they must be made, and what the save and
// the boxes must show after a run in which some of them failed. A suite of its own, compiled
// into each system's fault tests (tests/platform/posix/fault_injection_test.cpp,
// tests/platform/win32/fault_injection_test.cpp), with their shim and the system's own error
// codes in FaultCodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "slots/save_repairs.h"
#include "slots/save_slot_file.h"
#include "tests/support/error_message.h"
#include "tests/support/fault_scenarios.h"

namespace {

// A repair added to the table gets its cases in tests/support/repair_cases.h.
TEST(FaultScenarios, CoverEveryRepairAndNameOnlyRepairsOfTheTable) {
  for (const TRepair& Repair : Repairs) {
    const auto Runs = [&](const TRepairCase& Case) { return Case.Repair == Repair.Name; };
    EXPECT_TRUE(std::ranges::any_of(RepairCases(), Runs)) << "no case runs " << Repair.Name;
  }
  for (const TRepairCase& Case : RepairCases()) {
    EXPECT_NE(RepairNamed(Case.Repair), nullptr) << Case.Name;
  }
}

TEST_P(FaultTest, ReadsTheFieldsOnceAndWritesThemAsPlanned) {
  EXPECT_EQ(RunWith(), "");
  EXPECT_EQ(SyscallFaults::Calls(), GetParam().Calls);
  EXPECT_TRUE(SucceededCompletely());
  // The table of repairs says what the repair touches, for the tests, fuzzer and benchmark.
  for (const TRecordedSyscall& Made : SyscallFaults::Calls()) {
    const TFieldExtent Field{Made.Offset, static_cast<int>(Made.Count)};
    if (Made.Call == TSyscall::Read) {
      EXPECT_TRUE(Holds(Repair().Reads, Field)) << "read at " << Made.Offset;
    } else if (Made.Call == TSyscall::Write) {
      EXPECT_TRUE(Holds(Repair().Writes, Field)) << "write at " << Made.Offset;
    }
  }
}

TEST_P(FaultTest, EachFailedCallEndsInAnErrorAndNoSuccess) {
  for (std::size_t i = 0; i < GetParam().Calls.size(); ++i) {
    SCOPED_TRACE("failing call " + std::to_string(i));
    const std::string Error = RunWith([i] { SyscallFaults::Fail(i, FaultCodes.Failed); });
    const TSyscall Failed = GetParam().Calls[i].Call;
    if (Failed == TSyscall::Read) {
      EXPECT_EQ(Error, "Cannot read file \"" + Path() + "\". " + FaultCodes.FailedText);
    } else if (Failed == TSyscall::Write || RollsBack()) {
      EXPECT_EQ(Error, WriteError(FaultCodes.FailedText, ". The save game was left unchanged"));
    } else {  // flushed a value that was never read: it may or may not be on the disk
      EXPECT_EQ(Error,
                WriteError(FaultCodes.FailedText, ". The save game may not have been fixed"));
    }
    ExpectNoSuccessMessage();
    ExpectSaveLeftAlone();
  }
}

TEST_P(FaultTest, ShortWritesAreCompleted) {
  EXPECT_EQ(RunWith([] { SyscallFaults::ShortWrites(true); }), "");
  EXPECT_TRUE(SucceededCompletely());
}

TEST_P(FaultTest, AWriteFailingHalfwayThroughAFieldIsUndone) {
  RunWith([] { SyscallFaults::ShortWrites(true); });
  const std::size_t CallsWithShortWrites = SyscallFaults::Calls().size();
  for (std::size_t i = 0; i < CallsWithShortWrites; ++i) {
    SCOPED_TRACE("failing call " + std::to_string(i));
    const std::string Error = RunWith([i] {
      SyscallFaults::ShortWrites(true);
      SyscallFaults::Fail(i, FaultCodes.Full);
    });
    EXPECT_NE(Error, "");
    ExpectNoSuccessMessage();
    ExpectSaveLeftAlone();
  }
}

// What the message says of the save is what reached the file: "left unchanged" exactly where
// its bytes are as they were. Each write fails, storing nothing or, with short writes, part of
// its field; alone, or with every write after it as on a full disk, where the undo fails too.
TEST_P(FaultTest, TheMessageSaysTheSaveIsUnchangedExactlyWhereNothingWasStored) {
  for (const bool Short : {false, true}) {
    RunWith([Short] { SyscallFaults::ShortWrites(Short); });
    const std::vector<TRecordedSyscall> Made = SyscallFaults::Calls();
    for (std::size_t i = 0; i < Made.size(); ++i) {
      if (Made[i].Call != TSyscall::Write) continue;
      for (const bool Full : {false, true}) {
        SCOPED_TRACE("failing call " + std::to_string(i) + (Short ? ", short writes" : "") +
                     (Full ? ", and every write after it" : ""));
        const std::string Error = RunWith([=] {
          SyscallFaults::ShortWrites(Short);
          if (Full) {
            SyscallFaults::FailWritesFrom(i, FaultCodes.Full);
          } else {
            SyscallFaults::Fail(i, FaultCodes.Full);
          }
        });
        const bool Unchanged = Bytes("slot0.sav") == GetParam().Before.Bytes();
        EXPECT_EQ(Error,
                  WriteError(FaultCodes.FullText, Unchanged ? ". The save game was left unchanged"
                                                            : ". The save game may be damaged"));
        ExpectNoSuccessMessage();
        if (!Full) ExpectSaveLeftAlone();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Repairs, FaultTest, testing::ValuesIn(RepairCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

using RestoreTest = RepairTest;

TEST_F(RestoreTest, SaysTheSaveMayBeDamagedWhenEvenTheRestoreFails) {
  Write("slot0.sav", CentralHallSave());
  Boxes->Answers = {IDYES};
  SyscallFaults::Reset();
  SyscallFaults::Fail(5, FaultCodes.Failed);  // the second room code, after the room is claimed
  SyscallFaults::Fail(6, FaultCodes.Failed);  // putting the first back
  EXPECT_EQ(ErrorMessageOf<ESaveFileError>([&] { CentralHallSwap("slot0.sav"); }),
            "Cannot write file \"" + Folder.FullPath("slot0.sav") + "\". " + FaultCodes.FailedText +
                ". The save game may be damaged");
  SyscallFaults::Reset();
  EXPECT_EQ(Boxes->Boxes, std::vector<TRecordedBox>{Question(
                              "Save game is in Central Hall, place in Surveillance Room?")});
}

// Double H Fix never reads its field, so once part of it is stored nothing can be put back.
TEST_F(RestoreTest, DoubleHFixSaysTheSaveMayBeDamagedWhenItsFieldIsPartlyWritten) {
  Write("slot0.sav", SurveillanceRoomSave());
  SyscallFaults::Reset();
  SyscallFaults::ShortWrites(true);
  SyscallFaults::Fail(3, FaultCodes.Failed);  // the second byte of DoubleHState
  EXPECT_EQ(ErrorMessageOf<ESaveFileError>([&] { DoubleHFix("slot0.sav"); }),
            "Cannot write file \"" + Folder.FullPath("slot0.sav") + "\". " + FaultCodes.FailedText +
                ". The save game may be damaged");
  SyscallFaults::Reset();
  EXPECT_EQ(Boxes->Boxes, std::vector<TRecordedBox>{});
}

}  // namespace
