// The repairs. Each takes a slot name, edits that slot file in place and tells the user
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
  // Its button's caption and what it does, in the players' words: as the players' READMEs say
  // it (Does), as the manual page's source says it, a line each "\n" (Manual), and in brief, as
  // the metainfo says it (Brief). The lists of the texts made at build time are made of these
  // (cmake/player_texts.cmake); tests/docs/source_tree_test.cpp holds the others to them.
  std::string_view Button;
  std::string_view Does;
  std::string_view Manual;
  std::string_view Brief;

  // A file that ends before this is refused as too short.
  constexpr std::int64_t Reach() const { return std::max(ReachOf(Reads), ReachOf(Writes)); }
};

inline constexpr TFieldExtent CentralHallFields[] = {CentralHallState, CentralHallFlags};
inline constexpr TFieldExtent RoomCodeFields[] = {RoomCodePrimary, RoomCodeSecondary};
inline constexpr TFieldExtent DoubleHFields[] = {DoubleHState};

// Every repair, in the window's order from the top: the one list that the tests, the fuzzer,
// the benchmark and the players' texts go through.
// clang-format off
inline constexpr TRepair Repairs[] = {
  {.Name = "CentralHallFix",  .Run = CentralHallFix,  .Reads = CentralHallFields, .Writes = CentralHallFields,
   .Button = "Central Hall Fix",
   .Does = "unsticks the Central Hall in that save, wherever the player stands, and says \"Save game fixed\".",
   .Manual = "unsticks the Central Hall in that save, wherever the player stands, and says\n\\(lqSave game fixed\\(rq.",
   .Brief = "unsticks the Central Hall, wherever the player stands."},
  {.Name = "CentralHallSwap", .Run = CentralHallSwap, .Reads = RoomCodeFields,    .Writes = RoomCodeFields,
   .Button = "Central Hall Swap",
   .Does = "moves the player from the Central Hall to the Surveillance Room, or from the Surveillance Room back to the Central Hall, once you answer Yes. For a save in any other room it does nothing.",
   .Manual = "moves the player from the Central Hall to the Surveillance Room, or from the Surveillance\nRoom back to the Central Hall, once the question is answered Yes.\nFor a save in any other room it does nothing.",
   .Brief = "moves the player between the Central Hall and the Surveillance Room."},
  {.Name = "DoubleHFix",      .Run = DoubleHFix,      .Reads = RoomCodeFields,    .Writes = DoubleHFields,
   .Button = "Double H Fix",
   .Does = "unsticks the Double H, but only in a save whose player stands in the Surveillance Room; anywhere else it tells you so and changes nothing.",
   .Manual = "unsticks the Double H, but only in a save whose player stands in the Surveillance Room;\nanywhere else it says so and changes nothing.",
   .Brief = "unsticks the Double H, for a player in the Surveillance Room."},
};
// clang-format on
