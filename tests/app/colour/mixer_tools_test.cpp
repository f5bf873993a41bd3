// The mixer's stroke pipeline (history, spacing, quads, the scanline fill)
// and the oil and smear tools built on it.
#include "app/colour/MixerTools.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/colour/CurrentColours.h"
#include "app/colour/MixerPad.h"

namespace mixer_tools_test {

// A tool that records what the pipeline asks of it.
struct Recorder : CColorMixToolBase {
  std::vector<MixerPoint> steps;
  std::map<std::pair<int32_t, int32_t>, int> shaded;
  std::vector<std::pair<MixerVector, float>> params;  // (s, v), coverage
  std::vector<float> coverages;
  bool make_scratch = true;

  uint8_t StartStroke(MixerPad& pad, const MixerPoint&, MixerRect*, int ch) override {
    return make_scratch ? SaveUnderRect(pad, {0, 0, 8, 8}, ch, false) : 0;
  }
  uint8_t PaintStep(MixerPad& pad, const MixerPoint& p, MixerRect* r, int ch) override {
    steps.push_back(p);
    MixerVector l, rr;
    EdgePoints(channel(ch), p.xy(), &l, &rr);
    PaintSegment(pad, l, rr, r, ch);
    return 0;
  }
  uint8_t FinishStroke(MixerPad&, const MixerPoint&, MixerRect*, int) override { return 0; }
  void ShadePixel(MixerPad&, uint32_t*, MixerVector sv, float, int32_t x, int32_t y, float cov,
                  int) override {
    ++shaded[{x, y}];
    params.push_back({sv, cov});
    coverages.push_back(cov);
  }
  void PickUp(MixerPad&, MixerVector, MixerVector, int) override {}
  using CColorMixToolBase::EdgePoints;
};

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_current_colours_for_tests();
    ASSERT_EQ(pad.SetSize(kMixerPadSize, kMixerPadSize), 0);
    tool.SetSize(10);
  }
  void TearDown() override { reset_current_colours_for_tests(); }
  MixerPad pad;
  Recorder tool;
};

TEST_F(Pipeline, TheFirstSampleFillsTheHistoryAndNearbyDragsPaintNothing) {
  ASSERT_EQ(tool.BeginStroke(pad, MixerPoint(100, 100), 0), 0);
  for (const MixerVector& h : tool.channel(0).history) EXPECT_EQ(h, (MixerVector{100, 100}));
  // Samples that stay within two pixels of the smoothed point only pull h0.
  for (float x : {100.5f, 101.0f, 101.5f, 101.2f}) {
    ASSERT_EQ(tool.ContinueStroke(pad, MixerPoint(x, 100), 0), 0);
  }
  EXPECT_TRUE(tool.steps.empty());
  EXPECT_TRUE(tool.shaded.empty());
}

TEST_F(Pipeline, StepsAreSpacedAtLeastTwoPixelsApartWhateverTheSampleRate) {
  ASSERT_EQ(tool.BeginStroke(pad, MixerPoint(100, 100), 0), 0);
  for (int i = 1; i <= 40; ++i)
    ASSERT_EQ(tool.ContinueStroke(pad, MixerPoint(100 + 3.0f * i, 100 + 1.0f * i), 0), 0);
  ASSERT_GT(tool.steps.size(), 10u);
  for (size_t i = 1; i < tool.steps.size(); ++i)
    EXPECT_GT((tool.steps[i].xy() - tool.steps[i - 1].xy()).Length(), 2.1f) << i;
  EXPECT_EQ(tool.channel(0).steps, int32_t(tool.steps.size()));
  EXPECT_FALSE(tool.shaded.empty());
}

TEST_F(Pipeline, DraggingWithoutAScratchBufferIsRefused) {
  tool.make_scratch = false;
  ASSERT_EQ(tool.BeginStroke(pad, MixerPoint(100, 100), 0), 0);
  EXPECT_EQ(tool.ContinueStroke(pad, MixerPoint(150, 100), 0), 6);
  EXPECT_TRUE(tool.steps.empty());
}

TEST_F(Pipeline, TheChangedRectangleHoldsTheQuadWithAMargin) {
  Recorder::Channel& c = tool.channel(0);
  c.left = {10.2f, 20.0f};
  c.right = {30.0f, 20.4f};
  MixerRect r;
  tool.PaintSegment(pad, {10.0f, 40.0f}, {30.6f, 40.0f}, &r, 0);
  EXPECT_LE(r.left, 9);
  EXPECT_LE(r.top, 19);
  EXPECT_GE(r.right, 31);
  EXPECT_GE(r.bottom, 41);
  EXPECT_EQ(c.left, (MixerVector{10.0f, 40.0f})) << "the new edge is stored";
}

