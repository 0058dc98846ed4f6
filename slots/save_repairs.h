// The three repairs. Each takes a slot name, edits that slot file in place and tells the user
// the outcome. A file that has gone since the list was filled is passed over in silence;
// every refusal and failure is raised, with the save left as it was wherever it can be.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "slots/save_slot_file.h"

// Advances CentralHallState from 1 to 2 and clears bits 3, 4 and 8 of CentralHallFlags.
void CentralHallFix(const std::string& Name);

// Moves the player between the Central Hall and the Surveillance Room, if the user agrees.
void CentralHallSwap(const std::string& Name);

// Sets DoubleHState to zero, in a save that stands in the Surveillance Room only.
void DoubleHFix(const std::string& Name);

// The end of the furthest of Fields.
constexpr std::int64_t ReachOf(std::span<const TFieldExtent> Fields) {
  std::int64_t Reach = 0;
  for (const TFieldExtent& Field : Fields) Reach = std::max(Reach, Field.End());
  return Reach;
}

// A repair with what it touches: the fields it reads and the fields it may write (which of
// them it does write depends on the save).
struct TRepair {
  std::string_view Name;  // the function's own
  void (*Run)(const std::string& Name);
  std::span<const TFieldExtent> Reads;
  std::span<const TFieldExtent> Writes;

  // A file that ends before this is refused as too short.
  constexpr std::int64_t Reach() const { return std::max(ReachOf(Reads), ReachOf(Writes)); }
};

inline constexpr TFieldExtent CentralHallFields[] = {CentralHallState, CentralHallFlags};
inline constexpr TFieldExtent RoomCodeFields[] = {RoomCodePrimary, RoomCodeSecondary};
inline constexpr TFieldExtent DoubleHFields[] = {DoubleHState};

// Every repair, in the window's order from the top: the one list that the tests, the fuzzer
// and the benchmark go through.
// clang-format off
inline constexpr TRepair Repairs[] = {
  {.Name = "CentralHallFix",  .Run = CentralHallFix,  .Reads = CentralHallFields, .Writes = CentralHallFields},
  {.Name = "CentralHallSwap", .Run = CentralHallSwap, .Reads = RoomCodeFields,    .Writes = RoomCodeFields},
  {.Name = "DoubleHFix",      .Run = DoubleHFix,      .Reads = RoomCodeFields,    .Writes = DoubleHFields},
};
// clang-format on
