// The liquid-ink layer: its making, contour coverage, relief shading and
// the hooks through which the layer commands reach it.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "app/document/model/FloaterKinds.h"
#include "app/document/picture_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/wetmedia/ImpastoMap.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "app/wetmedia/wetmedia_wiring.h"
#include "rip/PicDB.h"

namespace {

class LiquidInkTest : public doctest::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_wetmedia_for_tests();
    install_wetmedia_services();
    doc_ = Doc(20, 24, 0xFFFFFF);
    ASSERT_NE(doc_, nullptr);
    layer* made = document_wet_media_services().new_liquid_ink_layer(doc_, nullptr);
    layer_ = as_liquid_ink_layer(made);
    ASSERT_NE(layer_, nullptr);
  }
  void TearDown() override {
    release_cruiser(layer_);
    reset_wetmedia_for_tests();
    PictureTest::TearDown();
  }
  void Height(int y, int x, float h) {
    const uint32_t w = std::bit_cast<uint32_t>(h);
    ASSERT_TRUE(WritePictureRow(layer_->depth_plane.GetPicture(), y, x, 1, &w));
  }
  void Ink(int y, int x, uint32_t c) {
    ASSERT_TRUE(WritePictureRow(layer_->wet_plane.GetPicture(), y, x, 1, &c));
  }
  uint32_t Shown(int y, int x) { return GetPicturePixel(layer_->colour_plane.GetPicture(), y, x); }
  canvas* doc_ = nullptr;
  liquid_ink_layer_record* layer_ = nullptr;
};

