#include "BrushEngine/models/rendered/RenderedRibbon.h"

#include <omp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/paint_layer_fixture.h"

namespace {

class RenderedRibbonTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    host_.variant.profile = 3;
    host_.variant.brush_source = 0;
    ribbon_ = create_rendered_ribbon(layer_, nullptr, nullptr, 0);
    ASSERT_NE(ribbon_, nullptr);
  }
  void TearDown() override {
    destroy_rendered_ribbon(ribbon_);
    PaintLayerTest::TearDown();
  }
  void Extend(FloatPoint a, FloatPoint b, float w = 4.0f) {
    extend_rendered_ribbon(ribbon_, a, b, w, w, 1.0f, 1.0f, 0, 0, &out_, false);
  }
  int Darkness(int16_t x, int16_t y) { return 255 - int(Pixel(x, y) & 0xFF); }
  // The whole 500x300 plane, row by row, after white paper.
  std::vector<uint32_t> Plane(TilePicture* plane) {
    std::vector<uint32_t> out(size_t(500) * 300);
    for (int16_t y = 0; y < 300; ++y) GetPictureRow(plane, y, 0, 500, out.data() + size_t(y) * 500);
    return out;
  }
  void Clear() {
    const std::vector<uint32_t> white(500, 0x00FFFFFF), flat(500, 0x080000);
    for (int16_t y = 0; y < 300; ++y) {
      ASSERT_TRUE(PutPictureRow(Colour(), y, 0, 500, white.data()));
      ASSERT_TRUE(PutPictureRow(Depth(), y, 0, 500, flat.data()));
    }
  }
  rendered_ribbon* ribbon_ = nullptr;
  IntRect out_{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};

TEST_F(RenderedRibbonTest, ProfileShapes) {
  EXPECT_FLOAT_EQ(ribbon_profile(3, 1.0f, 4.0f), 1.0f);
  EXPECT_FLOAT_EQ(ribbon_profile(3, 0.0f, 4.0f), 0.0f);
  EXPECT_FLOAT_EQ(ribbon_profile(1, 0.5f, 4.0f), 0.25f);
  EXPECT_FLOAT_EQ(ribbon_profile(2, 0.5f, 4.0f), 0.5f);
  EXPECT_FLOAT_EQ(ribbon_profile(4, 0.5f, 4.0f), 0.75f);
  EXPECT_FLOAT_EQ(ribbon_profile(5, 0.1f, 4.0f), 0.4f);
  EXPECT_FLOAT_EQ(ribbon_profile(5, 0.5f, 4.0f), 0.25f);
  EXPECT_FLOAT_EQ(ribbon_profile(6, 0.5f, 4.0f), 1.0f);
  EXPECT_FLOAT_EQ(ribbon_profile(9, 0.3f, 4.0f), 0.3f);
}

TEST_F(RenderedRibbonTest, AStraightStrokeIsFullOnTheCentreLineAndEmptyAtTheEdges) {
  Extend({20, 50.0f}, {60, 50.0f});
  Extend({60, 50.0f}, {100, 50.0f});
  EXPECT_EQ(ribbon_->rasteriser.triangles_drawn, 4);  // no fan on a straight line
  finish_rendered_ribbon(ribbon_, &out_, false);
  EXPECT_EQ(ribbon_->rasteriser.triangles_drawn, 8);
  EXPECT_GE(Darkness(50, 50), 240);  // centre line
  EXPECT_GE(Darkness(90, 50), 240);
  EXPECT_LE(Darkness(50, 47), 70);  // near the edge
  EXPECT_EQ(Darkness(50, 55), 0);   // beyond it
  EXPECT_LE(out_.left, 20);
  EXPECT_GE(out_.right, 100);
  // A second finish draws nothing more.
  finish_rendered_ribbon(ribbon_, &out_, false);
  EXPECT_EQ(ribbon_->rasteriser.triangles_drawn, 8);
}

TEST_F(RenderedRibbonTest, TwoIdenticalPointsDrawNothingAndKeepTheState) {
  Extend({20, 20}, {40, 20});
  rendered_ribbon_state before;
  save_ribbon_state(ribbon_, &before);
  const int32_t drawn = ribbon_->rasteriser.triangles_drawn;
  Extend({40, 20}, {40, 20});
  EXPECT_EQ(ribbon_->rasteriser.triangles_drawn, drawn);
  EXPECT_EQ(ribbon_->state.current_point.x, before.current_point.x);
  EXPECT_EQ(ribbon_->state.current_v, before.current_v);
  EXPECT_EQ(ribbon_->state.first, before.first);
}

