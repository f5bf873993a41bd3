// The smart-stroke planner's pieces on their own: the seed resource, the
// luminance and its disc blur (against a brute-force disc average), and the
// tracing with a stand-in painter that keeps every planned stroke.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/autopaint/AutoPaintingStyle.h"
#include "app/autopaint/SmartStrokes.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/ServiceSeams.h"
#include "platform/os/endian.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "rip/Random.h"

namespace {

using namespace bw::autopaint;

std::string SeedBytes(int16_t count, const std::vector<std::pair<uint32_t, uint32_t>>& seeds) {
  std::string out(2 + 12 * seeds.size(), '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  bw::platform::StoreBE16(p, uint16_t(count));
  for (size_t k = 0; k < seeds.size(); ++k) {
    bw::platform::StoreBE32(p + 2 + 12 * k, seeds[k].first);
    bw::platform::StoreBE32(p + 6 + 12 * k, seeds[k].second);
  }
  return out;
}

// The seed count is held to the records present; none is no plan.
TEST(SmartStrokeSeeds, CountIsHeldToTheResource) {
  const std::vector<std::pair<uint32_t, uint32_t>> two = {{0x80000000u, 0x40000000u},
                                                          {0xC0000000u, 0}};
  struct Case {
    int16_t count;
    size_t seeds;
  };
  for (const Case& c : {Case{2, 2}, Case{1, 1}, Case{99, 2}, Case{-3, 0}, Case{0, 0}}) {
    const std::string bytes = SeedBytes(c.count, two);
    std::vector<double> seeds;
    const bool ok = parse_smart_stroke_seeds(reinterpret_cast<const uint8_t*>(bytes.data()),
                                             bytes.size(), &seeds);
    EXPECT_EQ(ok, c.seeds > 0) << c.count;
    ASSERT_EQ(seeds.size(), 2 * c.seeds) << c.count;
    if (c.seeds > 0) {
      EXPECT_EQ(seeds[0], 0.5);
      EXPECT_EQ(seeds[1], 0.25);
    }
  }
  std::vector<double> seeds;
  EXPECT_FALSE(parse_smart_stroke_seeds(nullptr, 0, &seeds));
  const uint8_t one_byte = 1;
  EXPECT_FALSE(parse_smart_stroke_seeds(&one_byte, 1, &seeds));
}

// A plan with a luminance picture of the given bytes (row-major).
struct LuminancePlan {
  SmartStrokePlan plan;
  LuminancePlan(int32_t w, int32_t h, const std::vector<uint8_t>& bytes) {
    plan.width = w;
    plan.height = h;
    plan.points.assign(size_t(kPlanPointCapacity), stroke_point{});
    plan.luminance.Create(nullptr, int16_t(w), int16_t(h), int32_t(0xFF000000u), kPixelARGB, 1, 0.0,
                          0.0);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x)
        row[size_t(x)] = 0x00123456u | (uint32_t(bytes[size_t(y * w + x)]) << 24);
      WritePictureRow(plan.luminance.GetPicture(), y, 0, w, row.data());
    }
  }
  ~LuminancePlan() { FreeSmartStrokePlan(plan); }
  std::vector<uint32_t> Words() {
    std::vector<uint32_t> out(size_t(plan.width * plan.height));
    for (int32_t y = 0; y < plan.height; ++y)
      ReadPictureRow(plan.luminance.GetPicture(), y, 0, plan.width,
                     out.data() + size_t(y * plan.width));
    return out;
  }
};

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = uint8_t(seed >> 24);
  }
  return out;
}

TEST(SmartStrokeLuminance, WeightsAndDisc) {
  EXPECT_EQ(smart_luminance(0xFF0000), 77u);
  EXPECT_EQ(smart_luminance(0x00FF00), 150u);
  EXPECT_EQ(smart_luminance(0x0000FF), 28u);
  EXPECT_EQ(smart_luminance(0xFFFFFF), 255u);
  EXPECT_EQ(disc_pixel_count(4), 49);
  EXPECT_EQ(disc_pixel_count(0), 1);
  EXPECT_EQ(disc_half_widths(1), (std::vector<int32_t>{0, 1, 0}));
}

