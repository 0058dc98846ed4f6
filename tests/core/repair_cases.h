// The three repairs as a table, for the tests that run each one the same way.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "slots/save_repairs.h"
#include "tools/save_image.h"

struct TRepairCase {
  const char* Name;
  void (*Run)(const std::string&);
  std::int64_t MinimumLength;  // the end of the furthest field it reads or writes
  TSaveImage Save;             // a save that it changes (answered Yes)
};

inline const TRepairCase Repairs[] = {
    {"CentralHallFix", CentralHallFix, 14617, CentralHallSave()},
    {"CentralHallSwap", CentralHallSwap, 11088, CentralHallSave()},
    {"DoubleHFix", DoubleHFix, 14308, SurveillanceRoomSave()},
};

inline void PrintTo(const TRepairCase& Case, std::ostream* Out) { *Out << Case.Name; }

inline std::string RepairCaseName(const testing::TestParamInfo<TRepairCase>& Info) {
  return Info.param.Name;
}

// What the user is told when another program holds the slot file, on every system.
inline const std::string InUse =
    "The process cannot access the file because it is being used by another process";