TEST_F(Pipeline, QuadsOutsideThePadAreSkippedAndPartOutsideClipped) {
  const struct {
    MixerVector a, b, c, d;
  } outside[] = {
      {{-30, 10}, {-10, 10}, {-30, 30}, {-10, 30}},
      {{1700, 10}, {1710, 10}, {1700, 30}, {1710, 30}},
      {{10, -40}, {30, -40}, {10, -20}, {30, -20}},
      {{10, 1640}, {30, 1640}, {10, 1660}, {30, 1660}},
  };
  for (const auto& q : outside) tool.FillQuad(pad, q.a, q.b, q.c, q.d, 0);
  EXPECT_TRUE(tool.shaded.empty());
  tool.FillQuad(pad, {-10, -10}, {10, -10}, {-10, 10}, {10, 10}, 0);
  ASSERT_FALSE(tool.shaded.empty());
  for (const auto& [at, n] : tool.shaded) {
    EXPECT_GE(at.first, 0);
    EXPECT_GE(at.second, 0);
  }
}

TEST_F(Pipeline, ASquareQuadIsFilledOnceWithFullCoverageInsideAndItsParameters) {
  // Previous edge at y = 10, new edge at y = 30, left side x = 10.
  tool.FillQuad(pad, {10, 10}, {30, 10}, {10, 30}, {30, 30}, 0);
  ASSERT_FALSE(tool.shaded.empty());
  for (const auto& [at, n] : tool.shaded) {
    EXPECT_EQ(n, 1) << at.first << "," << at.second;
    EXPECT_GE(at.first, 9);
    EXPECT_LE(at.first, 31);
    EXPECT_GE(at.second, 10);
    EXPECT_LE(at.second, 30);
  }
  EXPECT_EQ(tool.shaded.count({20, 20}), 1u);
  for (size_t i = 0; i < tool.params.size(); ++i) {
    const auto& [sv, cov] = tool.params[i];
    EXPECT_GE(sv.x, 0.0f);
    EXPECT_LE(sv.x, 1.0f);
    EXPECT_GE(cov, 0.0f);
    EXPECT_LE(cov, 1.0f);
  }
}

TEST_F(Pipeline, ATwistedQuadIsUntangledRatherThanDrawnAsABowTie) {
  Recorder::Channel& c = tool.channel(0);
  c.direction = {0, 1};
  c.previous_direction = {0, -1};  // a sharp turn
  c.left = {10, 50};
  c.right = {40, 50};
  MixerRect r;
  // The new edge crosses the stored one.
  tool.PaintSegment(pad, {40, 60}, {10, 40}, &r, 0);
  EXPECT_FALSE(tool.shaded.empty());
  for (const auto& [at, n] : tool.shaded) EXPECT_EQ(n, 1);
}

TEST_F(Pipeline, SegmentHelpersReportMissesWithTheMarker) {
  EXPECT_EQ(tool.IntersectSegments({0, 0}, {10, 0}, {0, 5}, {10, 5}).x, kNoCrossing);
  EXPECT_EQ(tool.IntersectSegments({0, 0}, {10, 10}, {0, 10}, {10, 0}), (MixerVector{5, 5}));
  EXPECT_EQ(tool.SegmentCrossingX({0, 0}, {10, 10}, 20), kNoCrossing);
  EXPECT_EQ(tool.SegmentCrossingX({0, 0}, {10, 0}, 0), kNoCrossing) << "horizontal";
  EXPECT_EQ(tool.LineCrossingX({0, 0}, {10, 10}, 20), 20.0f);
}

// --- The oil and smear tools ---

class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_current_colours_for_tests();
    reset_engine_host_for_tests();
    reset_colors();
    set_current_color(0x2060C0, false);
  }
  void TearDown() override {
    reset_current_colours_for_tests();
    reset_engine_host_for_tests();
  }
  static void Ready(MixerPad& pad) {
    ASSERT_EQ(pad.SetSize(kMixerPadSize, kMixerPadSize), 0);
    pad.Oil().InitProfiles();
    pad.Smear().InitProfiles();
  }
  // A stroke with a lead-in, a drag that turns back and a release.
  static void Stroke(MixerPad& pad, CColorMixToolBase& tool) {
    for (int i = 0; i <= 5; ++i) tool.FeedPoint(pad, MixerPoint(195.0f + i, 200), 0);
    ASSERT_EQ(tool.BeginStroke(pad, MixerPoint(200, 200, 0.5f), 0), 0);
    for (int i = 1; i <= 30; ++i)
      ASSERT_EQ(tool.ContinueStroke(pad, MixerPoint(200.0f + 4 * i, 200.0f + i, 0.5f), 0), 0);
    for (int i = 29; i >= 10; --i)
      ASSERT_EQ(tool.ContinueStroke(pad, MixerPoint(200.0f + 4 * i, 210.0f + i, 0.5f), 0), 0);
    ASSERT_EQ(tool.EndStroke(pad, MixerPoint(240, 220, 0.5f), 0), 0);
  }
};

