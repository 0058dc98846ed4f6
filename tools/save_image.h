// Generated slot files: the five known fields set to chosen values, every other byte filler
// from a seeded generator, so that any stray write shows in a byte comparison. The offsets
// are written out here on purpose, apart from the program's own, so fixtures check them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

struct TSaveImage {
  std::int32_t RoomCodePrimary = 117;
  std::int32_t CentralHallState = 1;
  std::int32_t RoomCodeSecondary = 43;
  std::int32_t DoubleHState = 5;
  std::uint16_t CentralHallFlags = 0x0118;
  std::size_t Length = 16384;  // fields that do not fit are cut off where the file ends
  std::uint32_t Seed = 1;

  std::vector<unsigned char> Bytes() const;
  void WriteTo(const std::filesystem::path& Path) const;
};

// A save standing in the Central Hall or the Surveillance Room.
TSaveImage CentralHallSave();
TSaveImage SurveillanceRoomSave();

std::vector<unsigned char> ReadWholeFile(const std::filesystem::path& Path);