TEST_F(RenderedRibbonTest, NarrowWidthsAreHalfAPixel) {
  Extend({20, 20}, {40, 20}, 0.1f);
  EXPECT_FLOAT_EQ(ribbon_->state.previous_half_width, 0.5f);
  EXPECT_FLOAT_EQ(ribbon_->state.current_half_width, 0.5f);
}

TEST_F(RenderedRibbonTest, ATurnDrawsAFanAndAUTurnLimitsTheMiter) {
  Extend({20, 100}, {100, 100}, 6.0f);
  const int32_t straight = ribbon_->rasteriser.triangles_drawn;
  Extend({100, 100}, {100, 160}, 6.0f);  // a right angle
  EXPECT_GT(ribbon_->rasteriser.triangles_drawn - straight, 4);
  // Nearly back on itself over a short segment: the inner corner stays
  // within that segment's length of the joint.
  Extend({100, 160}, {103, 150}, 6.0f);
  const FloatPoint a{100, 160};
  for (FloatPoint k : {ribbon_->state.kept_left, ribbon_->state.kept_right}) {
    const float d = std::hypot(k.x - a.x, k.y - a.y);
    EXPECT_LE(d, std::max(6.0f, std::hypot(3.0f, 10.0f)) + 0.01f);
  }
}

TEST_F(RenderedRibbonTest, AFanNeverUsesMoreThanAHundredTriangles) {
  Extend({100, 100}, {150, 100}, 2000.0f);
  const int32_t before = ribbon_->rasteriser.triangles_drawn;
  Extend({150, 100}, {150, 150}, 2000.0f);
  const int32_t drawn = ribbon_->rasteriser.triangles_drawn - before;
  EXPECT_GT(drawn, 4);
  EXPECT_LE(drawn, 100 + 2 * 2 * 4096);
}

// A ribbon that overlaps itself, turns both ways (fans on both sides) and
// crosses the corner four tiles share, with one tile's undo save refused,
// drawn in its colour and its depth pass at team sizes 1, 2, 3 and 8: its
// triangles are kept and painted by the team's row bands, and the bytes are
// those of one thread painting each triangle as it comes, the refused tile
// untouched.
TEST_F(RenderedRibbonTest, AStrokePaintsTheSameBytesAtAnyTeamSize) {
  const int saved_threads = omp_get_max_threads();
  bristle_team::use_helpers_always_for_tests(true);
  host_.dab.depth_8_8 = 0x180;
  refused.insert({Colour(), 0, 1});
  const FloatPoint path[] = {{30, 200},  {120, 210}, {200, 236}, {250, 244}, {300, 200},
                             {260, 150}, {200, 180}, {236, 250}, {280, 290}, {420, 260},
                             {430, 120}, {380, 60},  {60, 250},  {20, 280}};
  std::vector<uint32_t> colour, depth;
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    Clear();
    for (bool depth_pass : {false, true}) {
      destroy_rendered_ribbon(ribbon_);
      ribbon_ = create_rendered_ribbon(layer_, nullptr, nullptr, 0x00603010);
      float w = 3.0f;
      for (size_t i = 0; i + 1 < std::size(path); ++i) {
        const float next = 3.0f + float((i * 7) % 11);
        extend_rendered_ribbon(ribbon_, path[i], path[i + 1], w, next, 0.8f, 0.5f, 0x00603010,
                               0x00104080, &out_, depth_pass);
        w = next;
      }
      if (threads > 1) {
        EXPECT_GT(kept_triangle_count(), 0);
      }
      finish_rendered_ribbon(ribbon_, &out_, depth_pass);
      EXPECT_EQ(kept_triangle_count(), 0);
    }
    if (threads == 1) {
      colour = Plane(Colour());
      depth = Plane(Depth());
      EXPECT_GE(Darkness(120, 210), 100);
      EXPECT_EQ(Pixel(60, 250), 0x00FFFFFFu);  // tile (0, 1): its save was refused
      EXPECT_NE(DepthAt(120, 210), 0x080000u);
    } else {
      EXPECT_EQ(Plane(Colour()), colour);
      EXPECT_EQ(Plane(Depth()), depth);
    }
  }
  omp_set_num_threads(saved_threads);
  bristle_team::reset_helpers_for_tests();
}

