// The per-dab services of the classic dab path: grain rows, grain and clone
// offsets, the clone-source rows, colour variability, dab jitter and the dab
// transforms.
#include "BrushEngine/dabs/DabServices.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <vector>

#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/dabs/DabTransform.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "rip/PicDB.h"
#include "rip/Random.h"

namespace dabservicestest {

constexpr int16_t kGrainWidth = 16, kGrainHeight = 8;

class DabServicesTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    reset_dab_services_for_tests();
    for (int y = 0; y < kGrainHeight; ++y)
      for (int x = 0; x < kGrainWidth; ++x) texture_[y * kGrainWidth + x] = uint8_t(y * 16 + x);
    texture_ptr_ = texture_;
    texture_handle_ = &texture_ptr_;
    layer_->origin_h = 0;
    layer_->origin_v = 0;
    engine_host_globals& g = host_.globals;
    g.grain_width = &grain_width_;
    g.grain_height = &grain_height_;
    g.grain_row_bytes = &grain_width_;
    g.grain_pixels = &texture_handle_;
    g.grain_offset_x = &grain_offset_x_;
    g.grain_offset_y = &grain_offset_y_;
    g.grain_origin_x = &origin_x_;
    g.grain_origin_y = &origin_y_;
    g.clone_active = &clone_active_;
    g.clone_offset_x = &clone_x_;
    g.clone_offset_y = &clone_y_;
    g.clone_base_offset_x = &base_x_;
    g.clone_base_offset_y = &base_y_;
    g.clone_alignment = &alignment_;
    g.clone_mode = &clone_points_;
    g.dab_radius = &dab_size_;
    g.colour_proc = &colour_proc_;
    g.colour_variability_proc = &saved_proc_;
    g.background_colour = &secondary_;
    g.clone_source = &clone_source_;
    host_.Install();
  }
  void TearDown() override {
    reset_dab_services_for_tests();
    PaintLayerTest::TearDown();
  }

  uint8_t texture_[kGrainWidth * kGrainHeight];
  uint8_t* texture_ptr_ = nullptr;
  uint8_t** texture_handle_ = nullptr;
  int16_t grain_width_ = kGrainWidth, grain_height_ = kGrainHeight;
  int16_t grain_offset_x_ = 0, grain_offset_y_ = 0, origin_x_ = 5, origin_y_ = 3;
  int16_t clone_active_ = 0, clone_x_ = 0, clone_y_ = 0, base_x_ = 0, base_y_ = 0;
  int16_t alignment_ = 0, clone_points_ = 0;
  int32_t dab_size_ = 10 << 16;
  colour_proc_t colour_proc_ = nullptr, saved_proc_ = nullptr;
  EnginePixel secondary_ = 0;
  PaintTarget* clone_source_ = nullptr;
};

// Rows shorter and longer than the texture wrap at its edges instead of
// reading past the row; negative coordinates wrap too; a row that ends at
// the edge or before does not wrap.
TEST_F(DabServicesTest, GrainRowsWrapAtTheTextureEdges) {
  struct Case {
    int16_t x, y, count;
  } cases[] = {{10, 2, 149},    {10, 2, 150}, {-3, -1, 5},  {15, 7, 3},
               {-40, -17, 200}, {2, 5, 14},   {-16, 3, 16}, {17, 6, 4}};
  for (const Case& c : cases) {
    const uint8_t* row = grain_row(c.x, c.y, c.count);
    ASSERT_NE(row, nullptr);
    const int ty = ((c.y % kGrainHeight) + kGrainHeight) % kGrainHeight;
    for (int i = 0; i < c.count; ++i) {
      const int tx = (((c.x + i) % kGrainWidth) + kGrainWidth) % kGrainWidth;
      ASSERT_EQ(row[i], uint8_t(ty * 16 + tx)) << c.x << "," << c.y << " at " << i;
    }
  }
  // The offset and the layer's place in the canvas move the lookup.
  grain_offset_x_ = 2;
  layer_->origin_v = 1;
  EXPECT_EQ(grain_row(0, 0, 1)[0], uint8_t(1 * 16 + 2));
  EXPECT_EQ(grain_row(0, 0, 0), nullptr);
  texture_handle_ = nullptr;
  EXPECT_EQ(grain_row(0, 0, 4), nullptr);
}

