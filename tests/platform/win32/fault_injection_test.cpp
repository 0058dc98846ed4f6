// Every system call of the Windows file layer, failed in turn, for every repair: the user is
// never told of a success that did not happen, and a failed repair leaves the save as it was
// and says so. The scenarios and most tests are every system's
// (tests/slots/fault_scenarios_test.cpp, linked in); here the shim replaces the calls of the file
// layer's table, and what only Windows has is tried too: every call of the table, a write that
// reports success storing nothing, and the fields read again before the writes under Wine.
#include <algorithm>
#include <set>
#include <utility>

#include "tests/platform/win32/file_call_faults.h"
#include "tests/platform/win32/linux_command.h"
#include "tests/platform/win32/system_text.h"
#include "tests/support/error_message.h"
#include "tests/support/fault_scenarios.h"

const TFaultCodes FaultCodes{ERROR_IO_DEVICE, TrimmedSystemText(ERROR_IO_DEVICE), ERROR_DISK_FULL,
                             TrimmedSystemText(ERROR_DISK_FULL)};

namespace {

// Calls whose failure loses nothing: the full path only names the file in messages, and a
// close comes after the flush, or on a handle opened for no reading or writing.
bool Harmless(const std::string& Call) {
  return Call == "GetFullPathNameW" || Call == "CloseHandle";
}

TEST_P(FaultTest, EachCallOfTheFileLayerFailedInTurnEndsInTheSystemsErrorOrChangesNothing) {
  RunWith();
  const std::vector<std::string> Made = FileCallFaults::Made();
  ASSERT_FALSE(Made.empty());
  EXPECT_EQ(Made.front(), "GetFileAttributesW") << "the existence test first";
  for (std::size_t i = 0; i < Made.size(); ++i) {
    SCOPED_TRACE("failing call " + std::to_string(i) + ", " + Made[i]);
    const std::string Error = RunWith([i] { FileCallFaults::FailCall(i, FaultCodes.Failed); });
    if (i == 0) {  // the existence test: a file it cannot see is passed over in silence
      EXPECT_EQ(Error, "");
      EXPECT_TRUE(Boxes->Boxes.empty());
      EXPECT_EQ(Bytes("slot0.sav"), GetParam().Before.Bytes());
    } else if (Harmless(Made[i])) {
      EXPECT_EQ(Error, "");
      EXPECT_TRUE(SucceededCompletely());
    } else {
      EXPECT_NE(Error.find(FaultCodes.FailedText), std::string::npos) << Error;
      ExpectNoSuccessMessage();
      ExpectSaveLeftAlone();
    }
  }
}

TEST_P(FaultTest, AWriteThatStoresNothingIsAnErrorAndLeavesTheSaveUnchanged) {
  for (std::size_t i = 0; i < GetParam().Calls.size(); ++i) {
    if (GetParam().Calls[i].Call != TSyscall::Write) continue;
    SCOPED_TRACE("emptying call " + std::to_string(i));
    EXPECT_EQ(RunWith([i] { FileCallFaults::StoreNothing(i); }),
              WriteError(FaultCodes.FullText, ". The save game was left unchanged"));
    ExpectNoSuccessMessage();
    EXPECT_EQ(Bytes("slot0.sav"), GetParam().Before.Bytes());
  }
}

// A write the system refuses after storing part of it: what it stored is put back with the rest,
// and the message says the save was left unchanged only where its bytes are as they were.
TEST_P(FaultTest, AWriteRefusedPartWayCountsTheBytesItStored) {
  for (std::size_t i = 0; i < GetParam().Calls.size(); ++i) {
    if (GetParam().Calls[i].Call != TSyscall::Write) continue;
    SCOPED_TRACE("failing call " + std::to_string(i) + " after its first byte");
    const std::string Error =
        RunWith([i] { FileCallFaults::FailAfterOneByte(i, FaultCodes.Full); });
    const bool Unchanged = Bytes("slot0.sav") == GetParam().Before.Bytes();
    EXPECT_EQ(Error,
              WriteError(FaultCodes.FullText, Unchanged ? ". The save game was left unchanged"
                                                        : ". The save game may be damaged"));
    EXPECT_EQ(Unchanged, RollsBack()) << "only a field never read stays written";
    ExpectNoSuccessMessage();
  }
}

// Under Wine a Linux program may have written the save unseen: before the first write every
// field the repair read is read again, and a failure of any of those reads writes nothing.
TEST_P(FaultTest, UnderWineTheFieldsAreReadAgainBeforeTheWrites) {
  EXPECT_EQ(RunWith([] { FileCallFaults::UnderWine(true); }), "");
  EXPECT_TRUE(SucceededCompletely());
  const auto& Windows = GetParam().Calls;
  const std::vector<TRecordedSyscall> Wine = SyscallFaults::Calls();
  const auto FirstWrite = std::ranges::find_if(
      Windows, [](const TRecordedSyscall& Call) { return Call.Call != TSyscall::Read; });
  const auto Reads = static_cast<std::size_t>(FirstWrite - Windows.begin());
  if (FirstWrite == Windows.end()) {  // nothing written: nothing read again
    EXPECT_EQ(Wine, Windows);
    return;
  }
  ASSERT_GE(Wine.size(), Windows.size() + Reads);
  const std::set<std::pair<std::int64_t, std::size_t>> First = [&] {
    std::set<std::pair<std::int64_t, std::size_t>> Fields;
    for (std::size_t i = 0; i < Reads; ++i) Fields.emplace(Windows[i].Offset, Windows[i].Count);
    return Fields;
  }();
  std::set<std::pair<std::int64_t, std::size_t>> Again;
  for (std::size_t i = Reads; i < Wine.size() && Wine[i].Call == TSyscall::Read; ++i) {
    Again.emplace(Wine[i].Offset, Wine[i].Count);
  }
  EXPECT_EQ(Again, First);
  EXPECT_TRUE(std::equal(FirstWrite, Windows.end(), Wine.end() - (Windows.end() - FirstWrite)));
  for (std::size_t i = Reads; i < 2 * Reads; ++i) {
    SCOPED_TRACE("failing the read again, call " + std::to_string(i));
    EXPECT_EQ(RunWith([i] {
                FileCallFaults::UnderWine(true);
                SyscallFaults::Fail(i, FaultCodes.Failed);
              }),
              "Cannot read file \"" + Path() + "\". " + FaultCodes.FailedText);
    ExpectNoSuccessMessage();
    EXPECT_EQ(Bytes("slot0.sav"), GetParam().Before.Bytes());
  }
}

// Under Wine a Linux program's write within one tick of the file system's clock leaves even the
// change time as it was, as the shim reports here: the fields read again show the write, on
// either room code. The swap says "changed" and leaves the file as the other program left it.
class TimesUnchangedTest : public RepairTest, public testing::WithParamInterface<int> {
 protected:
  ~TimesUnchangedTest() override { SyscallFaults::Reset(); }
};

TEST_P(TimesUnchangedTest, ARoomCodeWrittenDuringTheQuestionEndsInChangedAndNothingWritten) {
  if (!UnderWine()) GTEST_SKIP() << "Linux programs run beside Windows ones under Wine only";
  const int Offset = GetParam();
  std::vector<unsigned char> Left = Write("slot2.sav", CentralHallSave());
  Left[Offset] = 99, Left[Offset + 1] = Left[Offset + 2] = Left[Offset + 3] = 0;
  SyscallFaults::Reset();
  FileCallFaults::UnderWine(true);
  FileCallFaults::FreezeTimes();
  Boxes->Answers = {IDYES};
  Boxes->WhileShown = [&](const TRecordedBox& Box) {
    if (Box.Kind != TRecordedBox::Question) return;
    EXPECT_TRUE(RunLinuxCommand(L"printf '\\143\\000\\000\\000' | dd of=slot2.sav bs=1 seek=" +
                                std::to_wstring(Offset) + L" conv=notrunc status=none"));
  };
  EXPECT_EQ(ErrorMessageOf<EFileChangedError>([&] { CentralHallSwap("slot2.sav"); }),
            "The file \"" + Folder.FullPath("slot2.sav") +
                "\" was changed by another program during the repair. Nothing "
                "was written to it");
  EXPECT_EQ(Bytes("slot2.sav"), Left);
}

INSTANTIATE_TEST_SUITE_P(EitherRoomCode, TimesUnchangedTest,
                         testing::Values(RoomCodePrimary.Offset, RoomCodeSecondary.Offset));

// On Windows itself, share mode 0 keeps every other program from the contents, not from the
// attributes: a backup program that clears the archive attribute while the question waits moves
// the change time and nothing else. The room codes are read again, hold what was read, and the
// swap is written.
class TimesMovedTest : public RepairTest {
 protected:
  ~TimesMovedTest() override { SyscallFaults::Reset(); }
};

TEST_F(TimesMovedTest, OnWindowsTheRoomCodesAreReadAgainAndTheSwapIsWritten) {
  Write("slot2.sav", CentralHallSave());
  SyscallFaults::Reset();  // Windows, as far as the file layer can tell
  Boxes->Answers = {IDYES};
  Boxes->WhileShown = [&](const TRecordedBox& Box) {
    if (Box.Kind != TRecordedBox::Question) return;
    const DWORD Attributes = GetFileAttributesW(L"slot2.sav");
    EXPECT_TRUE(SetFileAttributesW(L"slot2.sav", Attributes ^ FILE_ATTRIBUTE_ARCHIVE));
  };
  CentralHallSwap("slot2.sav");
  EXPECT_EQ(Boxes->Boxes.back(), Message("Player moved"));
  EXPECT_EQ(Bytes("slot2.sav"), SurveillanceRoomSave().Bytes());
  constexpr auto R = TSyscall::Read, W = TSyscall::Write;
  EXPECT_EQ(SyscallFaults::Calls(), (std::vector<TRecordedSyscall>{{R, 612, 4},
                                                                   {R, 11084, 4},
                                                                   {R, 612, 4},
                                                                   {R, 11084, 4},
                                                                   {W, 612, 4},  // the room
                                                                   {W, 11084, 4},
                                                                   {W, 612, 4},
                                                                   {W, 11084, 4},
                                                                   {TSyscall::Flush, 0, 0}}));
}

}  // namespace
