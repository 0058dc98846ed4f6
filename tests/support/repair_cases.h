// The table of repair cases: each repair's runs as every system's tests make them, and what a
// run of each repair must leave. A repair added to the table of repairs gets its cases and its
// expectation here, and every test that runs the repairs (the core's, the fault tests of each
// system, the windows' tests, the fuzzer) takes them from here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"
#include "platform/scripted/scripted_widget_set.h"
#include "slots/save_repairs.h"
#include "slots/save_slot_file.h"
#include "tests/support/syscall_faults.h"
#include "tools/save_image.h"

inline void PrintTo(const TRepair& Repair, std::ostream* Out) { *Out << Repair.Name; }

// The name of a test run for each repair of the table, from its testing::TestParamInfo.
inline constexpr struct {
  template <class TInfo>
  std::string operator()(const TInfo& Info) const {
    return std::string(Info.param.Name);
  }
} RepairCaseName;

// What the user is told when another program holds the slot file, on every system.
inline const std::string InUse =
    "The process cannot access the file because it is being used by another process";

// Bytes with the room codes of the Surveillance Room written over them, as the swap of a Central
// Hall save writes them: what it leaves of bytes another program wrote meanwhile.
inline std::vector<unsigned char> InTheSurveillanceRoom(std::vector<unsigned char> Bytes) {
  const std::vector<unsigned char> Moved = SurveillanceRoomSave().Bytes();
  for (const TFieldExtent Field :
       {TFieldExtent(RoomCodePrimary), TFieldExtent(RoomCodeSecondary)}) {
    std::copy_n(Moved.begin() + Field.Offset, Field.Width, Bytes.begin() + Field.Offset);
  }
  return Bytes;
}

// A box a run shows: its kind, its caption (empty for the program's title) and its text.
struct TCaseBox {
  TRecordedBox::TKind Kind;
  std::string Caption;
  std::string Text;
};

// One run of a repair on a save: the answer to its question, should it ask one, the boxes it
// shows, the save it leaves, and its reads, writes and flushes of the file in their order.
struct TRepairCase {
  const char* Name;
  std::string_view Repair;  // its name in the table of repairs
  TSaveImage Before;
  int Answer;
  std::vector<TCaseBox> Boxes;
  TSaveImage After;
  std::vector<TRecordedSyscall> Calls;

  // The text of the last message: the run's success, or its refusal; empty for none.
  std::string Told() const {
    if (Boxes.empty() || Boxes.back().Kind != TRecordedBox::Message) return "";
    return Boxes.back().Text;
  }
};

inline void PrintTo(const TRepairCase& Case, std::ostream* Out) { *Out << Case.Name; }

namespace RepairCasesDetail {

inline TSaveImage With(TSaveImage Image, std::int32_t State, std::uint16_t Flags) {
  Image.CentralHallState = State;
  Image.CentralHallFlags = Flags;
  return Image;
}

inline TSaveImage ZeroDoubleH(TSaveImage Image) {
  Image.DoubleHState = 0;
  return Image;
}

}  // namespace RepairCasesDetail