// A scope's rows read its own offset and the texture and layer origin of
// its start, whatever the host's variables become meanwhile; after it the
// host's are read again.
TEST_F(DabServicesTest, GrainRowsInsideAScopeReadWhatTheScopeBeganWith) {
  grain_offset_x_ = 1;
  {
    const GrainOffsetScope scope(3, 2);
    grain_offset_x_ = 9;
    grain_offset_y_ = 4;
    layer_->origin_h = 6;
    layer_->origin_v = 1;
    uint8_t other[kGrainWidth * kGrainHeight] = {};
    texture_ptr_ = other;
    EXPECT_EQ(grain_row(1, 1, 1)[0], uint8_t(3 * 16 + 4));
    EXPECT_EQ(grain_row(-5, 0, 2)[1], uint8_t(2 * 16 + 15));
    texture_ptr_ = texture_;
  }
  EXPECT_EQ(grain_row(0, 0, 1)[0], uint8_t(5 * 16 + 15));
}

// A scope given a texture reads that one and the layer origin it was taken
// with, not the host's as they are when the scope begins.
TEST_F(DabServicesTest, GrainRowsInsideAScopeGivenATextureReadThatTexture) {
  layer_->origin_h = 2;
  const GrainTexture taken = host_grain_texture();
  uint8_t other[kGrainWidth * kGrainHeight] = {};
  texture_ptr_ = other;
  grain_width_ = 4;
  layer_->origin_h = 6;
  {
    const GrainOffsetScope scope(taken, 3, 2);
    EXPECT_EQ(grain_row(1, 1, 1)[0], uint8_t(3 * 16 + 6));
    EXPECT_EQ(grain_row(-6, 0, 2)[1], uint8_t(2 * 16 + 0));
  }
  texture_ptr_ = texture_;
  grain_width_ = kGrainWidth;
}

TEST_F(DabServicesTest, GrainRowsAreTheSameOnEveryThread) {
  const std::vector<uint8_t> one(grain_row(3, 4, 300), grain_row(3, 4, 300) + 300);
  std::vector<std::vector<uint8_t>> rows(4);
#pragma omp parallel num_threads(4)
  {
    const int t = omp_get_thread_num();
    const uint8_t* row = grain_row(int16_t(3 + 16 * t), 4, 300);
    rows[size_t(t)].assign(row, row + 300);
  }
  for (const auto& r : rows) EXPECT_EQ(r, one);
}

TEST_F(DabServicesTest, GrainOffsetIsFixedOrRandomWithinTheTexture) {
  choose_grain_offset();
  EXPECT_EQ(grain_offset_x_, 5);
  EXPECT_EQ(grain_offset_y_, 3);
  host_.variant.behavior_flags = 0x4;  // RandomGrainLookup
  ResetRandomGenerators();
  for (int i = 0; i < 50; ++i) {
    choose_grain_offset();
    EXPECT_GE(grain_offset_x_, 0);
    EXPECT_LT(grain_offset_x_, kGrainWidth);
    EXPECT_GE(grain_offset_y_, 0);
    EXPECT_LT(grain_offset_y_, kGrainHeight);
  }
}

TEST_F(DabServicesTest, CloneOffsetClearsForNoOffsetCloneAndJittersOncePerThreshold) {
  clone_active_ = 1;
  clone_x_ = clone_y_ = base_x_ = base_y_ = 7;
  alignment_ = 1;
  host_.variant.clone_type = 0;
  update_clone_offset(0, 0);
  EXPECT_EQ(clone_active_, 0);
  EXPECT_EQ(clone_x_, 0);
  EXPECT_EQ(base_y_, 0);
  EXPECT_EQ(alignment_, 0);

  // The first dab always jitters; the next within the threshold keeps the
  // offset it finds.
  host_.variant.clone_type = 1;
  host_.variant.clone_jitter_amount = 10;
  host_.variant.clone_jitter_time_threshold = 30000;
  base_x_ = base_y_ = 100;
  update_clone_offset(0, 1);
  EXPECT_GE(clone_x_, 95);
  EXPECT_LE(clone_x_, 104);
  EXPECT_GE(clone_y_, 95);
  EXPECT_LE(clone_y_, 104);
  clone_x_ = 1;
  update_clone_offset(0, 1);
  EXPECT_EQ(clone_x_, 1);
}

