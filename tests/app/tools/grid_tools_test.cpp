#include "app/tools/GridControls.h"
#include "app/tools/GridTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/ViewOverlays.h"
#include "foundation/VXFlippers.h"
#include "platform/os/endian.h"
#include "tool_fixture.h"

namespace gridtoolstest {

using namespace Quarn::Brushwerk::Tools;

struct Segment {
  DoublePoint a, b;
  uint32_t colour;
};
std::vector<Segment> GoldenSegments(const GoldenGridParam& p, int16_t w, int16_t h) {
  std::vector<Segment> out;
  golden_grid_segments(p, w, h, [&](DoublePoint a, DoublePoint b, uint32_t c) {
    out.push_back({a, b, c});
  });
  return out;
}
std::vector<Segment> LayoutSegments(const LayoutGridParam& p, int16_t w, int16_t h) {
  std::vector<Segment> out;
  layout_grid_segments(p, w, h, [&](DoublePoint a, DoublePoint b, uint32_t c) {
    out.push_back({a, b, c});
  });
  return out;
}
size_t CountOf(const std::vector<Segment>& s, uint32_t colour) {
  size_t n = 0;
  for (const Segment& x : s) n += x.colour == colour;
  return n;
}

TEST(GridRecords, PresetBytesFollowTheStoredLayout) {
  InstallResourceFlippers();
  // Every field at its stored offset: the flipper swaps them field by field.
  GoldenGridParam g = golden_grid_defaults();
  uint8_t golden[kGoldenPresetBytes];
  std::memcpy(golden, &g, sizeof golden);
  ASSERT_TRUE(RunResourceFlipper(bw::platform::FourCC("GGPS"), 128, golden, sizeof golden, true));
  EXPECT_EQ(golden[0], 2);
  EXPECT_EQ(bw::platform::LoadBE64(golden + 2), std::bit_cast<uint64_t>(100.0));
  EXPECT_EQ(bw::platform::LoadBE32(golden + 20), 0x000176BCu);
  EXPECT_EQ(bw::platform::LoadBE32(golden + 26), 0x0002993Cu);
  EXPECT_EQ(bw::platform::LoadBE32(golden + 32), 0x00E11E2Eu);
  EXPECT_EQ(bw::platform::LoadBE16(golden + 52), 75);
  EXPECT_EQ(bw::platform::LoadBE16(golden + 54), 15);

  LayoutGridParam l = layout_grid_defaults();
  uint8_t layout[kLayoutPresetBytes];
  std::memcpy(layout, &l, sizeof layout);
  ASSERT_TRUE(RunResourceFlipper(bw::platform::FourCC("LGPS"), 128, layout, sizeof layout, true));
  EXPECT_EQ(bw::platform::LoadBE16(layout + 2), 3);
  EXPECT_EQ(bw::platform::LoadBE16(layout + 4), 3);
  EXPECT_EQ(bw::platform::LoadBE64(layout + 8), std::bit_cast<uint64_t>(100.0));
  EXPECT_EQ(bw::platform::LoadBE32(layout + 50), 0x0045398Cu);
  EXPECT_EQ(bw::platform::LoadBE32(layout + 56), 0x00016F3Eu);
  EXPECT_EQ(bw::platform::LoadBE16(layout + 60), 100);
}

TEST(GoldenGridDrawing, DefaultsFitALandscapeRectangleCutOnTheLeft) {
  const GoldenGridParam p = golden_grid_defaults();
  const std::vector<Segment> s = GoldenSegments(p, 1000, 500);
  // Limited by the height: 1000 - trunc(500 φ) = 191, 95 off each side.
  ASSERT_GE(s.size(), 5u);
  EXPECT_EQ(s[0].a.x, 95);
  EXPECT_EQ(s[0].a.y, 0);
  EXPECT_EQ(s[0].b.x, 905);
  EXPECT_EQ(s[2].a.y, 500);
  // The first square (500) leaves the left: the new edge at 905 - 309.
  const auto first_cut = std::find_if(s.begin() + 4, s.end(),
                                      [&](const Segment& x) { return x.colour == p.gridColor; });
  ASSERT_NE(first_cut, s.end());
  EXPECT_EQ(first_cut->a.x, 596);
  EXPECT_EQ(first_cut->b.x, 596);
  EXPECT_EQ(first_cut->b.y, 500);
  // Each subdivision draws a quarter circle of 157 segments.
  EXPECT_EQ(CountOf(s, p.spiralColor) % 157, 0u);
  EXPECT_GT(CountOf(s, p.spiralColor), 0u);
  EXPECT_EQ(CountOf(s, p.axisColor), 3u);
}

TEST(GoldenGridDrawing, LevelsAndTinyPicturesDrawNoSubdivision) {
  GoldenGridParam none = golden_grid_defaults();
  none.levels = 0;
  const struct {
    GoldenGridParam p;
    int16_t w, h;
  } cases[] = {{none, 1000, 500}, {golden_grid_defaults(), 5, 3}};
  for (const auto& c : cases) {
    const std::vector<Segment> s = GoldenSegments(c.p, c.w, c.h);
    EXPECT_EQ(CountOf(s, c.p.gridColor), 4u);  // the border only
    EXPECT_EQ(CountOf(s, c.p.spiralColor), 0u);
    EXPECT_EQ(CountOf(s, c.p.axisColor), 3u);
  }
}

TEST(GoldenGridDrawing, RotationTurnsEveryPointAboutTheCentre) {
  GoldenGridParam p = golden_grid_defaults();
  p.spiralOn = p.axisOn = false;
  p.levels = 0;
  p.angle = std::numbers::pi / 2;
  const std::vector<Segment> s = GoldenSegments(p, 1000, 500);
  // (95, 0) about (500, 250) by a quarter turn: (250, 655).
  ASSERT_EQ(s.size(), 4u);
  EXPECT_NEAR(s[0].a.x, 250, 1e-4);
  EXPECT_NEAR(s[0].a.y, 655, 1e-4);
}

TEST(LayoutGridDrawing, DefaultsDivideThePictureIntoThirds) {
  const LayoutGridParam p = layout_grid_defaults();
  const std::vector<Segment> s = LayoutSegments(p, 300, 150);
  ASSERT_EQ(s.size(), 8u);
  const double xs[] = {0, 100, 200, 300}, ys[] = {0, 50, 100, 150};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s[i].colour, uint32_t{p.verticalColor});
    EXPECT_EQ(s[i].a.x, xs[i]);
    EXPECT_EQ(s[i].a.y, 0);
    EXPECT_EQ(s[i].b.y, 150);
    EXPECT_EQ(s[4 + i].colour, uint32_t{p.horizontalColor});
    EXPECT_EQ(s[4 + i].a.y, ys[i]);
    EXPECT_EQ(s[4 + i].b.x, 300);
  }
}

