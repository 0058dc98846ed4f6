// What the fault scenarios (tests/slots/fault_scenarios_test.cpp) give every system's fault
// tests: the fixture that runs a case of the table of repair cases with faults planned through
// the shim behind tests/support/syscall_faults.h. Each system's fault tests define FaultCodes
// and may add tests of their own on FaultTest, which run for every case.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"
#include "slots/save_repairs.h"
#include "tests/support/repair_cases.h"
#include "tests/support/repair_fixture.h"
#include "tests/support/syscall_faults.h"

// The system's codes for a failed read, write or flush and for a full disk, and the words its
// file layer then says.
struct TFaultCodes {
  int Failed;
  std::string FailedText;
  int Full;
  std::string FullText;
};
extern const TFaultCodes FaultCodes;

inline bool Holds(std::span<const TFieldExtent> Fields, const TFieldExtent& Field) {
  return std::ranges::any_of(Fields, [&](const TFieldExtent& Held) {
    return Held.Offset == Field.Offset && Held.Width == Field.Width;
  });
}

class FaultTest : public RepairTest, public testing::WithParamInterface<TRepairCase> {
 protected:
  ~FaultTest() override { SyscallFaults::Reset(); }

  const TRepair& Repair() {
    const TRepair* Named = RepairNamed(GetParam().Repair);
    if (!Named) throw std::logic_error("no repair " + std::string(GetParam().Repair));
    return *Named;
  }

  // Whether a failed write can put the old values back: every field it writes was read first.
  bool RollsBack() {
    const auto Read = [&](const TFieldExtent& Field) { return Holds(Repair().Reads, Field); };
    return std::ranges::all_of(Repair().Writes, Read);
  }

  // Runs the scenario on a fresh file with the faults planned by Plan; returns the message
  // of the error it raised, or "" when it raised none.
  template <class TPlan>
  std::string RunWith(TPlan Plan) {
    Write("slot0.sav", GetParam().Before);
    Boxes->Boxes.clear();
    Boxes->Answers = {GetParam().Answer};
    SyscallFaults::Reset();
    Plan();
    try {
      Repair().Run("slot0.sav");
    } catch (const Exception& Error) {
      return Error.Message;
    }
    return "";
  }
  std::string RunWith() {
    return RunWith([] {});
  }

  bool SucceededCompletely() {
    const std::string Success = GetParam().Told();
    const bool Told = !Boxes->Boxes.empty() && Boxes->Boxes.back().Text == Success;
    return Bytes("slot0.sav") == GetParam().After.Bytes() && (Success.empty() || Told);
  }

  void ExpectNoSuccessMessage() {
    for (const auto& Box : Boxes->Boxes) EXPECT_NE(Box.Kind, TRecordedBox::Message) << Box.Text;
  }

  // The save as it was, but for the fields that the repair writes without reading them first.
  void ExpectSaveLeftAlone() {
    auto Now = Bytes("slot0.sav");
    auto Before = GetParam().Before.Bytes();
    ASSERT_EQ(Now.size(), Before.size());
    for (const TFieldExtent& Field : Repair().Writes) {
      if (Holds(Repair().Reads, Field)) continue;
      for (std::int64_t i = Field.Offset; i < Field.End(); ++i) Now[i] = Before[i];
    }
    EXPECT_EQ(Now, Before);
  }

  std::string Path() { return Folder.FullPath("slot0.sav"); }

  std::string WriteError(const std::string& Text, std::string_view Outcome) {
    return "Cannot write file \"" + Path() + "\". " + Text + std::string(Outcome);
  }
};