TEST_F(DabServicesTest, CanvasSourceRowsWriteOnlyInsideOrWrap) {
  std::vector<uint32_t> marks(8);
  for (int i = 0; i < 8; ++i) marks[size_t(i)] = 0xA0000000u + uint32_t(i);
  const uint32_t c0 = 0x00123456;
  WritePictureRow(Colour(), 10, 0, 1, &c0);
  std::vector<uint32_t> row = marks;
  FetchCanvasSourceRow(10, 0, 4, row.data());  // no source: untouched
  EXPECT_EQ(row, marks);

  clone_source_ = layer_;
  FetchCanvasSourceRow(10, -2, 5, row.data());
  EXPECT_EQ(row[0], marks[0]);  // left of the source: left alone
  EXPECT_EQ(row[1], marks[1]);
  EXPECT_EQ(row[2], c0);
  EXPECT_EQ(row[3], 0x00FFFFFFu);
  row = marks;
  FetchCanvasSourceRow(-1, 0, 4, row.data());  // a row above: nothing
  EXPECT_EQ(row, marks);

  layer_->wrap_on = 1;
  layer_->wrap_mode = 1;
  std::vector<uint32_t> a(1200), b(1200);
  FetchCanvasSourceRow(10, -2, 1200, a.data());
  FetchCanvasSourceRow(310, 498, 1200, b.data());  // one width left, one height down
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[2], c0);
  EXPECT_EQ(a[502], c0);
  EXPECT_EQ(a[1002], c0);
}

TEST_F(DabServicesTest, ShiftedWrapModesMoveTheRowOrColumn) {
  clone_source_ = layer_;
  layer_->wrap_on = 1;
  layer_->wrap_shift = 7;
  const uint32_t a = 0x00000A0A, b = 0x00000B0B, c = 0x00000C0C;
  WritePictureRow(Colour(), 10, 498, 1, &a);
  WritePictureRow(Colour(), 3, 0, 1, &b);
  WritePictureRow(Colour(), 10, 493, 1, &c);
  // Columns shifted: past the right edge the row moves up by the shift.
  layer_->wrap_mode = 3;
  std::vector<uint32_t> row(4);
  FetchCanvasSourceRow(10, 498, 4, row.data());
  EXPECT_EQ(row[0], a);
  EXPECT_EQ(row[2], b);
  // Rows shifted: one height down the columns move left by the shift.
  layer_->wrap_mode = 2;
  FetchCanvasSourceRow(310, 0, 1, row.data());
  EXPECT_EQ(row[0], c);
}

TEST_F(DabServicesTest, HsvJitterKeepsSaturationAndLightnessInRangeAndWrapsHue) {
  brush_variant& v = host_.variant;
  v.h_jitter = v.s_jitter = v.v_jitter = 1.0f;
  EXPECT_EQ(apply_color_jitter(1, nullptr, nullptr), 1);
  EXPECT_EQ(apply_color_jitter(2, nullptr, nullptr), 1);
  ResetRandomGenerators();
  bool wrapped = false;
  for (int i = 0; i < 200; ++i) {
    uint32_t hls = 0xF0FF0000u;  // hue near the top, saturation full, lightness 0
    ASSERT_EQ(apply_color_jitter(3, nullptr, &hls), 1);
    if ((hls >> 24) < 0x80) wrapped = true;
  }
  EXPECT_TRUE(wrapped);
  v.h_jitter = v.s_jitter = v.v_jitter = 0.0f;
  uint32_t colour = 0x12345678;
  EXPECT_EQ(apply_color_jitter(3, nullptr, &colour), 0);
  EXPECT_EQ(colour, 0x12345678u);
}

