// Growth: the derived lengths, the tapered stroke's coverage and bounds, the
// profile ramps, the figures (fixed preview, fresh figures, branch angles
// without randomness), the drag's cut, and figures laid on the canvas as one
// undo entry.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "BrushEngine/host/EngineState.h"
#include "app/colour/CurrentColours.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/effects/dialogs/Growth.h"
#include "app/effects/dialogs/effectsdialogs_wiring.h"
#include "rip/PicDB.h"
#include "rip/Random.h"
#include "support/picture_pixels.h"

namespace growth_test {
namespace {

using namespace bw::effectsdialogs;

TEST(GrowthDerived, DefaultsGiveTheDocumentedLengths) {
  const GrowthDerived d = growth_derive(GrowthSettings{});
  EXPECT_EQ(d.level_count, 8);
  EXPECT_EQ(d.branches[0], 3);
  EXPECT_EQ(d.branches[1], 3);
  EXPECT_EQ(d.branches[2], 2);
  EXPECT_NEAR(d.length_sum / 65536.0, 3.60, 0.005);
  EXPECT_NEAR(d.first_length / 65536.0, 55.5, 0.1);
  EXPECT_EQ(d.first_half_width, int32_t(12.5 * 65536));
}

TEST(GrowthStroke, HardAndSoftCoverageAndBounds) {
  GrowthCoverage c;
  c.reset(QDRect{0, 0, 20, 40});
  // A horizontal capsule along y = 10 from x = 10 to x = 30, half-width 2.
  const GrowthPoint a{10 << 16, 10 << 16}, b{30 << 16, 10 << 16};
  growth_stroke_segment(&c, a, b, 2 << 16, 2 << 16, true);
  EXPECT_EQ(c.at(10, 20), 255);  // on the axis
  EXPECT_EQ(c.at(10, 9), 255);   // inside the start cap
  EXPECT_EQ(c.at(15, 20), 0);    // well outside
  // The pixel whose centre is 2.5 from the axis: r - d = 2.5 - 2.5 = 0.
  EXPECT_EQ(c.at(12, 20), 0);
  EXPECT_EQ(c.at(11, 20), 255);
  GrowthCoverage soft;
  soft.reset(c.bounds);
  growth_stroke_segment(&soft, a, b, 2 << 16, 2 << 16, false);
  // 1 - d / r at d = 0.5, r = 2: 0.75 of 255 = 191.25.
  EXPECT_EQ(soft.at(10, 20), 191);
  EXPECT_LT(soft.at(11, 20), soft.at(10, 20));
  const QDRect r = growth_segment_bounds(a, b, 2 << 16, 2 << 16, true, c.bounds);
  EXPECT_EQ(r.left, 7);
  EXPECT_EQ(r.right, 33);
  EXPECT_EQ(r.top, 7);
  EXPECT_EQ(r.bottom, 13);
  const QDRect outside = growth_segment_bounds({100 << 16, 100 << 16}, {120 << 16, 100 << 16},
                                               65536, 65536, true, c.bounds);
  EXPECT_EQ(outside.bottom - outside.top, 0);
}

TEST(GrowthStroke, ProfileTables) {
  for (int16_t kind : {int16_t(1), int16_t(2), int16_t(4)}) {
    const std::vector<uint8_t> t = growth_profile_table(kind);
    ASSERT_EQ(t.size(), 4097u) << kind;
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[4096], 255);
    for (size_t i = 1; i < t.size(); ++i) ASSERT_GE(t[i], t[i - 1]);
  }
  EXPECT_EQ(growth_profile_table(1)[2048], 64);   // x^2 at 1/2
  EXPECT_EQ(growth_profile_table(4)[2048], 191);  // 1 - (1 - x)^2 at 1/2
  for (int16_t kind : {int16_t(3), int16_t(5), int16_t(6)})
    EXPECT_TRUE(growth_profile_table(kind).empty());
}

TEST(GrowthFigures, PreviewIsFixedAndFiguresAreFresh) {
  random_state_a = {12345, 1};
  const std::vector<uint32_t> first = growth_preview(GrowthSettings{}, 128, 0x00FF0000u);
  EXPECT_EQ(random_state_a.state, 12345);
  EXPECT_EQ(growth_preview(GrowthSettings{}, 128, 0x00FF0000u), first);
  EXPECT_NE(first, std::vector<uint32_t>(first.size(), 0x00FFFFFFu));
  GrowthSettings s;
  s.size = 60 << 16;
  const QDRect clip{0, 0, 200, 200};
  GrowthCoverage one, two;
  one.reset(clip);
  two.reset(clip);
  growth_figure(s, {100 << 16, 100 << 16}, &one, clip);
  growth_figure(s, {100 << 16, 100 << 16}, &two, clip);
  EXPECT_NE(one.values, two.values);
  // The bounds pass measures what the drawing pass draws from the same state.
  const RandomStateA saved = random_state_a;
  const QDRect measured = growth_figure(s, {100 << 16, 100 << 16}, nullptr, clip);
  random_state_a = saved;
  GrowthCoverage three;
  three.reset(clip);
  const QDRect drawn = growth_figure(s, {100 << 16, 100 << 16}, &three, clip);
  EXPECT_EQ(measured.left, drawn.left);
  EXPECT_EQ(measured.bottom, drawn.bottom);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      if (y < measured.top || y >= measured.bottom || x < measured.left || x >= measured.right) {
        ASSERT_EQ(three.at(y, x), 0) << y << "," << x;
      }
    }
}

