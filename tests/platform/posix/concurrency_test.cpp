// Several copies of the program swapping rooms in one save at the same time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "slots/save_repairs.h"
#include "tests/support/child_process.h"
#include "tests/support/repair_fixture.h"

namespace {

using ConcurrencyTest = RepairTest;

// After a refusal, a pause that differs from copy to copy, as a player would wait before trying
// again: six copies that all try again at once can go on claiming the save from one another
// for as long as they try, on a busy machine.
void BackOff(int Try) {
  const unsigned Spread =
      static_cast<unsigned>(::getpid()) * 7919u + static_cast<unsigned>(Try) * 104729u;
  ::usleep(200 + Spread % 1800);  // microseconds
}

// Runs Swaps swaps answered Yes; returns "<moved> <refused>" or what went wrong.
std::string SwapRepeatedly(int Swaps) {
  auto Scripted = std::make_unique<TScriptedWidgetSet>();
  TScriptedWidgetSet& Boxes = *Scripted;
  Application.UseWidgetSet(std::move(Scripted));
  int Moved = 0, Refused = 0;
  for (int i = 0; i < Swaps; ++i) {
    Boxes.Boxes.clear();
    Boxes.Answers = {IDYES};
    try {
      CentralHallSwap("slot0.sav");
    } catch (const EFOpenError&) {  // another copy holds it
      ++Refused;
      BackOff(i);
      continue;
    } catch (const EFileChangedError&) {  // another copy's open claimed it during the question
      ++Refused;
      BackOff(i);
      continue;
    }
    if (Boxes.Boxes.size() != 2 || Boxes.Boxes[1].Text != "Player moved") return "not moved";
    ++Moved;
  }
  return std::to_string(Moved) + " " + std::to_string(Refused);
}

TEST_F(ConcurrencyTest, EverySwapCompletesOrIsRefusedAndTheRoomAddsUp) {
  constexpr int Processes = 6, SwapsEach = 40;
  Write("slot0.sav", CentralHallSave());

  // All children wait at the gate until every one is forked, so their swaps overlap.
  int Gate[2];
  ASSERT_EQ(::pipe(Gate), 0);
  std::vector<std::unique_ptr<TChildProcess>> Children;
  for (int p = 0; p < Processes; ++p) {
    Children.push_back(std::make_unique<TChildProcess>([&Gate] {
      ::close(Gate[1]);
      char Byte;
      while (::read(Gate[0], &Byte, 1) > 0) {
      }
      return SwapRepeatedly(SwapsEach);
    }));
  }
  ::close(Gate[0]);
  ::close(Gate[1]);
  std::vector<std::string> Results;
  for (auto& Child : Children) Results.push_back(Child->Result());

  int Moved = 0;
  for (const std::string& Result : Results) {
    int ProcessMoved = -1, ProcessRefused = -1;
    ASSERT_EQ(std::sscanf(Result.c_str(), "%d %d", &ProcessMoved, &ProcessRefused), 2) << Result;
    EXPECT_EQ(ProcessMoved + ProcessRefused, SwapsEach);
    Moved += ProcessMoved;
  }
  EXPECT_GT(Moved, 0);
  const TSaveImage Expected = Moved % 2 ? SurveillanceRoomSave() : CentralHallSave();
  EXPECT_EQ(Bytes("slot0.sav"), Expected.Bytes()) << Moved << " swaps completed";
}

}  // namespace