// The sliding sums give the disc average of the edge-repeated picture,
// four times over, and leave the low 24 bits; radius 0 changes nothing.
TEST(SmartStrokeLuminance, BlurIsFourDiscAveragesWithEdgesRepeated) {
  const int32_t w = 23;
  const int32_t h = 17;
  const std::vector<uint8_t> bytes = RandomBytes(size_t(w * h), 7);
  {
    LuminancePlan p(w, h, bytes);
    const std::vector<uint32_t> before = p.Words();
    ASSERT_TRUE(BlurLuminance(p.plan, QDRect{0, 0, int16_t(h), int16_t(w)}, 0.9));
    EXPECT_EQ(p.Words(), before);
  }
  for (int16_t r : {1, 3, 9, 100}) {
    LuminancePlan p(w, h, bytes);
    ASSERT_TRUE(BlurLuminance(p.plan, QDRect{0, 0, int16_t(h), int16_t(w)}, r + 0.7));
    std::vector<int32_t> v(bytes.begin(), bytes.end());
    const std::vector<int32_t> half = disc_half_widths(r);
    const int32_t n = disc_pixel_count(r);
    for (int pass = 0; pass < 4; ++pass) {
      std::vector<int32_t> next(v.size());
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          int32_t sum = 0;
          for (int32_t i = 0; i <= 2 * r; ++i)
            for (int32_t j = -half[size_t(i)]; j <= half[size_t(i)]; ++j) {
              const int32_t yy = std::clamp(y - r + i, 0, h - 1);
              const int32_t xx = std::clamp(x + j, 0, w - 1);
              sum += v[size_t(yy * w + xx)];
            }
          next[size_t(y * w + x)] = (sum + n / 2) / n;
        }
      v = next;
    }
    const std::vector<uint32_t> words = p.Words();
    for (size_t i = 0; i < words.size(); ++i) {
      ASSERT_EQ(int32_t(words[i] >> 24), v[i]) << "r " << r << " at " << i;
      ASSERT_EQ(words[i] & 0xFFFFFFu, 0x123456u);
    }
  }
}

// A radius from a style file beyond the ring's 201 rows is held to 100;
// a cancel in the blur's progress gives false.
TEST(SmartStrokeLuminance, HugeRadiusIsHeldAndCancelGivesFalse) {
  LuminancePlan p(12, 9, RandomBytes(108, 3));
  EXPECT_TRUE(BlurLuminance(p.plan, QDRect{0, 0, 9, 12}, 1.0e6));
  const std::vector<uint32_t> words = p.Words();
  for (uint32_t w : words) EXPECT_EQ(w >> 24, words[0] >> 24);

  LuminancePlan q(12, 9, RandomBytes(108, 4));
  ServicesShellServices shell;
  shell.user_cancel_pending = [] { return true; };
  bw::seams::install(shell);
  EXPECT_FALSE(BlurLuminance(q.plan, QDRect{0, 0, 9, 12}, 2.0));
  bw::seams::install(ServicesShellServices{});
  clear_user_cancelled();
}

struct Traced {
  std::vector<std::vector<stroke_point>> strokes;
  std::vector<int32_t> intervals;
};
Traced& traced() {
  static Traced t;
  return t;
}
bool KeepStroke(SmartStrokePlan& plan, int32_t interval) {
  traced().strokes.emplace_back(plan.points.begin(), plan.points.begin() + plan.pointCount);
  traced().intervals.push_back(interval);
  return true;
}

// A flat source never finds an edge: every step goes down the picture
// within pi/20 of pi/2; a sampling too small for an interval plays every
// point; a limited search that cannot reach the end paints nothing.
TEST(SmartStrokeTrace, FlatSourceStepsDownAndSmallSamplingPlaysEveryPoint) {
  LuminancePlan p(120, 90, std::vector<uint8_t>(120 * 90, 140));
  p.plan.paint = &KeepStroke;
  p.plan.seeds = {0.5, 0.1, 0.25, 0.3};
  p.plan.seedCount = 2;
  traced() = {};
  const TraceResult r = TraceSmartStrokes(p.plan, 1, false, 15, 0.0, 4.0, 5.0, 2.0, 8.0, 0.25, 0.0);
  EXPECT_EQ(r.strokes, 2);
  EXPECT_FALSE(r.stopped);
  ASSERT_EQ(traced().strokes.size(), 2u);
  for (size_t s = 0; s < traced().strokes.size(); ++s) {
    const std::vector<stroke_point>& pts = traced().strokes[s];
    EXPECT_GE(pts.size(), 10u);
    EXPECT_LE(pts.size(), 32u);
    EXPECT_EQ(traced().intervals[s], 1);
    EXPECT_EQ(pts[0].pressure, 65536);
    EXPECT_EQ(pts[0].wheel, 65536);
    for (size_t i = 1; i < pts.size(); ++i) {
      const double a = std::atan2(double(pts[i].y - pts[i - 1].y), double(pts[i].x - pts[i - 1].x));
      EXPECT_NEAR(a, std::numbers::pi / 2, std::numbers::pi / 20 + 1e-4);
    }
  }
  EXPECT_EQ(traced().strokes[0][0].x, 60 * 65536);
  EXPECT_EQ(traced().strokes[0][0].y, 9 * 65536);

  traced() = {};
  EXPECT_EQ(TraceSmartStrokes(p.plan, 1, true, 15, 0.5, 4.0, 5.0, 2.0, 8.0, 0.25, 0.5).strokes, 0);
  EXPECT_TRUE(traced().strokes.empty());
}

