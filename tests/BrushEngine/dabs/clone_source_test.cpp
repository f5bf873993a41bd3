#include "BrushEngine/dabs/CloneSource.h"

#include <gtest/gtest.h>

#include "BrushEngine/dabs/CloneGeometry.h"
#include "BrushEngine/engine_host_fixture.h"
#include "app/document/model/Picture.h"

namespace {

using enginetest::FakeHost;

class CloneSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::ResetEngine();
    reset_clone_source_for_tests();
    auto& g = host_.globals;
    g.clone_mode = &mode_;
    g.clone_alignment = &alignment_;
    g.clone_active = &active_;
    g.clone_offset_x = &off_x_;
    g.clone_offset_y = &off_y_;
    g.clone_base_offset_x = &base_x_;
    g.clone_base_offset_y = &base_y_;
    g.clone_source_points_h = src_h_;
    g.clone_source_points_v = src_v_;
    g.clone_dest_points_h = dst_h_;
    g.clone_dest_points_v = dst_v_;
    g.clone_source = &source_;
    host_.Install();
  }
  void TearDown() override {
    reset_clone_source_for_tests();
    enginetest::ResetEngine();
  }
  void Place(uint8_t type, int16_t mode, std::initializer_list<int16_t> dst,
             std::initializer_list<int16_t> src) {
    host_.variant.clone_type = type;
    mode_ = alignment_ = mode;
    active_ = 0;
    int i = 0;
    for (auto it = dst.begin(); it != dst.end(); it += 2, ++i) dst_h_[i] = it[0], dst_v_[i] = it[1];
    i = 0;
    for (auto it = src.begin(); it != src.end(); it += 2, ++i) src_h_[i] = it[0], src_v_[i] = it[1];
    update_clone_transform();
  }
  LongPoint Map(double x, double y) {
    LongPoint in{int32_t(x * 65536), int32_t(y * 65536)}, out{0, 0};
    map_clone_point(&in, &out);
    return out;
  }
  FakeHost host_;
  int16_t mode_ = 0, alignment_ = 0, active_ = 0, off_x_ = 0, off_y_ = 0, base_x_ = 0, base_y_ = 0;
  int16_t src_h_[4] = {}, src_v_[4] = {}, dst_h_[4] = {}, dst_v_[4] = {};
  PaintTarget* source_ = nullptr;
};

TEST_F(CloneSourceTest, NormalCloneOffsetsByTheFirstPair) {
  Place(kCloneNormal, 1, {10, 10}, {110, 10});
  EXPECT_EQ(off_x_, 100);
  EXPECT_EQ(base_x_, 100);
  EXPECT_EQ(off_y_, 0);
  int16_t h = 0, v = 0;
  map_clone_pixel(10, 10, &h, &v);
  EXPECT_EQ(h, 110);
  EXPECT_EQ(v, 10);
  const LongPoint p = Map(10, 10);
  EXPECT_EQ(p.x, 110 * 65536);
  EXPECT_EQ(p.y, 10 * 65536);
}

TEST_F(CloneSourceTest, TwoPointTypes) {
  // Scale only: D1 + d maps to S1 + 2d whatever the source vector's direction.
  Place(kCloneScale, 2, {10, 10, 20, 10}, {50, 50, 50, 70});
  LongPoint p = Map(20, 10);
  EXPECT_NEAR(p.x / 65536.0, 70.0, 1e-3);
  EXPECT_NEAR(p.y / 65536.0, 50.0, 1e-3);
  p = Map(10, 15);  // a perpendicular step scales too, without rotation
  EXPECT_NEAR(p.x / 65536.0, 50.0, 1e-3);
  EXPECT_NEAR(p.y / 65536.0, 60.0, 1e-3);

  // Rotation with mirror, both vectors horizontal: above the line maps below.
  Place(kCloneRotateMirror, 2, {10, 10, 20, 10}, {100, 100, 110, 100});
  p = Map(10, 5);
  EXPECT_GT(p.y / 65536.0, 100.0);
  EXPECT_NEAR(p.x / 65536.0, 100.0, 1e-3);

  // Rotation only keeps lengths: a source vector twice as long does not scale.
  Place(kCloneRotate, 2, {0, 0, 10, 0}, {0, 0, 0, 20});
  p = Map(10, 0);
  EXPECT_NEAR(p.x / 65536.0, 0.0, 1e-3);
  EXPECT_NEAR(p.y / 65536.0, 10.0, 1e-3);

  // Coincident points count as length 1 instead of dividing by zero.
  Place(kCloneScale, 2, {5, 5, 5, 5}, {9, 9, 9, 9});
  p = Map(5, 5);
  EXPECT_NEAR(p.x / 65536.0, 9.0, 1e-3);
}