TEST(LiquidInkCoverage, ContourCasesGiveTheAreaOnTheInkSide) {
  struct Case {
    float h00, h01, h10, h11, threshold, coverage;
  } cases[] = {
      {1, 1, 1, 1, 0, 1.0f},       // all inside
      {-1, -1, -1, -1, 0, 0.0f},   // all outside
      {0, 0, 0, 0, 0, 0.0f},       // at the threshold counts as outside
      {1, -1, -1, -1, 0, 0.125f},  // one corner: triangle 0.5 x 0.5 / 2
      {-1, 1, 1, 1, 0, 0.875f},    // three corners
      {1, 1, -1, -1, 0, 0.5f},     // two adjacent: trapezoid
      {1, -3, 1, -3, 0, 0.25f},    // two adjacent, crossing at a quarter
      {1, -1, -1, 1, 0, 0.25f},    // opposite corners (case 9)
      {-1, 1, 1, -1, 0, 0.25f},    // opposite corners (case 6)
      {2, 0, 0, 0, 1, 0.125f},     // a raised threshold
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(liquid_ink_coverage(c.h00, c.h01, c.h10, c.h11, c.threshold), c.coverage)
        << c.h00 << " " << c.h01 << " " << c.h10 << " " << c.h11;
}

TEST_F(LiquidInkTest, ANewLayerIsEmptyAndShowsNothing) {
  EXPECT_EQ(layer_->kind, kFloaterLiquidInk);
  EXPECT_EQ(layer_->threshold, 0.0f);
  EXPECT_EQ(layer_->relief, 0.0f);
  float ambient;
  std::memcpy(&ambient, layer_->light, 4);
  EXPECT_EQ(ambient, 0.3f);
  EXPECT_EQ(std::bit_cast<float>(GetPicturePixel(layer_->depth_plane.GetPicture(), 3, 3)),
            kNoInkHeight);
  EXPECT_GE(liquid_ink_row_length(), layer_->width + 1);
  EXPECT_NE(liquid_ink_scratch_area(0), nullptr);
  EXPECT_EQ(liquid_ink_scratch_bytes(), 120000);
  EXPECT_EQ(liquid_ink_row_buffer(0, 100000), nullptr);

  wet_layer_kind(kFloaterLiquidInk).shade_rect(layer_, nullptr);
  for (int y : {0, 10, 19})
    for (int x : {0, 12, 23}) EXPECT_EQ(Shown(y, x) >> 24, 255u) << y << "," << x;
}

TEST_F(LiquidInkTest, InkAboveTheThresholdShowsWithSoftEdges) {
  for (int y = 4; y < 10; ++y)
    for (int x = 4; x < 10; ++x) {
      Height(y, x, 1.0f);
      Ink(y, x, 0xFF336699u);
    }
  // Bottom-right corner of the plane: its missing neighbours repeat it.
  Height(19, 23, 1.0f);
  Ink(19, 23, 0x00112233u);
  wet_layer_kind(kFloaterLiquidInk).shade_rect(layer_, nullptr);
  EXPECT_EQ(Shown(6, 6), 0x00336699u);  // four corners inside: opaque ink
  // Heights bend toward the threshold (1 stays 1, -0.5 becomes -sqrt 0.5),
  // so an edge crosses at t = 1 / (1 + sqrt 0.5) from the ink.
  EXPECT_EQ(Shown(9, 9) >> 24, 211u);  // one corner inside: (1 - t^2 / 2) x 255
  EXPECT_EQ(Shown(12, 12) >> 24, 255u);
  EXPECT_EQ(Shown(19, 23), 0x00112233u);
  EXPECT_EQ(Shown(19, 22) >> 24, 106u);  // the last row repeated: (1 - t) x 255

  // Options reach only liquid-ink layers; lit ink differs from flat ink.
  ASSERT_TRUE(wet_layer_kind(kFloaterLiquidInk).set_options(layer_, 0.0f, 2.0f));
  EXPECT_EQ(layer_->relief, 2.0f);
  EXPECT_FALSE(wet_layer_kind(kFloaterLiquidInk).set_options(doc_, 0.0f, 2.0f));
  Height(6, 7, 4.0f);
  wet_layer_kind(kFloaterLiquidInk).shade_rect(layer_, nullptr);
  ASSERT_NE(doc_->emap, nullptr);  // shading gave the canvas its lighting map
  EXPECT_EQ(Shown(6, 6) >> 24, 0u);
  EXPECT_NE(Shown(6, 6) & 0xFFFFFFu, 0x336699u);
}

// A layer of several tiles shaded whole and over a stroke's rectangle:
// the team's slices of rows give the one-thread picture at any size.
TEST_F(LiquidInkTest, ShadingSharedByRowsGivesTheOneThreadPicture) {
  canvas* big = Doc(500, 600, 0xFFFFFF);
  ASSERT_NE(big, nullptr);
  liquid_ink_layer_record* ink =
      as_liquid_ink_layer(document_wet_media_services().new_liquid_ink_layer(big, nullptr));
  ASSERT_NE(ink, nullptr);
  ink->relief = 1.5f;
  ink->threshold = 0.1f;
  std::vector<uint32_t> heights(600), colours(600);
  for (int y = 0; y < 500; ++y) {
    for (int x = 0; x < 600; ++x) {
      const float h = std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.07f) + 0.2f;
      heights[size_t(x)] = std::bit_cast<uint32_t>(h);
      colours[size_t(x)] = 0x00102030u * uint32_t((x / 7 + y / 5) % 7 + 1);
    }
    ASSERT_TRUE(WritePictureRow(ink->depth_plane.GetPicture(), y, 0, 600, heights.data()));
    ASSERT_TRUE(WritePictureRow(ink->wet_plane.GetPicture(), y, 0, 600, colours.data()));
  }
  auto shown = [&](const QDRect* rect) {
    // (what a shade leaves unwritten shows as this)
    const std::vector<uint32_t> stale(600, 0x5A5A5A5Au);
    for (int y = 0; y < 500; ++y)
      EXPECT_TRUE(WritePictureRow(ink->colour_plane.GetPicture(), y, 0, 600, stale.data()));
    wet_layer_kind(kFloaterLiquidInk).shade_rect(ink, rect);
    std::vector<uint32_t> out(size_t(500) * 600);
    for (int y = 0; y < 500; ++y)
      GetPictureRow(ink->colour_plane.GetPicture(), int16_t(y), 0, 600, &out[size_t(y) * 600]);
    return out;
  };
  const int team = omp_get_max_threads();
  // A long stroke, and a short one across a tile corner (a few tens of
  // thousands of pixels, shared all the same).
  const QDRect stroke{37, 101, 433, 517}, short_stroke{205, 190, 290, 460};
  for (const QDRect* rect : {static_cast<const QDRect*>(nullptr), &stroke, &short_stroke}) {
    SCOPED_TRACE(rect != nullptr ? rect->right - rect->left : 0);
    omp_set_num_threads(1);
    const std::vector<uint32_t> one = shown(rect);
    // (every pixel of the rectangle is shaded, and none beyond it)
    const int64_t outside =
        rect != nullptr ? 500 * 600 - (rect->bottom - rect->top) * (rect->right - rect->left) : 0;
    EXPECT_EQ(std::count(one.begin(), one.end(), 0x5A5A5A5Au), outside);
    for (int threads : {2, 3, 8}) {
      omp_set_num_threads(threads);
      EXPECT_EQ(shown(rect), one) << threads << " threads";
    }
  }
  omp_set_num_threads(team);
  release_cruiser(ink);
}

