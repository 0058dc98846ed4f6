#include "tools/save_image.h"

#include <fstream>
#include <stdexcept>

namespace {

template <class T>
void Put(std::vector<unsigned char>& Bytes, std::size_t Offset, T Value) {
  auto Bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(Value));
  for (std::size_t i = 0; i < sizeof(T) && Offset + i < Bytes.size(); ++i) {
    Bytes[Offset + i] = static_cast<unsigned char>(Bits >> (8 * i));
  }
}

}  // namespace

std::vector<unsigned char> TSaveImage::Bytes() const {
  std::vector<unsigned char> Bytes(Length);
  std::uint32_t State = Seed ? Seed : 1;  // xorshift32: cheap, and never all zeros
  for (auto& Byte : Bytes) {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    Byte = static_cast<unsigned char>(State);
  }
  Put(Bytes, 612, RoomCodePrimary);
  Put(Bytes, 2688, CentralHallState);
  Put(Bytes, 11084, RoomCodeSecondary);
  Put(Bytes, 14304, DoubleHState);
  Put(Bytes, 14615, CentralHallFlags);
  return Bytes;
}

void TSaveImage::WriteTo(const std::filesystem::path& Path) const {
  const auto Data = Bytes();
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
  if (!Out.flush()) throw std::runtime_error("Cannot write " + Path.string());
}

TSaveImage CentralHallSave() { return TSaveImage{}; }

TSaveImage SurveillanceRoomSave() {
  TSaveImage Image;
  Image.RoomCodePrimary = 114;
  Image.RoomCodeSecondary = 42;
  return Image;
}

std::vector<unsigned char> ReadWholeFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw std::runtime_error("Cannot read " + Path.string());
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}