TEST_F(DabServicesTest, InstallPicksTheProcedureOrGraduationOrNothing) {
  brush_variant& v = host_.variant;
  v.graduation_animator = int8_t(AnimatorKind::None);
  install_colour_variability();
  EXPECT_EQ(colour_proc_, nullptr);
  EXPECT_EQ(engine_state().dab_position_callback, nullptr);
  v.graduation_animator = int8_t(AnimatorKind::Pressure);
  install_colour_variability();
  EXPECT_EQ(colour_proc_, &apply_graduation);
  v.color_variability_type = 1;
  v.s_jitter = 0.5f;
  v.jitter = 1.0f;
  install_colour_variability();
  EXPECT_EQ(colour_proc_, &apply_rgb_jitter);
  EXPECT_EQ(saved_proc_, &apply_rgb_jitter);
  EXPECT_EQ(engine_state().dab_position_callback, &jitter_dab_position);
}

TEST_F(DabServicesTest, GraduationMovesTowardTheSecondaryColour) {
  host_.variant.graduation_animator = int8_t(AnimatorKind::Pressure);
  secondary_ = 0x00000000;
  stroke_point p;
  p.pressure = 0x8000;
  stroke_segment s{&p, 0, 0, 0};
  uint32_t colour = 0xFF80FF40;
  ASSERT_EQ(apply_graduation(3, &s, &colour), 1);
  EXPECT_EQ(colour, 0xFF408020u);  // halfway, top byte kept
  p.pressure = 0;
  colour = 0x00FFFFFF;
  apply_graduation(3, &s, &colour);
  EXPECT_EQ(colour, 0u);
  // Without a graduation expression it changes nothing and says so: the
  // rake's dabs then keep the colour they were given.
  host_.variant.graduation_animator = int8_t(AnimatorKind::None);
  colour = 0x00123456;
  EXPECT_EQ(apply_graduation(3, &s, &colour), 0);
  EXPECT_EQ(colour, 0x00123456u);
}

TEST_F(DabServicesTest, JitterMovesTheDabWithinJitterTimesSize) {
  brush_variant& v = host_.variant;
  stroke_point p;
  p.x = p.y = 100 << 16;
  jitter_dab_position(&p, nullptr);  // no jitter: unchanged
  EXPECT_EQ(p.x, 100 << 16);
  v.jitter = 1.0f;
  ResetRandomGenerators();
  for (int i = 0; i < 50; ++i) {
    stroke_point q = p;
    jitter_dab_position(&q, nullptr);
    const double dx = (q.x - p.x) / 65536.0, dy = (q.y - p.y) / 65536.0;
    EXPECT_LE(dx * dx + dy * dy, 10.0 * 10.0 + 0.01);
  }
}

TEST(DabTransform, IdentityForNoAngleAndThinnessHeldAwayFromZero) {
  brush_variant v;
  brush_variant* current = &v;
  engine_host_globals g{};
  engine_host_callbacks cb{};
  g.current_variant = &current;
  ASSERT_TRUE(install_engine_host_tables(&g, &cb));
  v.thinness = 1.0f;
  update_dab_transform();
  for (const int32_t* m : {pen_space_transform(), dab_transform()}) {
    EXPECT_EQ(m[0], 0x10000);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[2], 0);
    EXPECT_EQ(m[3], 0x10000);
  }
  v.thinness = 0.0f;  // would divide by zero
  update_dab_transform();
  EXPECT_NEAR(pen_space_transform()[3], 100 * 0x10000, 2);
  v.thinness = 0.5f;
  v.base_angle = 1.5707964f;
  update_dab_transform();
  EXPECT_EQ(dab_transform()[1], 0x8000);         // h sin t
  EXPECT_EQ(dab_transform()[2], -0xFFFF);        // -1.0 + 0.5, truncated toward zero
  EXPECT_EQ(pen_space_transform()[2], 0x20000);  // sin t / h
  reset_dab_transform_for_tests();
  engine_state().reset_for_tests();
}

}  // namespace dabservicestest
