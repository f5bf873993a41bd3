#include "BrushEngine/dabs/DabStamp.h"

#include <gtest/gtest.h>

#include <omp.h>
#include "platform/os/threads.h"

#include <map>
#include <vector>

#include "BrushEngine/dabs/DabRowWalk.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/pen_fixture.h"
#include "app/document/model/Picture.h"
#include "rip/PlaneCodes.h"

namespace {

using enginetest::FakeHost;
using enginetest::Pen;
using enginetest::Pos;
using enginetest::RoundPen;

// An in-memory colour plane per picture, reached by the fake pixel services.
struct Image {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int32_t x, int32_t y) const {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return px[size_t(y * w + x)];
  }
};
std::map<PaintTarget*, Image>* g_images = nullptr;
int g_puts = 0;

bool GetRow(PaintTarget* p, int16_t plane, int16_t y, int16_t x, int16_t n, EnginePixel* out) {
  const Image& im = g_images->at(p);
  for (int i = 0; i < n; ++i) out[i] = plane == kPlaneCanvasUnder ? 0xFF000000u : im.At(x + i, y);
  return true;
}
bool PutRow(PaintTarget* p, int16_t, int16_t y, int16_t x, int16_t n, const EnginePixel* in) {
  Image& im = g_images->at(p);
#pragma omp atomic
  ++g_puts;
  for (int i = 0; i < n; ++i)
    if (x + i >= 0 && x + i < im.w && y >= 0 && y < im.h) im.px[size_t(y * im.w + x + i)] = in[i];
  return true;
}
bool GetPixel(PaintTarget* p, int16_t, EnginePixel* out, int16_t x, int16_t y) {
  *out = g_images->at(p).At(x, y);
  return true;
}
bool SamplePixel(PaintTarget* p, int16_t, EnginePixel* out, int32_t x, int32_t y) {
  // Mean of the two pixels either side horizontally: enough to show blending.
  const Image& im = g_images->at(p);
  const int32_t ix = x >> 16, iy = y >> 16;
  const uint32_t a = im.At(ix, iy), b = im.At(ix + 1, iy);
  *out = (((a & 0xFEFEFEFEu) >> 1) + ((b & 0xFEFEFEFEu) >> 1));
  return true;
}

class DabStampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (omp_get_max_threads() < 4) omp_set_num_threads(4);
    enginetest::ResetEngine();
    reset_dab_stamp_for_tests();
    g_images = &images_;
    g_puts = 0;
    host_.pen_width = host_.pen_height = 40;
    host_.globals.stroke_angle = &angle_;
    host_.globals.dab_radius = &radius_;
    host_.callbacks.get_plane_row = GetRow;
    host_.callbacks.put_plane_row = PutRow;
    host_.callbacks.get_plane_pixel = GetPixel;
    host_.callbacks.sample_plane_pixel = SamplePixel;
    host_.Install();
    alloc_engine_scratch();
    ASSERT_TRUE(alloc_dab_thread_state());
    store_dab_opacity(&host_.dab, 0);
    store_dab_grain(&host_.dab, 65536);
    host_.dab.mask_mode = kMaskNone;
  }
  void TearDown() override {
    for (picture* p : pictures_) release_picture(p);
    reset_dab_stamp_for_tests();
    enginetest::ResetEngine();
    g_images = nullptr;
  }
  picture* NewPicture(int w, int h) {
    layer* l = new layer();
    l->width = int16_t(w);
    l->height = int16_t(h);
    pictures_.push_back(l);
    Image& im = images_[l];
    im.w = w, im.h = h;
    im.px.resize(size_t(w * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        im.px[size_t(y * w + x)] =
            uint32_t(((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | ((x ^ y) & 0xFF));
    return l;
  }
  void StrokeOfDrops(picture* p, const pen_image* pen) {
    for (int i = 0; i < 12; ++i)
      stamp_drop_dab(pen, Pos(10 + i * 3, 20 + i), nullptr, p, &host_.dab);
  }
  FakeHost host_;
  int32_t angle_ = 0, radius_ = 8 * 65536;
  std::map<PaintTarget*, Image> images_;
  std::vector<picture*> pictures_;
};

TEST_F(DabStampTest, WalkVisitsTheClippedRows) {
  auto bytes = RoundPen(3, 200);  // 7 x 7, origin 3
  struct Row {
    int16_t r, count, first;
  };
  static std::vector<Row> rows;
  static int setups;
  struct Case {
    int x, y;
    QDRect clip;
    size_t rows;
    int16_t first_row, count, first_col;
  } cases[] = {
      {10, 10, {0, 0, 100, 100}, 7, 0, 7, 0},
      {1, 1, {0, 0, 100, 100}, 5, 2, 5, 2},     // top-left corner clipped
      {10, 10, {12, 0, 100, 12}, 2, 5, 5, 0},   // clip's bottom rows and left part
      {-10, 10, {0, 0, 100, 100}, 0, 0, 0, 0},  // wholly outside: set-up only
  };
  for (const Case& c : cases) {
    rows.clear();
    setups = 0;
    walk_dab_rows(
        Pen(bytes), Pos(c.x, c.y), &c.clip, nullptr,
        [](const QDRect*, int16_t, int16_t, void*) { ++setups; }, nullptr,
        [](const uint8_t*, int16_t n, int16_t first, int16_t r, void*) {
          rows.push_back({r, n, first});
        },
        nullptr);
    EXPECT_EQ(setups, 1);
    ASSERT_EQ(rows.size(), c.rows) << c.x << "," << c.y;
    if (c.rows) {
      EXPECT_EQ(rows[0].r, c.first_row);
      EXPECT_EQ(rows[0].count, c.count);
      EXPECT_EQ(rows[0].first, c.first_col);
    }
  }
}

// Threads that share a dab a row at a time each visit the rows over their
// own picture rows, in order, and together every row once, wherever the
// clip's row 0 lies in the picture.
TEST_F(DabStampTest, StripedWalksShareTheRowsOnce) {
  auto bytes = RoundPen(6, 200);  // 13 x 13, origin 6
  static std::vector<int16_t> rows;
  const QDRect clip{2, 0, 100, 100};  // the pen's first rows clipped away
  for (const int32_t origin : {0, 240, 7}) {
    for (const int32_t of : {1, 3, 7, 20}) {
      std::vector<int> seen(13, 0);
      for (int32_t owner = 0; owner < of; ++owner) {
        rows.clear();
        {
          const DabWalkStripes stripes(owner, of);
          walk_dab_rows_at(
              Pen(bytes), Pos(10, 7), &clip, nullptr, nullptr, nullptr,
              [](const uint8_t*, int16_t, int16_t, int16_t r, void*) { rows.push_back(r); },
              nullptr, origin);
        }
        for (size_t i = 0; i < rows.size(); ++i) {
          // Pen row r lies over picture row origin + 1 + r (the dab's top
          // is clip row 1).
          EXPECT_EQ((origin + 1 + rows[i]) % of, owner) << origin << " " << of;
          if (i > 0) {
            EXPECT_GT(rows[i], rows[i - 1]);
          }
          ++seen[size_t(rows[i])];
        }
      }
      for (int r = 0; r < 13; ++r) EXPECT_EQ(seen[size_t(r)], r >= 1 ? 1 : 0) << r;
    }
  }
  // Outside a scope every row is walked again.
  rows.clear();
  walk_dab_rows(
      Pen(bytes), Pos(10, 7), &clip, nullptr, nullptr, nullptr,
      [](const uint8_t*, int16_t, int16_t, int16_t r, void*) { rows.push_back(r); }, nullptr);
  EXPECT_EQ(rows.size(), 12u);
}

TEST_F(DabStampTest, DropWithoutDirectionPaintsNothing) {
  picture* p = NewPicture(80, 60);
  const auto before = images_[p].px;
  auto bytes = RoundPen(5, 200);
  host_.variant.pen_type = kPenDrop;
  angle_ = 100 * 65536;
  StrokeOfDrops(p, Pen(bytes));
  EXPECT_EQ(g_puts, 0);
  EXPECT_EQ(images_[p].px, before);
}

TEST_F(DabStampTest, HardDropMovesExistingColoursAndKeepsTopBytes) {
  picture* p = NewPicture(80, 60);
  for (uint32_t& v : images_[p].px) v |= 0x42000000u;
  const auto before = images_[p].px;
  auto bytes = RoundPen(5, 200);
  host_.variant.pen_type = kPenHardDrop;
  stamp_drop_dab(Pen(bytes), Pos(40, 30), nullptr, p, &host_.dab);
  EXPECT_GT(g_puts, 0);
  const Image& im = images_[p];
  bool moved = false;
  for (size_t i = 0; i < im.px.size(); ++i) {
    EXPECT_EQ(im.px[i] >> 24, 0x42u);
    moved |= im.px[i] != before[i];
    // Every written colour exists in the picture as it was.
    if (im.px[i] != before[i]) {
      EXPECT_NE(std::find(before.begin(), before.end(), im.px[i]), before.end());
    }
  }
  EXPECT_TRUE(moved);
}

TEST_F(DabStampTest, DropsAreIdenticalOnOneThreadAndOnFour) {
  auto bytes = RoundPen(6, 200);
  host_.variant.pen_type = kPenDrop;
  store_dab_opacity(&host_.dab, 30000);
  host_.dab.dab_colour = 0x00FF0000;
  angle_ = 40000;
  picture* serial = NewPicture(90, 60);
  StrokeOfDrops(serial, Pen(bytes));
  std::vector<picture*> parallel;
  for (int i = 0; i < 4; ++i) parallel.push_back(NewPicture(90, 60));
#pragma omp parallel for num_threads(4) schedule(static, 1)
  for (int i = 0; i < 4; ++i) StrokeOfDrops(parallel[size_t(i)], Pen(bytes));
  for (picture* p : parallel) EXPECT_EQ(images_[p].px, images_[serial].px);
}

TEST_F(DabStampTest, EmbossKernelAndGrain) {
  const int16_t* k = build_emboss_kernel(0.5f, 0.0f);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(k[i], i == 4 ? 16384 : 0);
  const uint8_t grain[4 * 3] = {1, 2, 3, 4, 5, 200, 127, 8, 9, 10, 11, 12};
  uint8_t out[2];
  emboss_grain(grain, 2, 1, k, out);
  EXPECT_EQ(out[0], 255);  // 200 + 128 clamped
  EXPECT_EQ(out[1], 255);
  const uint8_t flat[4 * 3] = {0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0};
  emboss_grain(flat, 2, 1, k, out);
  EXPECT_EQ(out[1], 128);
  // A non-zero amount gives an edge detector whose weights sum to 1 - amount.
  k = build_emboss_kernel(0.0f, 1.0f);
  int sum = 0, outer = 0;
  for (int i = 0; i < 9; ++i) sum += k[i], outer += i == 4 ? 0 : std::abs(k[i]);
  EXPECT_EQ(k[4], 0);
  EXPECT_NEAR(outer, 16384, 4);
  EXPECT_NEAR(sum, 0, 4);
}

TEST_F(DabStampTest, WetStampOnlyOnWatercolourAndCloneBufferLimit) {
  static int rows_called = 0;
  rows_called = 0;
  engine_state().row_proc = [](const pen_image*, uint32_t, PlaneTileView*, PaintTarget*,
                               dab_state*) { ++rows_called; };
  picture* p = NewPicture(80, 60);
  auto bytes = RoundPen(3, 200);
  host_.variant.post_diffuse = 0;
  stamp_wet_dab(Pen(bytes), Pos(20, 20), nullptr, p, &host_.dab);
  EXPECT_EQ(rows_called, 0);
  EXPECT_EQ(host_.dab.wet_diffuse_mode, 2);

  // A clone rectangle larger than the dab buffer shows alert 24 and paints nothing.
  PaintTarget* source = NewPicture(200, 200);
  host_.globals.clone_source = &source;
  host_.Install();
  auto big = RoundPen(25, 200);  // 51 > the 40-pixel buffer
  stamp_clone_dab(Pen(big), Pos(40, 30), nullptr, p, &host_.dab);
  ASSERT_EQ(FakeHost::alerts.size(), 1u);
  EXPECT_EQ(FakeHost::alerts[0], kAlertSourceRectTooLarge);
  EXPECT_EQ(rows_called, 0);
}

TEST_F(DabStampTest, ThreadRecordsAreBoundsChecked) {
  EXPECT_EQ(engine_state().dab_thread_count, bw::platform::kMaxTeamThreads);
  dab_row_record tmpl;
  tmpl.column_offset = 17;
  // A team larger than the default one of start-up finds a record on every
  // thread.
  const int team = omp_get_max_threads() + 2;
  std::vector<int> seen(size_t(team), 0);
#pragma omp parallel num_threads(team)
  {
    dab_row_record* r = dab_row_record_for(kRecordPlain, &tmpl);
    if (r != nullptr && r->column_offset == 17) seen[size_t(omp_get_thread_num())] = 1;
  }
  for (int s : seen) EXPECT_EQ(s, 1);
  free_dab_thread_state();
  EXPECT_EQ(dab_row_record_for(kRecordPlain, &tmpl), nullptr);
  EXPECT_EQ(engine_state().dab_thread_count, 1);
}

}  // namespace

namespace {

TEST_F(DabStampTest, DropMaskModesWeighByTheCanvasUnderTheLayer) {
  auto bytes = RoundPen(5, 200);
  host_.variant.pen_type = kPenHardDrop;
  host_.dab.uses_mask_buffer = 1;       // the canvas under reads top byte 255 everywhere
  host_.dab.mask_mode = kMaskInverted;  // 255 - T = 0: every pixel skipped
  picture* p = NewPicture(80, 60);
  const auto before = images_[p].px;
  stamp_drop_dab(Pen(bytes), Pos(40, 30), nullptr, p, &host_.dab);
  EXPECT_EQ(images_[p].px, before);
  host_.dab.mask_mode = kMaskSelection;  // T = 255: full weight
  stamp_drop_dab(Pen(bytes), Pos(40, 30), nullptr, p, &host_.dab);
  EXPECT_NE(images_[p].px, before);
}

}  // namespace