TEST(LayoutGridDrawing, ACountOfZeroSkipsThatDirection) {
  LayoutGridParam p = layout_grid_defaults();
  p.verticalCount = 0;
  std::vector<Segment> s = LayoutSegments(p, 300, 150);
  EXPECT_EQ(CountOf(s, p.verticalColor), 0u);
  EXPECT_EQ(CountOf(s, p.horizontalColor), 4u);
  p.horizontalCount = 0;
  EXPECT_TRUE(LayoutSegments(p, 300, 150).empty());
}

template <typename T>
T Copy(T v) {
  return v;
}

class GridToolTest : public tooltest::ToolFixture {};

struct Drawn {
  std::vector<uint32_t> colours;
};
Drawn& drawn() {
  static Drawn d;
  return d;
}
void RecordLine(void*, DoublePoint, DoublePoint, uint32_t colour, int32_t) {
  drawn().colours.push_back(colour);
}

TEST_F(GridToolTest, NewDocumentHasHiddenDefaultGridsDrawnWithTheirOpacity) {
  canvas* doc = Document(300, 150);
  const GoldenGridParam g = golden_grid_param(doc);
  EXPECT_FALSE(g.visible);
  EXPECT_TRUE(same_golden_grid(g, golden_grid_defaults()));
  const LayoutGridParam l = layout_grid_param(doc);
  EXPECT_TRUE(same_layout_grid(l, layout_grid_defaults()));

  drawn() = Drawn{};
  golden_grid_drawing(doc, nullptr, &RecordLine);
  ASSERT_FALSE(drawn().colours.empty());
  // 75 % of 65536 is 49152, 191 of 255 in the colour's top byte.
  EXPECT_EQ(drawn().colours[0], 0xBF0176BCu);
  drawn() = Drawn{};
  layout_grid_drawing(doc, nullptr, &RecordLine);
  ASSERT_EQ(drawn().colours.size(), 8u);
  EXPECT_EQ(drawn().colours[0], 0xFF45398Cu);
}

TEST_F(GridToolTest, DragMovesOnlyAShownGridAndResetRestoresTheHiddenDefaults) {
  canvas* doc = Document(200, 100);
  static constexpr int32_t kIdentity[4] = {0x10000, 0, 0, 0x10000};
  set_view_transform(&doc->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 0x10000, kIdentity);
  CGoldenTool golden;
  golden.MouseDown(Event(doc, 10, 10));
  golden.MouseDrag(Event(doc, 30, 60));
  golden.MouseUp(Event(doc, 30, 60));
  EXPECT_EQ(Copy(golden_grid_param(doc).offsetX), 0);
  EXPECT_FALSE(DocumentIsChanged(doc));

  doc->grid_settings.enabled = 1;
  golden.MouseDown(Event(doc, 10, 10));
  golden.MouseDrag(Event(doc, 30, 60));
  golden.MouseUp(Event(doc, 30, 60));
  EXPECT_DOUBLE_EQ(Copy(golden_grid_param(doc).offsetX), 0.25);
  EXPECT_DOUBLE_EQ(Copy(golden_grid_param(doc).offsetY), 0.2);
  EXPECT_TRUE(DocumentIsChanged(doc));
  golden.Reset();
  const GoldenGridParam g = golden_grid_param(doc);
  EXPECT_TRUE(same_golden_grid(g, golden_grid_defaults()));

  CProportionalGridTool layout;
  doc->layout_grid_settings.enabled = 1;
  layout.MouseDown(Event(doc, 0, 0));
  layout.MouseDrag(Event(doc, 50, 100));
  layout.MouseUp(Event(doc, 50, 100));
  EXPECT_DOUBLE_EQ(Copy(layout_grid_param(doc).offsetX), 0.5);
  EXPECT_DOUBLE_EQ(Copy(layout_grid_param(doc).offsetY), 0.5);
  layout.Reset();
  EXPECT_FALSE(Copy(layout_grid_param(doc).visible));
  EXPECT_EQ(Copy(layout_grid_param(doc).offsetX), 0);
}

}  // namespace gridtoolstest