TEST_F(CloneSourceTest, TooFewPointsResetsAndPendingSourcePointsKeep) {
  Place(kCloneNormal, 1, {0, 0}, {30, 40});
  ASSERT_EQ(off_x_, 30);
  active_ = 1;  // source points still to place: nothing changes
  alignment_ = 0;
  update_clone_transform();
  EXPECT_EQ(off_x_, 30);
  active_ = 0;
  update_clone_transform();
  EXPECT_EQ(off_x_, 0);
  EXPECT_EQ(off_y_, 0);

  Place(kCloneRotateScaleShear, 3, {0, 0, 10, 0, 0, 10}, {5, 5, 25, 5, 5, 25});
  EXPECT_NEAR(clone_transform().affine[0], 2.0, 1e-9);
  alignment_ = 2;
  update_clone_transform();
  EXPECT_EQ(clone_transform().affine[0], 1.0);
  EXPECT_EQ(clone_transform().affine[4], 0.0);
}

struct SampleLog {
  static inline int calls = 0;
};

TEST_F(CloneSourceTest, AffineRowSamplesInsideAndMarksOutside) {
  layer* src = new layer();
  src->width = 20;
  src->height = 20;
  source_ = src;
  SampleLog::calls = 0;
  host_.callbacks.fetch_sample_quad = [](PaintTarget*, int32_t, int32_t x, int32_t y,
                                         EnginePixel* top, EnginePixel* bottom, uint16_t* fx,
                                         uint16_t* fy, int32_t, int32_t) {
    ++SampleLog::calls;
    top[0] = top[1] = bottom[0] = bottom[1] = uint32_t((x >> 16) << 8 | (y >> 16));
    *fx = *fy = 0;
  };
  host_.callbacks.blend_sample_quad = [](const EnginePixel* top, const EnginePixel*, uint16_t,
                                         uint16_t) { return top[0]; };
  host_.Install();
  Place(kCloneRotateScaleShear, 3, {0, 0, 10, 0, 0, 10}, {10, 0, 20, 0, 10, 10});  // +10 in h
  EnginePixel row[4] = {0x11, 0x22, 0x33, 0x44};
  clone_row_request req;
  req.count = 4;
  req.current = row;
  EnginePixel out[4] = {};
  req.output = out;
  req.x = 7;
  req.y = 3;
  clone_row_affine(&req);
  EXPECT_EQ(out[0], (17u << 8) | 3u);
  EXPECT_EQ(out[1], (18u << 8) | 3u);
  EXPECT_EQ(out[2], (19u << 8) | 3u);
  EXPECT_EQ(out[3], 0xFF000044u);  // column 20 lies outside: kept, made transparent
  EXPECT_EQ(SampleLog::calls, 3);

  src->wrap_on = 1;  // a wrapping source samples every pixel
  SampleLog::calls = 0;
  clone_row_affine(&req);
  EXPECT_EQ(SampleLog::calls, 4);

  source_ = nullptr;  // no source: nothing written
  out[0] = 0xABCDEF;
  fetch_clone_row_affine(0, 0, 1, out);
  EXPECT_EQ(out[0], 0xABCDEFu);
  release_picture(src);
}

TEST_F(CloneSourceTest, FourPointTypesGoThroughTheInstalledMaps) {
  Place(kClonePerspective, 4, {}, {});
  const LongPoint before = Map(3, 4);  // no quadrilaterals: output as the caller set it
  EXPECT_EQ(before.x, 0);
  // A 10-pixel square onto a 20-pixel one: every point twice as far out.
  CloneQuadrilateral dest{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  CloneQuadrilateral source{{{0, 0}, {20, 0}, {20, 20}, {0, 20}}};
  host_.globals.clone_dest_quad = &dest;
  host_.globals.clone_source_quad = &source;
  host_.Install();
  Place(kClonePerspective, 4, {}, {});
  LongPoint p = Map(3, 4);
  EXPECT_EQ(p.x, 6 * 65536);
  EXPECT_EQ(p.y, 8 * 65536);
  // Beyond the square the tiled map repeats the source instead of going on.
  p = Map(13, 4);
  EXPECT_EQ(p.x, 26 * 65536);
  host_.variant.clone_flags = kClone4PtTiling;
  p = Map(13, 4);
  EXPECT_EQ(p.x, 6 * 65536);
  EXPECT_EQ(p.y, 8 * 65536);
}

}  // namespace
