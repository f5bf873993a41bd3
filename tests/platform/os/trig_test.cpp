#include "platform/os/trig.h"

#include <gtest/gtest.h>

TEST(FixedTrig, ArcTangentInSixteenSixteenRadians) {
  EXPECT_EQ(::FixATan2(0x10000, 0), 0);
  EXPECT_EQ(::FixATan2(0x10000, 0x10000), 51472);  // pi/4
  EXPECT_EQ(::FixATan2(0, 5), 102944);             // pi/2
  EXPECT_EQ(::FixATan2(-1, 0), 205887);            // pi, rounded (pi * 65536 = 205887.4)
  EXPECT_EQ(::FixATan2(0, -3), -102944);
  EXPECT_EQ(::FixATan2(0, 0), 0);
}

TEST(FixedTrig, CosineAndSineAsFractions) {
  EXPECT_EQ(::FracCos(0), 0x40000000);
  EXPECT_EQ(::FracSin(0), 0);
  EXPECT_EQ(::FracSin(102944), 0x40000000);  // sin(pi/2 rounded) = 1 - 1e-11
  EXPECT_EQ(::FracCos(102944), -4783);       // the angle is just above pi/2
  EXPECT_EQ(::FracCos(51472), 759248434);    // cos(0.785398...) * 2^30
  EXPECT_EQ(::FracSin(-51472), -::FracSin(51472));
}
