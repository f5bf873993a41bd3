// The parallel stamps: a dab over several tiles painted by a team of
// threads gives the same pixels as the one-thread stamps, at any team size.
#include <gtest/gtest.h>

#include <omp.h>

#include <vector>

#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "BrushEngine/pen_fixture.h"

namespace parallel_stamp_test {
namespace {

using enginetest::Pen;
using enginetest::Pos;
using enginetest::RoundPen;

class ParallelStampTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    saved_threads_ = omp_get_max_threads();
    host_.variant.radius = 40.0f;
    host_.dab.dab_colour = 0x00C03010;
    host_.dab.z_drawing_mask = 3;
    host_.dab.depth = 0x8000;
    host_.dab.depth_8_8 = 0x80;
    host_.Install();
    store_dab_opacity(&host_.dab, 0x9000);
    store_dab_grain(&host_.dab, 65536);
    ASSERT_TRUE(alloc_dab_thread_state());
    pen_bytes_ = RoundPen(60, 40);  // 121 x 121 with a soft rim
  }
  void TearDown() override {
    omp_set_num_threads(saved_threads_);
    for (layer* l : layers_) release_picture(l);
    reset_dab_stamp_for_tests();
    PaintLayerTest::TearDown();
  }
  layer* NewLayer() {
    auto* l = new layer();
    l->width = 500;
    l->height = 300;
    l->colour_plane.Create(l, 500, 300, 0x00FFFFFF, kPixelARGB, 1, 0, 0);
    l->depth_plane.Create(l, 500, 300, 0x080000, kPixelInt32, 1, 0, 0);
    layers_.push_back(l);
    return l;
  }
  // Every pixel of one plane (colour or depth) after the dabs.
  std::vector<uint32_t> Paint(dab_proc_t stamp, int threads, bool depth) {
    omp_set_num_threads(threads);
    layer* l = NewLayer();
    stroke_layer_ = l;
    // Across the corner the four first tiles share, and again at the edge.
    for (uint32_t at : {Pos(240, 240), Pos(250, 120), Pos(470, 30)})
      stamp(Pen(pen_bytes_), at, nullptr, l, &host_.dab);
    TilePicture* plane = depth ? l->depth_plane.GetPicture() : l->colour_plane.GetPicture();
    std::vector<uint32_t> pixels;
    for (int16_t y = 0; y < 300; ++y)
      for (int16_t x = 0; x < 500; ++x) pixels.push_back(GetPicturePixel(plane, y, x));
    return pixels;
  }

  int saved_threads_ = 1;
  std::vector<uint8_t> pen_bytes_;
  std::vector<layer*> layers_;
};

TEST_F(ParallelStampTest, TheLayerStampPaintsTheSamePixelsAtAnyTeamSize) {
  engine_state().row_proc = row_proc_plain;
  engine_state().merge_proc = paint_opacity;
  const std::vector<uint32_t> serial = Paint(&stamp_dab_on_layer, 1, false);
  ASSERT_NE(serial[240 * 500 + 240], 0x00FFFFFFu);  // the dabs painted
  for (int threads : {1, 4}) EXPECT_EQ(Paint(&parallel_stamp_a, threads, false), serial) << threads;
  // Every tile the dabs touch was saved before it changed.
  EXPECT_FALSE(saves.empty());
}

TEST_F(ParallelStampTest, TheDepthStampPaintsTheSameDepthAtAnyTeamSize) {
  engine_state().row_proc_2 = row_proc_plain;
  engine_state().merge_proc_2 = depth_merge_pen;
  const std::vector<uint32_t> serial = Paint(&depth_stamp, 1, true);
  ASSERT_NE(serial[240 * 500 + 240], 0x080000u);
  for (int threads : {1, 4}) EXPECT_EQ(Paint(&parallel_stamp_c, threads, true), serial) << threads;
}

// The depth stamp shares a large dab's rows out among the standing team:
// the same depth words at team sizes 1, 2, 3 and 8 as on one thread, with
// the merges that add to the depth and the one that pulls it towards the
// middle (smoothing on), over dabs that overlap across tile corners.
TEST_F(ParallelStampTest, TheDepthStampSharedByTheTeamPaintsTheSameDepth) {
  bristle_team::use_helpers_always_for_tests(true);
  struct Case {
    const char* name;
    merge_proc_t merge;
    int16_t smoothing;
  };
  const Case cases[] = {{"pen", depth_merge_pen, 0},
                        {"pen limit", depth_merge_pen_limit, 0},
                        {"pen limit, smoothed", depth_merge_pen_limit, 0x4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_state().row_proc_2 = row_proc_plain;
    engine_state().merge_proc_2 = c.merge;
    host_.dab.smoothing = c.smoothing;
    host_.dab.smoothing_8_8 = int16_t(c.smoothing >> 8);
    const std::vector<uint32_t> one = Paint(&depth_stamp, 1, true);
    ASSERT_NE(one[240 * 500 + 240], 0x080000u);
    for (int threads : {2, 3, 8}) EXPECT_EQ(Paint(&depth_stamp, threads, true), one) << threads;
  }
  bristle_team::reset_helpers_for_tests();
}

}  // namespace
}  // namespace parallel_stamp_test
