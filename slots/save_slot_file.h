// Save slot files: their names, how the existing ones are found, the five fields the program
// knows, the room a save stands in, and reading and writing a field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/exceptions.h"
#include "platform/files.h"

// In slot order. Always used exactly as written, in the list and when opening.
inline constexpr std::array<std::string_view, 5> SlotNames = {"slot0.sav", "slot1.sav", "slot2.sav",
                                                              "slot3.sav", "slot4.sav"};

// The slot names that exist in the working directory, in slot order.
std::vector<std::string> FindSaveSlots();

// Where a field lies in a slot file, whatever its type.
struct TFieldExtent {
  std::int64_t Offset;
  int Width;
  constexpr std::int64_t End() const { return Offset + Width; }
};

// A field of a slot file: a little-endian integer of type T at a fixed offset.
template <class T>
struct TSaveField {
  std::int64_t Offset;
  static constexpr int Width = sizeof(T);
  constexpr std::int64_t End() const { return Offset + Width; }
  constexpr operator TFieldExtent() const { return {Offset, Width}; }
};

inline constexpr TSaveField<std::int32_t> RoomCodePrimary{612};
inline constexpr TSaveField<std::int32_t> CentralHallState{2688};
inline constexpr TSaveField<std::int32_t> RoomCodeSecondary{11084};
inline constexpr TSaveField<std::int32_t> DoubleHState{14304};
inline constexpr TSaveField<std::uint16_t> CentralHallFlags{14615};  // odd offset: unaligned

enum TSaveRoom { srCentralHall, srSurveillanceRoom, srOther };

// The two room codes that together name a room.
struct TRoomCodes {
  std::int32_t Primary;
  std::int32_t Secondary;
};
inline constexpr TRoomCodes CentralHallCodes{117, 43};
inline constexpr TRoomCodes SurveillanceRoomCodes{114, 42};

TSaveRoom SaveRoomOf(std::int32_t Primary, std::int32_t Secondary);

// A slot file the program must not edit: too short to hold the fields, or a repair that
// could not be completed (the message then says what became of the save).
class ESaveFileError : public Exception {
 public:
  using Exception::Exception;
};

// Refuses, before anything is read, a file that ends before End.
void RequireLength(const TFileStream& Stream, std::int64_t End);
[[noreturn]] void RefuseAsTooShort(const TFileStream& Stream);

// The bytes of an integer, low byte first, and back.
template <class T>
std::array<unsigned char, sizeof(T)> LittleEndianBytes(T Value) {
  std::array<unsigned char, sizeof(T)> Bytes;
  auto Bits = static_cast<std::make_unsigned_t<T>>(Value);
  for (auto& Byte : Bytes) {
    Byte = static_cast<unsigned char>(Bits & 0xFFu);
    Bits = static_cast<std::make_unsigned_t<T>>(Bits >> 8);
  }
  return Bytes;
}

template <class T>
T FromLittleEndian(const std::array<unsigned char, sizeof(T)>& Bytes) {
  std::make_unsigned_t<T> Bits = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) {
    Bits = static_cast<std::make_unsigned_t<T>>((Bits << 8) | Bytes[i]);
  }
  return static_cast<T>(Bits);
}

// Reads a field at its offset; a file that ends inside it is refused as too short.
template <class T>
T ReadField(TFileStream& Stream, TSaveField<T> Field) {
  std::array<unsigned char, sizeof(T)> Bytes;
  Stream.Position = Field.Offset;
  if (Stream.Read(Bytes.data(), Field.Width) != Field.Width) RefuseAsTooShort(Stream);
  return FromLittleEndian<T>(Bytes);
}

// Writes a field at its offset; raises EWriteError unless every byte was stored.
template <class T>
void WriteField(TFileStream& Stream, TSaveField<T> Field, std::type_identity_t<T> Value) {
  const auto Bytes = LittleEndianBytes(Value);
  Stream.Position = Field.Offset;
  Stream.Write(Bytes.data(), Field.Width);
}