TEST_F(Tools, ProfilesAreSymmetricAndFallOffAtTheEdges) {
  CColorMixOilPaint oil;
  CColorMixSmearTool smear;
  oil.InitProfiles();
  smear.InitProfiles();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(oil.CoverageProfile()[size_t(i)], oil.CoverageProfile()[size_t(99 - i)]);
    EXPECT_EQ(oil.PickupProfile()[size_t(i)], oil.PickupProfile()[size_t(99 - i)]);
  }
  EXPECT_NEAR(oil.CoverageProfile()[0], 0.0022, 0.0001);
  EXPECT_FLOAT_EQ(oil.PickupProfile()[0], 0.7f);
  EXPECT_FLOAT_EQ(oil.PickupProfile()[50], 0.05f);
  EXPECT_EQ(smear.CoverageProfile()[0], 0.0f);
  EXPECT_EQ(smear.CoverageProfile()[50], 1.0f);
}

TEST_F(Tools, AnOilPressWithoutMovementLeavesOneDabAndASmearNothing) {
  MixerPad pad;
  Ready(pad);
  ASSERT_EQ(pad.Oil().BeginStroke(pad, MixerPoint(300, 300), 0), 0);
  ASSERT_EQ(pad.Oil().EndStroke(pad, MixerPoint(300, 300), 0), 0);
  const int32_t side = mixer_round(24 * 1.42 + 1);
  int painted = 0;
  const uint32_t* px = pad.GetPixels();
  for (int y = 0; y < kMixerPadSize; ++y)
    for (int x = 0; x < kMixerPadSize; ++x) {
      const uint32_t p = px[size_t(y) * kMixerPadSize + size_t(x)];
      if (p == 0) continue;
      ++painted;
      EXPECT_LE(std::abs(x - 300), side / 2 + 1);
      EXPECT_LE(std::abs(y - 300), side / 2 + 1);
      EXPECT_EQ(p & 0xFFFFFF, 0x2060C0u);
    }
  EXPECT_GT(painted, 20);
  // The noise leaves the blot ragged: fewer pixels than the full quad.
  EXPECT_LT(painted, 24 * 12);
  EXPECT_EQ(pad.ChangedRect().Width(), side);

  const std::vector<uint32_t> before(px, px + size_t(kMixerPadSize) * kMixerPadSize);
  ASSERT_EQ(pad.Smear().BeginStroke(pad, MixerPoint(300, 300), 0), 0);
  ASSERT_EQ(pad.Smear().EndStroke(pad, MixerPoint(300, 300), 0), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), pad.GetPixels()));
}

TEST_F(Tools, ALowPaintLoadFadesTheDeposit) {
  MixerPad pad;
  Ready(pad);
  CColorMixOilPaint& oil = pad.Oil();
  CColorMixToolBase::Channel& c = oil.channel(0);
  c.phase = 2;
  c.colour.fill(0xFFFF0000u);
  c.previous_colour = c.colour;
  const auto deposit = [&](int32_t amount) {
    c.amount.fill(amount);
    c.previous_amount.fill(amount);
    uint32_t pixel = 0;
    oil.ShadePixel(pad, &pixel, {0.5f, 0.5f}, 24, 0, 0, 1.0f, 0);
    return int32_t(pixel >> 24);
  };
  const int32_t full = deposit(kFullPaint);
  ASSERT_GT(full, 200);
  EXPECT_NEAR(deposit(500), full / 2, 1);
  EXPECT_EQ(deposit(0), 0) << "an empty brush lays nothing down";
}

TEST_F(Tools, PickingUpAlongAPointOnlyRemembersTheBrush) {
  MixerPad pad;
  Ready(pad);
  CColorMixOilPaint& oil = pad.Oil();
  CColorMixToolBase::Channel& c = oil.channel(0);
  c.colour.fill(0xFF00FF00u);
  c.amount.fill(1234);
  oil.PickUp(pad, {10, 10}, {10.000001f, 10}, 0);
  EXPECT_EQ(c.previous_colour, c.colour);
  EXPECT_EQ(c.previous_amount[5], 1234);
  EXPECT_EQ(c.amount[5], 1234);
}

