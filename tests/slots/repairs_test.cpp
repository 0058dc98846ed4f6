#include <gtest/gtest.h>

#include <filesystem>

#include "slots/save_repairs.h"
#include "slots/save_slot_file.h"
#include "tests/support/repair_cases.h"
#include "tests/support/repair_fixture.h"

namespace {

using Boxes_ = std::vector<TRecordedBox>;

const std::string HallQuestion = "Save game is in Central Hall, place in Surveillance Room?";
const std::string SurveillanceQuestion =
    "Save game is in Surveillance Room, place in Central Hall?";
const std::string OnlyInSurveillance =
    "This repair will only work if you are in the Surveillance Room";

// CentralHallFix

struct FixCase {
  std::int32_t State;
  std::uint16_t Flags;
  std::int32_t StateAfter;
  std::uint16_t FlagsAfter;
};

class CentralHallFixTest : public RepairTest, public testing::WithParamInterface<FixCase> {};

TEST_P(CentralHallFixTest, ChangesOnlyTheTwoFieldsAndAlwaysReports) {
  TSaveImage Image = SurveillanceRoomSave();  // the room does not matter
  Image.CentralHallState = GetParam().State;
  Image.CentralHallFlags = GetParam().Flags;
  Write("slot1.sav", Image);

  CentralHallFix("slot1.sav");

  TSaveImage Expected = Image;
  Expected.CentralHallState = GetParam().StateAfter;
  Expected.CentralHallFlags = GetParam().FlagsAfter;
  EXPECT_EQ(Bytes("slot1.sav"), Expected.Bytes());
  EXPECT_EQ(Boxes->Boxes, Boxes_{Message("Save game fixed")});
}

INSTANTIATE_TEST_SUITE_P(
    Values, CentralHallFixTest,
    testing::Values(FixCase{1, 0xFFFF, 2, 0xFEE7}, FixCase{1, 0x0118, 2, 0x0000},
                    FixCase{2, 0x0000, 2, 0x0000}, FixCase{0, 0xFEE7, 0, 0xFEE7},
                    FixCase{7, 0x0108, 7, 0x0000}, FixCase{-1, 0x8001, -1, 0x8001},
                    FixCase{257, 0x0010, 257, 0x0000}));

// CentralHallSwap

using SwapTest = RepairTest;

TEST_F(SwapTest, YesMovesToTheSurveillanceRoomAndBack) {
  Write("slot0.sav", CentralHallSave());
  Boxes->Answers = {IDYES, IDYES};

  CentralHallSwap("slot0.sav");
  EXPECT_EQ(Bytes("slot0.sav"), SurveillanceRoomSave().Bytes());
  EXPECT_EQ(Boxes->Boxes, (Boxes_{Question(HallQuestion), Message("Player moved")}));

  CentralHallSwap("slot0.sav");
  EXPECT_EQ(Bytes("slot0.sav"), CentralHallSave().Bytes());
  EXPECT_EQ(Boxes->Boxes, (Boxes_{Question(HallQuestion), Message("Player moved"),
                                  Question(SurveillanceQuestion), Message("Player moved")}));
}

TEST_F(SwapTest, OnlyYesCounts) {
  // No, a box that failed to show (0), OK and -1: none of them is consent, in either room.
  for (const auto& [Save, Asked] : {std::pair{CentralHallSave(), HallQuestion},
                                    std::pair{SurveillanceRoomSave(), SurveillanceQuestion}}) {
    for (const int Answer : {IDNO, IDOK, 0, -1}) {
      Boxes->Boxes.clear();
      const auto Before = Write("slot2.sav", Save);
      Boxes->Answers = {Answer};
      CentralHallSwap("slot2.sav");
      EXPECT_EQ(Bytes("slot2.sav"), Before) << Asked << ": " << Answer;
      EXPECT_EQ(Boxes->Boxes, Boxes_{Question(Asked)}) << Answer;
    }
  }
}

TEST_F(SwapTest, AnyOtherPairIsLeftAloneWithoutAWord) {
  for (const auto& [Primary, Secondary] :
       {std::pair{117, 42}, {114, 43}, {0, 0}, {43, 117}, {117 + 65536, 43}}) {
    TSaveImage Image;
    Image.RoomCodePrimary = Primary;
    Image.RoomCodeSecondary = Secondary;
    const auto Before = Write("slot3.sav", Image);
    Boxes->Answers = {IDYES};
    CentralHallSwap("slot3.sav");
    EXPECT_EQ(Bytes("slot3.sav"), Before) << Primary << "," << Secondary;
  }
  EXPECT_EQ(Boxes->Boxes, Boxes_{});
}

// DoubleHFix

using DoubleHFixTest = RepairTest;

TEST_F(DoubleHFixTest, ZeroesTheStateInTheSurveillanceRoom) {
  for (const std::int32_t State : {5, -1, 0, 0x7FFFFFFF}) {
    TSaveImage Image = SurveillanceRoomSave();
    Image.DoubleHState = State;
    Write("slot4.sav", Image);
    DoubleHFix("slot4.sav");
    Image.DoubleHState = 0;
    EXPECT_EQ(Bytes("slot4.sav"), Image.Bytes()) << State;
  }
  EXPECT_EQ(Boxes->Boxes, Boxes_(4, Message("Double H Fixed")));
}

TEST_F(DoubleHFixTest, RefusesEveryOtherRoom) {
  TSaveImage Mixed;
  Mixed.RoomCodePrimary = 114;  // with 43: half Surveillance Room, half Central Hall
  // Long enough for both room codes, not for DoubleHState: the room decides, not the length.
  TSaveImage ShortHall = CentralHallSave();
  ShortHall.Length = 12000;
  for (const TSaveImage& Image : {CentralHallSave(), Mixed, ShortHall}) {
    const auto Before = Write("slot0.sav", Image);
    DoubleHFix("slot0.sav");
    EXPECT_EQ(Bytes("slot0.sav"), Before) << Image.Length;
  }
  EXPECT_EQ(Boxes->Boxes, Boxes_(3, Message(OnlyInSurveillance)));
}

class EveryRepairTest : public RepairTest, public testing::WithParamInterface<TRepair> {};

TEST_P(EveryRepairTest, AFileGoneSinceStartUpIsPassedOverSilently) {
  Boxes->Answers = {IDYES};
  EXPECT_NO_THROW(GetParam().Run("slot1.sav"));
  EXPECT_FALSE(std::filesystem::exists("slot1.sav"));
  EXPECT_EQ(Boxes->Boxes, Boxes_{});
}

TEST_P(EveryRepairTest, RefusesAFileTooShortForItsFieldsAndChangesNothing) {
  for (const std::int64_t Length : {std::int64_t{0}, std::int64_t{612}, GetParam().Reach() - 1}) {
    TSaveImage Image = SaveItChanges(GetParam());
    Image.Length = static_cast<std::size_t>(Length);
    const auto Before = Write("slot2.sav", Image);
    Boxes->Answers = {IDYES};
    try {
      GetParam().Run("slot2.sav");
      ADD_FAILURE() << "no error at length " << Length;
    } catch (const ESaveFileError& Error) {
      EXPECT_EQ(Error.Message, "The file \"" + Folder.FullPath("slot2.sav") +
                                   "\" is too short to be a save game. Nothing was changed");
    }
    EXPECT_EQ(Bytes("slot2.sav"), Before) << Length;
  }
  EXPECT_EQ(Boxes->Boxes, Boxes_{});
}

TEST_P(EveryRepairTest, RepairsAFileThatEndsRightAfterItsFields) {
  TSaveImage Image = SaveItChanges(GetParam());
  Image.Length = static_cast<std::size_t>(GetParam().Reach());
  const auto Before = Write("slot2.sav", Image);
  Boxes->Answers = {IDYES};
  GetParam().Run("slot2.sav");
  const auto After = Bytes("slot2.sav");
  EXPECT_EQ(After.size(), Before.size());
  EXPECT_NE(After, Before);
  ASSERT_FALSE(Boxes->Boxes.empty());
  EXPECT_EQ(Boxes->Boxes.back().Kind, TRecordedBox::Message);
}

INSTANTIATE_TEST_SUITE_P(Repairs, EveryRepairTest, testing::ValuesIn(Repairs), RepairCaseName);

// Each case of the table of repair cases, as the user sees it: every box, with its caption and
// buttons, and the save it leaves.
class RepairCaseTest : public RepairTest, public testing::WithParamInterface<TRepairCase> {};

TEST_P(RepairCaseTest, ShowsItsBoxesAndLeavesItsSave) {
  const TRepairCase& Case = GetParam();
  const TRepair* Repair = RepairNamed(Case.Repair);
  ASSERT_NE(Repair, nullptr) << Case.Repair;
  Write("slot0.sav", Case.Before);
  Boxes->Answers = {Case.Answer};
  Repair->Run("slot0.sav");
  Boxes_ Expected;
  for (const TCaseBox& Box : Case.Boxes) {
    Expected.push_back(Box.Kind == TRecordedBox::Question
                           ? TRecordedBox{.Kind = TRecordedBox::Question,
                                          .Caption = Box.Caption,
                                          .Text = Box.Text,
                                          .Flags = MB_YESNO,
                                          .Buttons = {"Yes", "No"}}
                           : Message(Box.Text));
  }
  EXPECT_EQ(Boxes->Boxes, Expected);
  EXPECT_EQ(Bytes("slot0.sav"), Case.After.Bytes());
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairCaseTest, testing::ValuesIn(RepairCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