// Each repair's runs. The first that changes its save is the save the tests of every repair
// give it (SaveItChanges).
inline const std::vector<TRepairCase>& RepairCases() {
  using namespace RepairCasesDetail;
  constexpr auto R = TSyscall::Read;
  constexpr auto W = TSyscall::Write;
  constexpr TRecordedSyscall Flush{TSyscall::Flush, 0, 0};
  constexpr auto Message = TRecordedBox::Message;
  constexpr auto Question = TRecordedBox::Question;
  static const std::vector<TRepairCase> Cases = {
      {"FixAdvancingTheState",
       "CentralHallFix",
       With(CentralHallSave(), 1, 0x0118),
       IDNO,
       {{Message, "", "Save game fixed"}},
       With(CentralHallSave(), 2, 0x0000),
       {{R, 2688, 4},
        {R, 14615, 2},
        {W, 14615, 2},
        {W, 2688, 4},
        {W, 14615, 2},
        {W, 2688, 4},
        Flush}},
      {"FixLeavingTheState",
       "CentralHallFix",
       With(CentralHallSave(), 2, 0xFFFF),
       IDNO,
       {{Message, "", "Save game fixed"}},
       With(CentralHallSave(), 2, 0xFEE7),
       {{R, 2688, 4}, {R, 14615, 2}, {W, 14615, 2}, Flush}},
      {"SwapAnsweredYes",
       "CentralHallSwap",
       CentralHallSave(),
       IDYES,
       {{Question, "Swap Rooms", "Save game is in Central Hall, place in Surveillance Room?"},
        {Message, "", "Player moved"}},
       SurveillanceRoomSave(),
       {{R, 612, 4}, {R, 11084, 4}, {W, 612, 4}, {W, 11084, 4}, {W, 612, 4}, {W, 11084, 4}, Flush}},
      {"SwapAnsweredNo",
       "CentralHallSwap",
       SurveillanceRoomSave(),
       IDNO,
       {{Question, "Swap Rooms", "Save game is in Surveillance Room, place in Central Hall?"}},
       SurveillanceRoomSave(),
       {{R, 612, 4}, {R, 11084, 4}}},
      {"DoubleHFix",
       "DoubleHFix",
       SurveillanceRoomSave(),
       IDNO,
       {{Message, "", "Double H Fixed"}},
       ZeroDoubleH(SurveillanceRoomSave()),
       {{R, 612, 4}, {R, 11084, 4}, {W, 14304, 4}, Flush}},
      {"DoubleHFixElsewhere",
       "DoubleHFix",
       CentralHallSave(),
       IDNO,
       {{Message, "", "This repair will only work if you are in the Surveillance Room"}},
       CentralHallSave(),
       {{R, 612, 4}, {R, 11084, 4}}},
  };
  return Cases;
}

inline const TRepair* RepairNamed(std::string_view Name) {
  for (const TRepair& Repair : Repairs) {
    if (Repair.Name == Name) return &Repair;
  }
  return nullptr;
}

// The first case of Repair that changes its save; null where it has none.
inline const TRepairCase* ChangingCaseOf(const TRepair& Repair) {
  for (const TRepairCase& Case : RepairCases()) {
    if (Case.Repair == Repair.Name && Case.After.Bytes() != Case.Before.Bytes()) return &Case;
  }
  return nullptr;
}

// A save that Repair changes, answered Yes: its own, as a repair may work in one room alone.
inline TSaveImage SaveItChanges(const TRepair& Repair) {
  const TRepairCase* Case = ChangingCaseOf(Repair);
  return Case ? Case->Before : TSaveImage{};
}

// What a completed run of a repair leaves in the file (After, from Before) and the message it
// shows; an empty message when the repair has nothing to do or refuses. For the fuzzer, which
// runs the repairs on any bytes, with Yes or No to any question.
struct TRepairModel {
  std::string_view Repair;
  std::string (*Intended)(const TSaveImage& Before, bool Yes, TSaveImage& After);
};

inline const TRepairModel RepairModels[] = {
    {"CentralHallFix",
     [](const TSaveImage& Before, bool, TSaveImage& After) -> std::string {
       if (Before.Length < 14617) return "";
       if (Before.CentralHallState == 1) After.CentralHallState = 2;
       After.CentralHallFlags = static_cast<std::uint16_t>(Before.CentralHallFlags & 0xFEE7);
       return "Save game fixed";
     }},
    {"CentralHallSwap",
     [](const TSaveImage& Before, bool Yes, TSaveImage& After) -> std::string {
       const TSaveRoom Room = SaveRoomOf(Before.RoomCodePrimary, Before.RoomCodeSecondary);
       if (Before.Length < 11088 || Room == srOther || !Yes) return "";
       After.RoomCodePrimary = Room == srCentralHall ? 114 : 117;
       After.RoomCodeSecondary = Room == srCentralHall ? 42 : 43;
       return "Player moved";
     }},
    {"DoubleHFix",
     [](const TSaveImage& Before, bool, TSaveImage& After) -> std::string {
       if (Before.Length < 14308) return "";
       if (SaveRoomOf(Before.RoomCodePrimary, Before.RoomCodeSecondary) != srSurveillanceRoom) {
         return "This repair will only work if you are in the Surveillance Room";
       }
       After.DoubleHState = 0;
       return "Double H Fixed";
     }},
};

inline const TRepairModel* ModelOf(std::string_view Repair) {
  for (const TRepairModel& Model : RepairModels) {
    if (Model.Repair == Repair) return &Model;
  }
  return nullptr;
}
