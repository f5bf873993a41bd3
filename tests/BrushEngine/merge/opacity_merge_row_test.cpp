// The opacity merge's row kernel against the merge a pixel at a time, on every
// vector target this binary carries: the same words and the same dither
// cursor afterwards.
#include "BrushEngine/merge/OpacityMergeRow.h"

#include <gtest/gtest.h>
#include <hwy/highway.h>
#include <hwy/targets.h>

#include <cstdint>
#include <random>
#include <vector>

#include "BrushEngine/dabs/DabRowWalk.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "BrushEngine/pen_fixture.h"
#include "platform/os/threads.h"
#include "rip/RandomData.h"

namespace {

using enginetest::FakeHost;

class OpacityMergeRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::ResetEngine();
    host_.Install();
    s_ = &host_.dab;
  }
  void TearDown() override {
    hwy::SetSupportedTargetsForTest(0);
    enginetest::ResetEngine();
  }

  struct Run {
    std::vector<uint32_t> dest, under;
    std::vector<uint8_t> coverage;
    uint16_t mode = kMaskNone;
    int16_t column = 0, row = 0;
    bool selection_is_dest = false;  // as the row procedures pass a layer's own row
  };

  // Paints a copy of the run's row through `proc`; returns the row and
  // leaves the thread's dither cursor in *cursor.
  std::vector<uint32_t> Paint(merge_proc_t proc, const Run& r, int* cursor) {
    std::vector<uint32_t> dest = r.dest;
    std::vector<uint32_t> under = r.under;
    GetRandomData()->SeekCursor(77);
    merge_run run;
    run.mode = r.mode;
    run.count = int16_t(dest.size());
    run.destination = reinterpret_cast<uint8_t*>(dest.data());
    run.coverage = r.coverage.data();
    run.mask_pixels = r.selection_is_dest ? dest.data() : under.data();
    run.column = r.column;
    run.row = r.row;
    proc(&run, s_);
    *cursor = GetRandomData()->CursorIndex(bw::platform::team_slot());
    return dest;
  }

  // Both forms on every target; false (after reporting) at the first
  // difference.
  bool Same(const Run& r) {
    int cursor_ref = -1;
    const std::vector<uint32_t> want = Paint(paint_opacity_per_pixel, r, &cursor_ref);
    for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
      hwy::SetSupportedTargetsForTest(target);
      SCOPED_TRACE(hwy::TargetName(target));
      int cursor = -1;
      const std::vector<uint32_t> got = Paint(paint_opacity, r, &cursor);
      EXPECT_EQ(cursor, cursor_ref);
      for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
          ADD_FAILURE() << "pixel " << i << " of " << got.size() << ": " << std::hex << got[i]
                        << " instead of " << want[i] << " (was " << r.dest[i] << ", coverage "
                        << std::dec << int(r.coverage[i]) << ", mode " << r.mode << ")";
          return false;
        }
      }
      if (cursor != cursor_ref) return false;
    }
    hwy::SetSupportedTargetsForTest(0);
    return true;
  }

  FakeHost host_;
  dab_state* s_ = nullptr;
};

// Random rows: lengths across the vector widths and the kernel's pieces,
// coverage with gaps, faint and uncovered edges, pixels of every white, the three
// selection modes, both paths, opacities from faint to oversized (full
// weights), and runs placed anywhere (dither starts).
TEST_F(OpacityMergeRowTest, RowsMatchTheMergeAPixelAtATime) {
  std::mt19937 rng(90);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  const int32_t kOpacities[] = {0, 1, 300, 9000, 40000, 65535, 65536, 70000, 131072};
  for (int trial = 0; trial < 3000; ++trial) {
    Run r;
    const int32_t count = trial % 5 == 0 ? int32_t(1 + pick(600)) : int32_t(1 + pick(70));
    r.dest.resize(size_t(count));
    r.under.resize(size_t(count));
    r.coverage.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
      uint32_t p = uint32_t(rng());
      switch (pick(4)) {
        case 0:
          p &= 0x00FFFFFFu;
          break;  // no white
        case 1:
          p |= 0xFF000000u;
          break;  // all white
        default:
          break;
      }
      r.dest[size_t(i)] = p;
      r.under[size_t(i)] = uint32_t(rng());
      const uint32_t kind = pick(8);
      r.coverage[size_t(i)] = kind == 0 ? 0 : kind == 1 ? uint8_t(pick(4)) : uint8_t(pick(256));
    }
    if (pick(3) == 0) {
      // Uncovered ends, as a round pen's rows have outside the chord.
      const uint32_t lead = pick(uint32_t(count) + 1);
      const uint32_t trail = pick(uint32_t(count) + 1);
      for (uint32_t i = 0; i < lead; ++i) r.coverage[i] = 0;
      for (uint32_t i = 0; i < trail; ++i) r.coverage[size_t(count) - 1 - i] = 0;
    }
    r.mode = uint16_t(1 + pick(3));
    r.selection_is_dest = pick(4) == 0;
    r.column = int16_t(pick(4000));
    r.row = int16_t(pick(3000));
    store_dab_opacity(s_, kOpacities[pick(std::size(kOpacities))]);
    s_->dab_colour = uint32_t(rng());
    s_->write_layer_transparency = uint8_t(pick(2));
    if (!Same(r)) {
      ADD_FAILURE() << "trial " << trial << ", opacity " << s_->opacity << ", colour " << std::hex
                    << s_->dab_colour << std::dec << ", white amounts "
                    << int(s_->write_layer_transparency);
      return;
    }
  }
}

