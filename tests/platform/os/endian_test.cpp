#include "platform/os/endian.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace bp = bw::platform;

TEST(Endian, BigEndianRoundTrips) {
  uint8_t b[8];
  bp::StoreBE32(b, 0x11223344);
  EXPECT_EQ(b[0], 0x11);
  EXPECT_EQ(b[3], 0x44);
  EXPECT_EQ(bp::LoadBE32(b), 0x11223344u);
  bp::StoreBE16(b, 0xABCD);
  EXPECT_EQ(bp::LoadBE16(b), 0xABCD);
  bp::StoreBEDouble(b, -2.5);
  EXPECT_EQ(b[0], 0xC0);
  EXPECT_EQ(bp::LoadBEDouble(b), -2.5);
  static_assert(bp::FourCC("QZPC") == 0x515A5043u);
}