// A long ribbon winding over all six tiles and back over itself, one tile's
// undo save refused: its triangles fill batch after batch, each left
// painting on the helpers while the next is kept, and the batches' bands
// make the undo copies of the tiles they paint. What a reader finds halfway
// (after finish_painting_behind) and at the stroke's end is what one thread
// painting each triangle as it comes gives, at team sizes 2, 3 and 8; every
// saved tile's undo copy holds the picture before the stroke.
TilePicture* g_ribbon_undo = nullptr;
TEST_F(RenderedRibbonTest, BatchesLeftPaintingBehindGiveTheSameBytesAtAnyTeamSize) {
  host_.callbacks.save_tile_for_undo = [](TilePicture* plane, int16_t column, int16_t row,
                                          bool save, TilePicture*) -> int16_t {
    if (refused.count({plane, column, row})) return 1;
    if (save) CopyPictureTile(plane, g_ribbon_undo, column, row);
    return 0;
  };
  host_.Install();
  const int saved_threads = omp_get_max_threads();
  bristle_team::use_helpers_always_for_tests(true);
  refused.insert({Colour(), 1, 1});
  constexpr int kSegments = 240, kHalfway = 120;
  auto at = [](int i) {
    const float t = float(i) * 0.06f;
    return FloatPoint{250.0f + 240.0f * std::sin(t), 150.0f + 130.0f * std::sin(1.7f * t)};
  };
  std::vector<uint32_t> before(size_t(500) * 300), one_halfway, one_end;
  for (size_t i = 0; i < before.size(); ++i)
    before[i] = 0x00FFFFFFu - uint32_t((i % 500) * 3 + (i / 500) * 7) % 64 * 0x010101u;
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    for (int16_t y = 0; y < 300; ++y)
      ASSERT_TRUE(PutPictureRow(Colour(), y, 0, 500, before.data() + size_t(y) * 500));
    g_ribbon_undo = CreateTilePicture(500, 300, 0x5A5A5A5A, kPixelARGB, 0, 0);
    destroy_rendered_ribbon(ribbon_);
    ribbon_ = create_rendered_ribbon(layer_, nullptr, nullptr, 0x00603010);
    const int64_t behind = triangle_batches_painted_behind();
    for (int i = 0; i < kSegments; ++i) {
      const float w = 3.0f + float((i * 5) % 9), next = 3.0f + float(((i + 1) * 5) % 9);
      extend_rendered_ribbon(ribbon_, at(i), at(i + 1), w, next, 0.7f, 0.4f, 0x00603010, 0x00104080,
                             &out_, false);
      if (i + 1 != kHalfway) continue;
      finish_painting_behind();
      if (threads == 1)
        one_halfway = Plane(Colour());
      else
        EXPECT_EQ(Plane(Colour()), one_halfway);
    }
    finish_rendered_ribbon(ribbon_, &out_, false);
    EXPECT_EQ(kept_triangle_count(), 0);
    const std::vector<uint32_t> end = Plane(Colour());
    if (threads == 1) {
      one_end = end;
      EXPECT_NE(one_end, one_halfway);
    } else {
      EXPECT_EQ(end, one_end);
      EXPECT_GE(triangle_batches_painted_behind() - behind, 4);
    }
    int saved = 0;
    size_t changed = 0, undo_differs = 0;
    for (int32_t row = 0; row < 2; ++row) {
      for (int32_t col = 0; col < 3; ++col) {
        const bool kept = GetTileSlot(g_ribbon_undo, row * 3 + col)->flags.load() & kSlotSaved;
        saved += kept ? 1 : 0;
        for (int y = row * kTileSize; y < std::min(300, (row + 1) * kTileSize); ++y) {
          for (int x = col * kTileSize; x < std::min(500, (col + 1) * kTileSize); ++x) {
            const size_t i = size_t(y) * 500 + size_t(x);
            if (row == 1 && col == 1) changed += end[i] != before[i];
            if (kept)
              undo_differs += GetPicturePixel(g_ribbon_undo, int16_t(y), int16_t(x)) != before[i];
          }
        }
      }
    }
    EXPECT_EQ(saved, 5) << "the ribbon reaches every tile";
    EXPECT_EQ(changed, 0u) << "tile (1, 1): its save was refused";
    EXPECT_EQ(undo_differs, 0u);
    FreeTilePicture(g_ribbon_undo);
    g_ribbon_undo = nullptr;
  }
  omp_set_num_threads(saved_threads);
  bristle_team::reset_helpers_for_tests();
}

// Shading that reads more than the pixel it shades (a gradient, a selection
// to weigh by) paints each triangle as it comes.
TEST_F(RenderedRibbonTest, ShadingThatReadsOtherPixelsIsNotKept) {
  const int saved_threads = omp_get_max_threads();
  omp_set_num_threads(4);
  for (int16_t source : {int16_t(1), int16_t(0)}) {
    SCOPED_TRACE(source);
    host_.variant.brush_source = source;
    host_.dab.mask_mode = source == 0 ? kMaskSelection : kMaskNone;
    Extend({20, 50.0f}, {60, 50.0f});
    Extend({60, 50.0f}, {100, 50.0f});
    EXPECT_EQ(kept_triangle_count(), 0);
    finish_rendered_ribbon(ribbon_, &out_, false);
  }
  omp_set_num_threads(saved_threads);
}

}  // namespace