// Every coverage on pixels of every white, each over channels from black to
// white, on both paths at the opacities that reach the edges of the white
// stretch and the full weight.
TEST_F(OpacityMergeRowTest, EveryCoverageOnEveryWhiteMatches) {
  for (int32_t opacity : {40000, 65536, 66000}) {
    for (uint8_t transparency : {uint8_t(0), uint8_t(1)}) {
      for (uint32_t colour : {0x000000u, 0xFFFFFFu, 0x3C78B4u}) {
        store_dab_opacity(s_, opacity);
        s_->dab_colour = colour;
        s_->write_layer_transparency = transparency;
        for (uint32_t white = 0; white < 256; ++white) {
          Run r;
          r.coverage.resize(256);
          r.dest.resize(256);
          r.under.assign(256, 0xFF000000u);
          for (uint32_t c = 0; c < 256; ++c) {
            r.coverage[c] = uint8_t(c);
            const uint32_t v = (c * 97 + white * 31) & 0xFF;
            r.dest[c] = (white << 24) | (v << 16) | ((255 - v) << 8) | ((v * 3) & 0xFF);
          }
          r.row = int16_t(white);
          ASSERT_TRUE(Same(r)) << "white " << white << ", opacity " << opacity << ", colour "
                               << std::hex << colour;
        }
      }
    }
  }
}

// Through the layer stamp and the plain row procedure: overlapping strokes
// of round pens with faint rims across tile corners, on an opaque and a
// transparent layer, each selection mode and both paths, give every pixel
// of the layer as the merge a pixel at a time does.
class OpacityStrokeTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    ASSERT_TRUE(alloc_dab_thread_state());
    engine_state().row_proc = row_proc_plain;
  }
  void TearDown() override {
    hwy::SetSupportedTargetsForTest(0);
    for (layer* l : layers_) release_picture(l);
    reset_dab_stamp_for_tests();
    PaintLayerTest::TearDown();
  }
  // The layer's pixels after two passes of dabs, then the thread's dither
  // cursor.
  std::vector<uint32_t> Stroke(merge_proc_t merge, uint32_t fill, const pen_image* pen) {
    GetRandomData()->SeekCursor(5);
    auto* l = new layer();
    l->width = 500;
    l->height = 300;
    l->colour_plane.Create(l, 500, 300, int32_t(fill), kPixelARGB, 1, 0, 0);
    layers_.push_back(l);
    stroke_layer_ = l;
    engine_state().merge_proc = merge;
    for (int pass = 0; pass < 2; ++pass)
      for (int x = 20; x < 480; x += 7)
        stamp_dab_on_layer(pen, enginetest::Pos(x, 100 + pass * 40 + (x % 23)), nullptr, l,
                           &host_.dab);
    std::vector<uint32_t> pixels;
    TilePicture* plane = l->colour_plane.GetPicture();
    for (int16_t y = 0; y < 300; ++y)
      for (int16_t x = 0; x < 500; ++x) pixels.push_back(GetPicturePixel(plane, y, x));
    pixels.push_back(uint32_t(GetRandomData()->CursorIndex(bw::platform::team_slot())));
    return pixels;
  }
  std::vector<layer*> layers_;
};

TEST_F(OpacityStrokeTest, StrokesPaintTheLayerAsAPixelAtATime) {
  const std::vector<uint8_t> pens[] = {enginetest::RoundPen(16, 250),
                                       enginetest::RoundPen(45, 200)};
  store_dab_opacity(&host_.dab, 40000);
  host_.dab.dab_colour = 0x3C78B4;
  for (const auto& pen : pens) {
    for (uint32_t fill : {0x00FFFFFFu, 0xFFFFFFFFu, 0x80406020u}) {
      for (uint8_t mode : {uint8_t(kMaskNone), uint8_t(kMaskSelection), uint8_t(kMaskInverted)}) {
        for (uint8_t transparency : {uint8_t(0), uint8_t(1)}) {
          host_.dab.mask_mode = mode;
          host_.dab.write_layer_transparency = transparency;
          const std::vector<uint32_t> want =
              Stroke(paint_opacity_per_pixel, fill, enginetest::Pen(pen));
          // The strokes painted (in modes 2 and 3 a selection byte may hold them off).
          if (mode == kMaskNone) {
            ASSERT_NE(std::vector<uint32_t>(want.begin(), want.end() - 1),
                      std::vector<uint32_t>(want.size() - 1, fill));
          }
          // A dab's rows go to the kernel together, on every vector target,
          // and on the rows of one thread's stripes as on all of them.
          for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
            hwy::SetSupportedTargetsForTest(target);
            ASSERT_EQ(Stroke(paint_opacity, fill, enginetest::Pen(pen)), want)
                << hwy::TargetName(target) << ", fill " << std::hex << fill << std::dec << ", mode "
                << int(mode) << ", transparency " << int(transparency);
          }
          hwy::SetSupportedTargetsForTest(0);
          for (int32_t owner = 0; owner < 3 && fill == 0x80406020u; ++owner) {
            std::vector<uint32_t> got, striped;
            {
              DabWalkStripes stripes(owner, 3);
              got = Stroke(paint_opacity, fill, enginetest::Pen(pen));
              striped = Stroke(paint_opacity_per_pixel, fill, enginetest::Pen(pen));
            }
            ASSERT_EQ(got, striped) << "stripe " << owner << " of 3, fill " << std::hex << fill
                                    << std::dec << ", mode " << int(mode);
          }
        }
      }
    }
  }
}

}  // namespace