TEST(GrowthFigures, WithoutRandomnessOneTreeSplitsSymmetrically) {
  GrowthSettings s;
  s.randomness = 0;
  s.main_branches = 1 << 16;
  s.levels = 3 << 16;
  s.size = 60 << 16;
  const QDRect clip{0, 0, 200, 200};
  GrowthCoverage c;
  c.reset(clip);
  growth_figure(s, {100 << 16, 100 << 16}, &c, clip);
  // One trunk along angle 0.5 turn of its sector (pointing left, x < 100),
  // then branches at +/- spread / 2: mirror-symmetric about y = 100.
  int drawn = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      const int mirror = 199 - y;
      ASSERT_NEAR(c.at(y, x), c.at(mirror, x), 1) << y << "," << x;
      drawn += c.at(y, x) != 0;
    }
  EXPECT_GT(drawn, 0);
}

TEST(GrowthDrag, ADragBeyondTheLargestBrushIsCut) {
  EXPECT_EQ(growth_drag_size(50, 65536, 1000), 50 << 16);
  EXPECT_EQ(growth_drag_size(50, 2 * 65536, 1000), 100 << 16);
  EXPECT_EQ(growth_drag_size(5000, 65536, 300), 300 << 16);
  EXPECT_EQ(growth_drag_size(5000, 2 * 65536, 300), 300 << 16);
}

class GrowthApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    install_effectsdialogs_services();
    reset_effectsdialogs_for_tests();
    doc_ = bwtest::NoisePicture(120, 120, "/docs/art/growth.rif", 9);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 120, 120};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    set_current_color(0x0000FF00u, false);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
    reset_effectsdialogs_for_tests();
  }
  canvas* doc_ = nullptr;
  EditArea view_;
};

TEST_F(GrowthApplyTest, FiguresPaintTheCurrentColourAndUndoTogether) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  bool opened = false;
  ASSERT_TRUE(growth_apply(doc_, {40 << 16, 40 << 16}, 30 << 16, &opened).ok());
  EXPECT_TRUE(opened);
  const std::vector<uint32_t> one = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(growth_apply(doc_, {80 << 16, 80 << 16}, 30 << 16, &opened).ok());
  const std::vector<uint32_t> two = bwtest::PicturePixels(doc_);
  EXPECT_NE(one, before);
  EXPECT_NE(two, one);
  // Full coverage is the colour itself; the selection byte stays.
  const uint32_t centre = GetPicturePixel(colour_plane_of(doc_), 40, 40);
  EXPECT_EQ(centre & 0x00FFFFFFu, 0x0000FF00u);
  EXPECT_EQ(centre >> 24, before[40 * 120 + 40] >> 24);
  finish_undo_entry();
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(GrowthApplyTest, TheFiguresEdgesFallOffAsTheBrushsProfile) {
  // The same figure with the straight ramp and with the x^2 profile: the
  // soft edge is fainter with the profile, the full middle the same.
  auto figure = [&](int32_t profile) {
    engine_host_store().variant.profile = profile;
    std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
    bool opened = false;
    EXPECT_TRUE(growth_apply(doc_, {60 << 16, 60 << 16}, 30 << 16, &opened).ok());
    std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
    finish_undo_entry();
    undo_command(false);
    int changed = 0;
    int64_t green = 0;
    for (size_t i = 0; i < after.size(); ++i)
      if (after[i] != before[i]) {
        ++changed;
        green += (after[i] >> 8) & 0xFF;
      }
    return std::pair<int, int64_t>{changed, green};
  };
  const auto straight = figure(0);
  const auto squared = figure(kGrowthProfileSquare);
  EXPECT_GT(straight.first, 0);
  EXPECT_NE(squared, straight);
  engine_host_store().variant.profile = 0;
}

}  // namespace
}  // namespace growth_test