TEST_F(Tools, ASmearOverAnEmptyPadPicksUpNothing) {
  MixerPad pad;
  Ready(pad);
  CColorMixSmearTool& smear = pad.Smear();
  smear.StartStroke(pad, MixerPoint(100, 100), nullptr, 0);
  smear.PickUp(pad, {100, 80}, {100, 120}, 0);
  for (uint32_t colour : smear.channel(0).colour) EXPECT_EQ(colour, 0u);
  for (int32_t amount : smear.channel(0).amount) EXPECT_EQ(amount, 0);
}

TEST_F(Tools, TheSmearDragsPaintThatIsAlreadyThere) {
  MixerPad pad;
  Ready(pad);
  Stroke(pad, pad.Oil());
  const std::vector<uint32_t> painted(pad.GetPixels(),
                                      pad.GetPixels() + size_t(kMixerPadSize) * kMixerPadSize);
  CColorMixSmearTool& smear = pad.Smear();
  for (int i = 0; i <= 5; ++i) smear.FeedPoint(pad, MixerPoint(255, 150.0f + i), 0);
  ASSERT_EQ(smear.BeginStroke(pad, MixerPoint(255, 160), 0), 0);
  for (int i = 1; i <= 30; ++i)
    ASSERT_EQ(smear.ContinueStroke(pad, MixerPoint(255, 160.0f + 4 * i), 0), 0);
  ASSERT_EQ(smear.EndStroke(pad, MixerPoint(255, 280), 0), 0);
  bool changed = false;
  for (size_t i = 0; i < painted.size() && !changed; ++i)
    changed = painted[i] != pad.GetPixels()[i];
  EXPECT_TRUE(changed);
  // It never brings in a colour that was not on the pad: blue stays the
  // strongest channel of every pixel it left.
  for (size_t i = 0; i < painted.size(); ++i) {
    const uint32_t p = pad.GetPixels()[i];
    if (p >> 24 == 0) continue;
    EXPECT_GE(p & 0xFF, (p >> 16) & 0xFF) << i;
  }
}

TEST_F(Tools, DoublingBackTurnsTheBrushOnce) {
  MixerPad pad;
  Ready(pad);
  CColorMixOilPaint& oil = pad.Oil();
  for (int i = 0; i <= 5; ++i) oil.FeedPoint(pad, MixerPoint(295.0f + i, 300), 0);
  ASSERT_EQ(oil.BeginStroke(pad, MixerPoint(300, 300), 0), 0);
  for (int i = 1; i <= 20; ++i)
    ASSERT_EQ(oil.ContinueStroke(pad, MixerPoint(300.0f + 4 * i, 300), 0), 0);
  const uint8_t before = oil.channel(0).reversed;
  for (int i = 19; i >= 0; --i)
    ASSERT_EQ(oil.ContinueStroke(pad, MixerPoint(300.0f + 4 * i, 300), 0), 0);
  EXPECT_NE(oil.channel(0).reversed, before);
}

TEST_F(Tools, TheSameSamplesPaintTheSamePixels) {
  std::vector<uint32_t> first;
  for (int run = 0; run < 2; ++run) {
    MixerPad pad;
    Ready(pad);
    Stroke(pad, pad.Oil());
    Stroke(pad, pad.Smear());
    const uint32_t* px = pad.GetPixels();
    std::vector<uint32_t> pixels(px, px + size_t(kMixerPadSize) * kMixerPadSize);
    if (run == 0) {
      first = std::move(pixels);
      EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](uint32_t p) { return p != 0; }));
    } else {
      EXPECT_TRUE(first == pixels);
    }
  }
}

TEST_F(Tools, DirtyBrushModePublishesTheBristlesAtTheEnd) {
  MixerPad pad;
  Ready(pad);
  pad.ToggleDirtyBrush();
  Stroke(pad, pad.Oil());
  ASSERT_TRUE(pad.BristleColoursValid());
  EXPECT_TRUE(pad.PatchValid());
  EXPECT_EQ(pad.BristleColours()[50] & 0xFFFFFF, 0x2060C0u);
  // The next stroke loads the shared bristles instead of the colour.
  set_current_color(0xFF0000, false);
  pad.Oil().StartStroke(pad, MixerPoint(800, 800), nullptr, 1);
  EXPECT_EQ(pad.Oil().channel(1).colour[50] & 0xFFFFFF, 0x2060C0u);
}

}  // namespace mixer_tools_test
