#include "app/framework/DrawingRoutines.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ut = Quarn::Brushwerk::Utility;
namespace cg = bw::platform::cg;

namespace {

int Channel(uint32_t pixel, int shift) {
  return static_cast<int>((pixel >> shift) & 0xFF);
}

TEST(DrawingRoutines, GradientsRunFromTopToBottomOfTheBounds) {
  const ut::ColorARGB black = ut::ColorARGB::FromValue(0xFF000000);
  const ut::ColorARGB white = ut::ColorARGB::FromValue(0xFFFFFFFF);
  cg::Context context(40, 256);
  ut::DrawGradientRect(context, black, white, {0, 0, 40, 256}, {0, 0, 40, 256});
  EXPECT_LE(Channel(context.PixelAt(5, 0), 16), 1);
  EXPECT_GE(Channel(context.PixelAt(5, 255), 16), 254);
  EXPECT_EQ(Channel(context.PixelAt(5, 0), 24), 255);

  // A strip of the lower half shows the lower half's colours, cut at its
  // offset in the bounds; nothing outside it is painted.
  cg::Context strip(40, 256);
  ut::DrawGradientRect(strip, black, white, {10, 128, 20, 128}, {0, 0, 40, 256});
  EXPECT_NEAR(Channel(strip.PixelAt(15, 128), 8), 128, 1);
  EXPECT_GE(Channel(strip.PixelAt(15, 255), 8), 254);
  EXPECT_EQ(strip.PixelAt(5, 200), 0u);
  EXPECT_EQ(strip.PixelAt(15, 100), 0u);
}

TEST(DrawingRoutines, RoundedRectanglesAreClosedPaths) {
  cg::Context context(100, 100);
  ut::AddRoundedRectPath(context, 10, 10, 50, 30, 0, 8);
  const auto plain = context.CopyPath();
  ASSERT_FALSE(plain.empty());
  for (const auto& element : plain) EXPECT_NE(element.kind, cg::PathElement::kCurveTo);

  for (const double corner : {8.0, 40.0}) {
    SCOPED_TRACE(corner);
    cg::Context rounded(100, 100);
    ut::AddRoundedRectPath(rounded, 10, 10, 50, 30, corner, corner / 2);
    const auto path = rounded.CopyPath();
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(path.front().kind, cg::PathElement::kMoveTo);
    EXPECT_DOUBLE_EQ(path.front().points[0], 60);
    EXPECT_DOUBLE_EQ(path.front().points[1], 25);
    EXPECT_EQ(std::count_if(path.begin(), path.end(),
                            [](const auto& e) { return e.kind == cg::PathElement::kClose; }),
              1);
  }
  // Filled, the corner pixel stays empty and the middle is painted.
  cg::Context filled(100, 100);
  ut::AddRoundedRectPath(filled, 10, 10, 50, 30, 8, 8);
  filled.FillPath({1, 0, 0, 1});
  EXPECT_EQ(filled.PixelAt(10, 10), 0u);
  EXPECT_EQ(filled.PixelAt(35, 25), 0xFFFF0000u);
  EXPECT_EQ(filled.PixelAt(59, 25), 0xFFFF0000u);
}

}  // namespace