// The relief is lit as a height field over rows that grow downward: a
// slope faces the side it falls toward, and the light brightens the side
// that faces it.
TEST_F(LiquidInkTest, TheLightBrightensTheSlopeThatFacesIt) {
  layer_->relief = 1.0f;
  Renderer::CEmap map;
  map.init_lightvec();
  struct Case {
    const char* light_from;
    double x, y;
    float facing_h01, facing_h10;  // heights right of and below h00 = 0
  };
  // From the left: ink rising to the right faces left. From above (row 0):
  // ink rising downward faces up.
  const Case cases[] = {{"the left", -1.0, 0.0, 0.5f, 0.0f}, {"above", 0.0, -1.0, 0.0f, 0.5f}};
  for (const Case& c : cases) {
    map.set_light(c.x, c.y, 1.0);
    const uint32_t facing =
        shade_liquid_ink_pixel(*layer_, &map, 0x808080, 0.0f, c.facing_h01, c.facing_h10);
    const uint32_t away =
        shade_liquid_ink_pixel(*layer_, &map, 0x808080, 0.0f, -c.facing_h01, -c.facing_h10);
    EXPECT_GT(facing & 0xFF, away & 0xFF) << "light from " << c.light_from << std::hex
                                          << ": facing 0x" << facing << ", away 0x" << away;
  }
}

TEST_F(LiquidInkTest, CopiesKeepTheirSettings) {
  layer_->threshold = 0.25f;
  layer_->relief = 3.0f;
  layer* copy = document_wet_media_services().new_liquid_ink_layer(doc_, nullptr);
  ASSERT_NE(as_liquid_ink_layer(copy), nullptr);
  wet_layer_kind(kFloaterLiquidInk).copy_settings(copy, layer_);
  EXPECT_EQ(as_liquid_ink_layer(copy)->threshold, 0.25f);
  EXPECT_EQ(as_liquid_ink_layer(copy)->relief, 3.0f);
  release_cruiser(copy);
}

TEST_F(LiquidInkTest, NewLiquidInkLayerIsLinkedAndRecorded) {
  static std::vector<int16_t> recorded;
  recorded.clear();
  install_seam_member(&DocumentScriptServices::record_simple_command,
                      [](int16_t type) { recorded.push_back(type); });
  liquid_ink_layer_record* l = new_liquid_ink_layer(true, false).value_or(nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(first_child(doc_), l);
  // Like a new watercolour layer: over the canvas and 50 pixels beyond it.
  EXPECT_EQ(l->bounds.top, -50);
  EXPECT_EQ(l->bounds.left, -50);
  EXPECT_EQ(l->bounds.bottom, 20 + 50);
  EXPECT_EQ(l->bounds.right, 24 + 50);
  EXPECT_EQ(l->origin_h, -50);
  EXPECT_EQ(l->content_v, 50);
  EXPECT_NE(l->margin_layer, 0);
  EXPECT_GE(l->width, 24 + 100);
  EXPECT_EQ(recorded, (std::vector<int16_t>{kRecordCreateLiquidInkLayer}));
  // Without the selection commands the new layer still becomes current, so
  // the stroke that made it paints on it; a second one replaces it there.
  EXPECT_EQ(doc_->current_floater, l);
  liquid_ink_layer_record* above = new_liquid_ink_layer(true, true).value_or(nullptr);
  ASSERT_NE(above, nullptr);
  EXPECT_EQ(doc_->current_floater, above);
  EXPECT_EQ(l->selected, 0);
}

}  // namespace
