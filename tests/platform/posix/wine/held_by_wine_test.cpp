// What Linux players meet: the game, a Windows program under Wine or Proton, holds a save with
// share mode 0. Wine keeps its share modes to itself, so the Linux program must find the file
// in use by its own means, and each repair must fail without touching it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "slots/save_repairs.h"
#include "tests/platform/posix/wine/wine_held_open.h"
#include "tests/support/error_message.h"
#include "tests/support/repair_cases.h"
#include "tests/support/repair_fixture.h"

namespace {

class HeldByWineTest : public RepairTest, public testing::WithParamInterface<TRepair> {};

TEST_P(HeldByWineTest, TheRepairFailsWithTheOpenErrorAndTheSaveIsUnchanged) {
  const auto Before = Write("slot2.sav", SaveItChanges(GetParam()));
  Boxes->Answers = {IDYES};
  {
    TWineHeldOpen Game("slot2.sav");
    EXPECT_EQ(ErrorMessageOf<EFOpenError>([&] { GetParam().Run("slot2.sav"); }),
              "Cannot open file \"" + Folder.FullPath("slot2.sav") +
                  "\". The process cannot access the file because it is being "
                  "used by another process");
    EXPECT_EQ(Bytes("slot2.sav"), Before);
    EXPECT_EQ(Boxes->Boxes, std::vector<TRecordedBox>{});
  }
  // The game has ended: the same repair goes through.
  GetParam().Run("slot2.sav");
  EXPECT_NE(Bytes("slot2.sav"), Before);
}

INSTANTIATE_TEST_SUITE_P(Repairs, HeldByWineTest, testing::ValuesIn(Repairs), RepairCaseName);

}  // namespace