// A step follows the contour: beside a vertical edge (dark left, light
// right) the strokes run along it, not across.
TEST(SmartStrokeTrace, StrokesFollowAnEdge) {
  std::vector<uint8_t> bytes(100 * 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) bytes[size_t(y * 100 + x)] = x < 50 ? 20 : 220;
  LuminancePlan p(100, 100, bytes);
  p.plan.paint = &KeepStroke;
  p.plan.seeds = {0.48, 0.2};
  p.plan.seedCount = 1;
  traced() = {};
  ASSERT_EQ(TraceSmartStrokes(p.plan, 1, false, 15, 0.0, 4.0, 5.0, 5.0, 5.0, 0.0, 1.0).strokes, 1);
  const std::vector<stroke_point>& pts = traced().strokes[0];
  EXPECT_LT(std::abs(pts.back().x - pts.front().x), 4 * 65536);
  EXPECT_GT(std::abs(pts.back().y - pts.front().y), 12 * 65536);
}

// Below 20 pixels on the short side the longest stroke is shorter than
// the shortest: L is then minLen below it and maxLen otherwise.
TEST(SmartStrokeTrace, LengthRuleOnATinyCanvas) {
  const double maxLen = std::min(std::max(10.0, 4.0 * 8.0), double(15 / 2));
  EXPECT_LT(maxLen, 10.0);
  EXPECT_EQ(smart_stroke_length(5.0, 10.0, maxLen), 10.0);
  EXPECT_EQ(smart_stroke_length(12.0, 10.0, maxLen), maxLen);
  EXPECT_EQ(smart_stroke_length(15.0, 10.0, 40.0), 15.0);
  EXPECT_EQ(smart_stroke_length(50.0, 10.0, 40.0), 40.0);

  LuminancePlan p(40, 15, std::vector<uint8_t>(40 * 15, 9));
  p.plan.paint = &KeepStroke;
  p.plan.seeds = {0.5, 0.5};
  p.plan.seedCount = 1;
  traced() = {};
  ASSERT_EQ(TraceSmartStrokes(p.plan, 1, false, 15, 0.0, 4.0, 5.0, 2.0, 8.0, 0.25, 0.25).strokes,
            1);
  // x is about 20 (the average), at least minLen: L is maxLen (7).
  EXPECT_EQ(traced().strokes[0].size(), 7u);
}

// Automatic sizes: sqrt(A), then half, then three quarters of that; the
// edge search is limited from the third automatic pass; a negative size
// is the current size; no pass, no sizes.
TEST(SmartStrokeTrace, AutomaticPassSizes) {
  SmartStrokeStyle style;
  style.passCount = 4;
  style.brushSize[3] = -65536;
  style.detailsThreshold[3] = 32768;
  const std::vector<PassSize> sizes = smart_pass_sizes(style, 400.0, 7.0);
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_DOUBLE_EQ(sizes[0].size, 20.0);
  EXPECT_DOUBLE_EQ(sizes[1].size, 10.0);
  EXPECT_DOUBLE_EQ(sizes[2].size, 7.5);
  EXPECT_FALSE(sizes[0].limitSearch);
  EXPECT_FALSE(sizes[1].limitSearch);
  EXPECT_TRUE(sizes[2].limitSearch);
  EXPECT_DOUBLE_EQ(sizes[3].size, 7.0);
  EXPECT_TRUE(sizes[3].limitSearch);
  style.passCount = 0;
  EXPECT_TRUE(smart_pass_sizes(style, 400.0, 7.0).empty());
  style.passCount = 300;  // from a file: held to twenty passes
  EXPECT_EQ(smart_pass_sizes(style, 400.0, 7.0).size(), size_t(kMaxSmartPasses));
}

// The point buffer holds 1200 points: a stroke ends there.
TEST(SmartStrokeTrace, PointBufferIsBounded) {
  SmartStrokePlan plan;
  plan.points.assign(size_t(kPlanPointCapacity), stroke_point{});
  ASSERT_TRUE(StartPlannedStroke(plan, 1.5, 2.25));
  EXPECT_EQ(plan.points[0].x, 98304);
  EXPECT_EQ(plan.points[0].y, 147456);
  while (AppendStrokeStep(plan, 0.5, -0.25)) {
  }
  EXPECT_EQ(plan.pointCount, kPlanPointCapacity);
  EXPECT_EQ(plan.points[1].x, 98304 + 32768);
  // trunc(-16384 + 0.5) toward zero.
  EXPECT_EQ(plan.points[1].y, 147456 - 16383);
  EXPECT_FALSE(StartPlannedStroke(plan, 0, 0));
}

}  // namespace
