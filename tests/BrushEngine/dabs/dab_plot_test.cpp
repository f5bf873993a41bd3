// Placing a pen by sub-pixel phase and plotting it at every wrap copy through
// the installed dab-stamp procedures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BrushEngine/dabs/DabPlot.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "BrushEngine/pen_fixture.h"

using enginetest::Pos;

namespace {

struct Call {
  int16_t h, v;
  QDRect clip;
  bool depth;
};
std::vector<Call> g_plot_calls;

void Record(const pen_image*, uint32_t position, const QDRect* clip, PaintTarget*, dab_state* state,
            bool depth) {
  EXPECT_EQ(std::memcmp(&state->dab_clip_rect, clip, sizeof *clip), 0);
  g_plot_calls.push_back({int16_t(position >> 16), int16_t(position & 0xFFFF), *clip, depth});
}
void ColourProc(const pen_image* pen, uint32_t position, const QDRect* clip, PaintTarget* target,
                dab_state* state) {
  Record(pen, position, clip, target, state, false);
}
void DepthProc(const pen_image* pen, uint32_t position, const QDRect* clip, PaintTarget* target,
               dab_state* state) {
  Record(pen, position, clip, target, state, true);
}
void PlotMerge(merge_run*, dab_state*) {}

// A 5 x 5 image with its origin in the middle.
struct FivePen {
  pen_image header{5, 5, 2, 2};
  uint8_t coverage[25] = {};
};

TEST(PenPhase, WholePositionAndPhaseImageOfAPoint) {
  pen_record pen;
  pen.phase_count = 4;
  pen_image images[16];
  for (int i = 0; i < 16; ++i) pen.phases[i] = &images[i];
  struct Case {
    int32_t x, y;
    int16_t h, v;
    int phase;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {int32_t(10.3 * 65536), int32_t(2.0 * 65536), 10, 2, 1},              // X = 41, Y = 8
      {int32_t(10.9 * 65536), int32_t(2.6 * 65536), 11, 2, 0 + 2 * 4},      // X = 44, Y = 10
      {int32_t(-0.3 * 65536), 0, -1, 0, 3},                                 // X = -1
      {int32_t(7.375 * 65536), int32_t(-7.375 * 65536), 7, -8, 2 + 3 * 4},  // X = 30, Y = -29
  };
  for (const Case& c : cases) {
    uint32_t position = 0;
    const pen_image* image = nullptr;
    ASSERT_TRUE(pen_phase_at(c.x, c.y, &pen, &position, &image));
    EXPECT_EQ(position, Pos(c.h, c.v)) << c.x << "," << c.y;
    EXPECT_EQ(image, &images[c.phase]) << c.x << "," << c.y;
  }
  pen.phase_count = 3;  // not a phase count a pen can have
  EXPECT_FALSE(pen_phase_at(0, 0, &pen, nullptr, nullptr));
  EXPECT_FALSE(pen_phase_at(0, 0, nullptr, nullptr, nullptr));
}

class DabPlotTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    g_plot_calls.clear();
    install_dab_proc(ColourProc);
    host_.dab.z_drawing_mask = 1;
  }
  FivePen pen_;
};

TEST_F(DabPlotTest, DabIsClippedToTheLayerOrSkippedOutsideIt) {
  plot_dab_at(&pen_.header, Pos(1, 1));
  ASSERT_EQ(g_plot_calls.size(), 1u);
  EXPECT_EQ(g_plot_calls[0].clip.top, 0);
  EXPECT_EQ(g_plot_calls[0].clip.left, 0);
  EXPECT_EQ(g_plot_calls[0].clip.bottom, 4);
  EXPECT_EQ(g_plot_calls[0].clip.right, 4);
  g_plot_calls.clear();
  for (uint32_t p : {Pos(502, 10), Pos(10, -3), Pos(-3, 10), Pos(10, 302)})
    plot_dab_at(&pen_.header, p);
  EXPECT_TRUE(g_plot_calls.empty());
  plot_dab_at(&pen_.header, Pos(501, 10));  // one column inside
  ASSERT_EQ(g_plot_calls.size(), 1u);
  EXPECT_EQ(g_plot_calls[0].clip.left, 500 - 1);
  EXPECT_EQ(g_plot_calls[0].clip.right, 500);
}

TEST_F(DabPlotTest, WrappedLayerPaintsTheCopyAcrossTheEdge) {
  layer_->wrap_on = 1;
  layer_->wrap_mode = 1;
  plot_dab_at(&pen_.header, Pos(499, 150));
  ASSERT_EQ(g_plot_calls.size(), 2u);
  EXPECT_EQ(g_plot_calls[0].h, 499);
  EXPECT_EQ(g_plot_calls[1].h, -1);
  EXPECT_EQ(g_plot_calls[1].v, 150);
  g_plot_calls.clear();
  layer_->wrap_mode = 2;  // rows shifted: the copy below moves by the shift
  layer_->wrap_shift = 7;
  plot_dab_at(&pen_.header, Pos(250, 299));
  ASSERT_EQ(g_plot_calls.size(), 2u);
  EXPECT_EQ(g_plot_calls[1].h, 250 - 7);
  EXPECT_EQ(g_plot_calls[1].v, -1);
}

TEST_F(DabPlotTest, DepthMaskChoosesWhichStampsRun) {
  engine_state().dab_proc_2 = DepthProc;
  struct Case {
    uint8_t mask;
    bool merge;
    int colour, depth;
  } cases[] = {{1, true, 1, 0}, {2, true, 0, 1}, {3, true, 1, 1}, {2, false, 1, 0}};
  for (const Case& c : cases) {
    g_plot_calls.clear();
    host_.dab.z_drawing_mask = c.mask;
    engine_state().merge_proc_2 = c.merge ? PlotMerge : nullptr;
    plot_dab_at(&pen_.header, Pos(20, 20));
    int colour = 0, depth = 0;
    for (const Call& call : g_plot_calls) (call.depth ? depth : colour)++;
    EXPECT_EQ(colour, c.colour) << int(c.mask);
    EXPECT_EQ(depth, c.depth) << int(c.mask);
  }
}

}  // namespace
