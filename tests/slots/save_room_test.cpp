#include <gtest/gtest.h>

#include <climits>

#include "slots/save_slot_file.h"

namespace {

struct RoomCase {
  std::int32_t Primary, Secondary;
  TSaveRoom Room;
};

class SaveRoomOfTest : public testing::TestWithParam<RoomCase> {};

TEST_P(SaveRoomOfTest, BothCodesMustMatchOneRoom) {
  EXPECT_EQ(SaveRoomOf(GetParam().Primary, GetParam().Secondary), GetParam().Room);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SaveRoomOfTest,
    testing::Values(RoomCase{117, 43, srCentralHall}, RoomCase{114, 42, srSurveillanceRoom},
                    RoomCase{117, 42, srOther}, RoomCase{114, 43, srOther}, RoomCase{0, 0, srOther},
                    RoomCase{43, 117, srOther}, RoomCase{117 + 256, 43, srOther},
                    RoomCase{114, 42 - 65536, srOther}, RoomCase{INT_MIN, INT_MAX, srOther}));

TEST(FieldBytes, LittleEndianAndUnaligned) {
  EXPECT_EQ(FromLittleEndian<std::uint16_t>({0x18, 0x01}), 0x0118);
  EXPECT_EQ(FromLittleEndian<std::int32_t>({0xFE, 0xFF, 0xFF, 0xFF}), -2);
  EXPECT_EQ(LittleEndianBytes<std::int32_t>(117), (std::array<unsigned char, 4>{117, 0, 0, 0}));
  EXPECT_EQ(LittleEndianBytes<std::uint16_t>(0xFEE7), (std::array<unsigned char, 2>{0xE7, 0xFE}));
}

}  // namespace
