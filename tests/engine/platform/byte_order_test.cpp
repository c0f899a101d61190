// The stored byte order: every multi-byte number is little-endian, whatever the machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/platform/PlatformByteOrder.h"

namespace {

TEST(ByteOrder, NumbersAreStoredLeastSignificantByteFirst) {
  uint8_t b[8] = {};
  byteorder::StoreU16(b, 0x1234);
  // The bytes themselves are compared, since a store and a load sharing the same wrong order would
  // cancel out in a round trip.
  EXPECT_EQ(std::vector<uint8_t>(b, b + 2), (std::vector<uint8_t>{0x34, 0x12}));
  // In two's complement -2 is 0xFFFFFFFE, so the FE byte comes first.
  byteorder::StoreI32(b, -2);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
  byteorder::StoreU64(b, 0x0102030405060708ull);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
  // 1.0 as an IEEE double: 3F F0 00 .. 00, stored from the low end.
  byteorder::StoreF64(b, 1.0);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(ByteOrder, LoadsReadWhatTheStoredLayoutHolds) {
  // One buffer serves every integer width. Its upper half ends in 0x9A, which has the top bit set,
  // so the signed loads must give negative numbers.
  const uint8_t b[8] = {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
  EXPECT_EQ(byteorder::LoadU16(b), 0x5678u);
  EXPECT_EQ(byteorder::LoadI16(b + 6), int16_t(0x9ABC));
  EXPECT_EQ(byteorder::LoadU32(b), 0x12345678u);
  EXPECT_EQ(byteorder::LoadI32(b + 4), int32_t(0x9ABCDEF0u));
  EXPECT_EQ(byteorder::LoadU64(b), 0x9ABCDEF012345678ull);
  EXPECT_EQ(byteorder::LoadI64(b), int64_t(0x9ABCDEF012345678ull));
  // The same bytes that the store test expects for 1.0, which ties the two directions together.
  const uint8_t one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(byteorder::LoadF64(one), 1.0);
}

}  // namespace
