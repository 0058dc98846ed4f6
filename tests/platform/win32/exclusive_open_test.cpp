// The exclusive open against the system's own share modes: handles in this process, other
// processes, read-only files, and a box on the screen while the file is held.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/windows_api.h"
#include "slots/save_repairs.h"
#include "slots/save_slot_file.h"
#include "tests/platform/win32/system_text.h"
#include "tests/support/error_message.h"
#include "tests/support/held_open.h"
#include "tests/support/repair_cases.h"
#include "tests/support/repair_fixture.h"

namespace {

// A handle of this process on the file, opened the way another part of a program might.
class TRawHandle {
 public:
  TRawHandle(const std::string& Name, DWORD Access, DWORD Share)
      : Handle(CreateFileW(std::filesystem::path(Name).c_str(), Access, Share, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~TRawHandle() {
    if (Opened()) CloseHandle(Handle);
  }
  TRawHandle(const TRawHandle&) = delete;
  TRawHandle& operator=(const TRawHandle&) = delete;
  bool Opened() const { return Handle != INVALID_HANDLE_VALUE; }

 private:
  HANDLE Handle;
};

class ExclusiveOpenTest : public RepairTest, public testing::WithParamInterface<TRepair> {
 protected:
  // Runs the repair on slot2.sav, expecting the open error with this description and nothing
  // shown. Whether the file is unchanged can only be seen once its holder lets go.
  void ExpectOpenError(const std::string& Description) {
    Boxes->Answers = {IDYES};
    EXPECT_EQ(ErrorMessageOf<EFOpenError>([&] { GetParam().Run("slot2.sav"); }),
              "Cannot open file \"" + Folder.FullPath("slot2.sav") + "\". " + Description);
    EXPECT_EQ(Boxes->Boxes, std::vector<TRecordedBox>{});
  }
};

TEST_P(ExclusiveOpenTest, FailsWhileAHandleOfThisProcessHoldsTheFileWhateverItShares) {
  struct Holder {
    const char* What;
    DWORD Access;
    DWORD Share;
  };
  const DWORD All = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  for (const Holder& Case :
       {Holder{"read, sharing all", GENERIC_READ, All},
        Holder{"read and write, sharing all", GENERIC_READ | GENERIC_WRITE, All},
        Holder{"read, sharing reads", GENERIC_READ, FILE_SHARE_READ},
        Holder{"exclusive", GENERIC_READ | GENERIC_WRITE, 0}}) {
    SCOPED_TRACE(Case.What);
    const auto Before = Write("slot2.sav", SaveItChanges(GetParam()));
    {
      const TRawHandle Held("slot2.sav", Case.Access, Case.Share);
      ASSERT_TRUE(Held.Opened());
      ExpectOpenError(TrimmedSystemText(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(Bytes("slot2.sav"), Before);
  }
}

// Reading attributes alone (as a file manager does) touches no contents: the system lets the
// repair in.
TEST_P(ExclusiveOpenTest, AHandleForAttributesOnlyDoesNotStandInTheWay) {
  Write("slot2.sav", SaveItChanges(GetParam()));
  const TRawHandle Held("slot2.sav", FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_TRUE(Held.Opened());
  Boxes->Answers = {IDYES};
  GetParam().Run("slot2.sav");
  EXPECT_NE(Bytes("slot2.sav"), SaveItChanges(GetParam()).Bytes());
}

TEST_P(ExclusiveOpenTest, FailsWhileAnotherStreamOfThisProcessHoldsIt) {
  const auto Before = Write("slot2.sav", SaveItChanges(GetParam()));
  {
    TFileStream First("slot2.sav");
    ExpectOpenError(TrimmedSystemText(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(Bytes("slot2.sav"), Before);
}

TEST_P(ExclusiveOpenTest, FailsWhileAnotherProcessHoldsTheFile) {
  for (const THold How : {THold::Plain, THold::Locked}) {
    SCOPED_TRACE(How == THold::Plain ? "shared" : "share mode 0");
    const auto Before = Write("slot2.sav", SaveItChanges(GetParam()));
    {
      THeldOpen Game(Folder.FullPath("slot2.sav"), How);
      ExpectOpenError(TrimmedSystemText(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(Bytes("slot2.sav"), Before);
  }
}

// Refused as Windows refuses it, also where the system would write it all the same (Wine as
// root).
TEST_P(ExclusiveOpenTest, FailsOnAReadOnlyFileWithTheSystemsWords) {
  const auto Before = Write("slot2.sav", SaveItChanges(GetParam()));
  ASSERT_TRUE(SetFileAttributesW(L"slot2.sav", FILE_ATTRIBUTE_READONLY));
  ExpectOpenError(TrimmedSystemText(ERROR_ACCESS_DENIED));
  SetFileAttributesW(L"slot2.sav", FILE_ATTRIBUTE_NORMAL);  // so the folder can go
  EXPECT_EQ(Bytes("slot2.sav"), Before);
}

TEST_P(ExclusiveOpenTest, TheFileStaysHeldWhileABoxIsShownAndIsFreedAfter) {
  Write("slot1.sav", SaveItChanges(GetParam()));
  const std::string Path = Folder.FullPath("slot1.sav");
  Boxes->Answers = {IDYES};
  int Shown = 0;
  Boxes->WhileShown = [&](const TRecordedBox&) {
    ++Shown;
    EXPECT_THROW(TFileStream("slot1.sav"), EFOpenError);
    EXPECT_THROW(THeldOpen(Path, THold::Plain), std::runtime_error);  // the holder cannot open it
  };
  GetParam().Run("slot1.sav");
  EXPECT_GE(Shown, 1);
  EXPECT_NO_THROW(TFileStream("slot1.sav"));
  EXPECT_NO_THROW(THeldOpen(Path, THold::Locked));
}

INSTANTIATE_TEST_SUITE_P(Repairs, ExclusiveOpenTest, testing::ValuesIn(Repairs), RepairCaseName);

}  // namespace
