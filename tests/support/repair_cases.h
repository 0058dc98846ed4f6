// The table of repairs as test parameters, for the tests that run each repair the same way.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "slots/save_repairs.h"
#include "tools/save_image.h"

inline void PrintTo(const TRepair& Repair, std::ostream* Out) { *Out << Repair.Name; }

inline std::string RepairCaseName(const testing::TestParamInfo<TRepair>& Info) {
  return std::string(Info.param.Name);
}

// A save that every repair changes, answered Yes: in the Surveillance Room, where Double H Fix
// works and the swap goes to the Central Hall, with a CentralHallState that the fix advances.
inline TSaveImage SaveEveryRepairChanges() { return SurveillanceRoomSave(); }

// What the user is told when another program holds the slot file, on every system.
inline const std::string InUse =
    "The process cannot access the file because it is being used by another process";
