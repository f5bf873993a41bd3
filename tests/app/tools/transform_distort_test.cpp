#include "app/tools/TransformDistort.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "rip/PicDB.h"
#include "rip/PlaneCodes.h"
#include "rip/Tiles.h"

namespace {

struct PictureFree {
  void operator()(TilePicture* p) const { FreeTilePicture(p); }
};
using PicturePtr = std::unique_ptr<TilePicture, PictureFree>;

PicturePtr make_plane(int w, int h, uint32_t fill) {
  return PicturePtr(CreateTilePicture(int16_t(w), int16_t(h), int32_t(fill), kPixelARGB, 0, 0));
}

uint32_t pattern(int x, int y) {
  return (uint32_t(x * 7 + y * 3) & 0xFF) << 16 | (uint32_t(x ^ y) & 0xFF) << 8 |
         (uint32_t(x * y + 11) & 0xFF);
}

PicturePtr patterned(int w, int h) {
  PicturePtr p = make_plane(w, h, 0xFF000000u);
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[size_t(x)] = pattern(x, y);
    EXPECT_TRUE(WritePictureRow(p.get(), y, 0, w, row.data()));
  }
  return p;
}

std::vector<uint32_t> read_all(TilePicture* p, int w, int h) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * size_t(h));
  for (int y = 0; y < h; ++y) ReadPictureRow(p, y, 0, w, out.data() + size_t(y) * size_t(w));
  return out;
}

uint64_t hash_of(const std::vector<uint32_t>& v) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t w : v) h = (h ^ w) * 1099511628211ull;
  return h;
}

// A source of w x h and its row buffers.
struct Source {
  Source(int w, int h) : colour(patterned(w, h)) {
    EXPECT_TRUE(allocate_distort_row_buffers(w, false, &rows));
    src.colour = colour.get();
    src.width = w;
    src.height = h;
    src.row_buffers = &rows;
  }
  PicturePtr colour;
  std::vector<DistortRowBuffers> rows;
  DistortSource src;
};

DistortTarget final_target(TilePicture* plane, int w, int h, int dx = 0, int dy = 0) {
  DistortTarget t;
  t.colour = plane;
  t.plane_width = w;
  t.plane_height = h;
  t.x_offset = dx;
  t.y_offset = dy;
  t.final_rendering = true;
  return t;
}

// Room for every tile the renderer pins at once.
class TransformDistort : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetTileManager()->max_tiles;
    GetTileManager()->max_tiles = 256;
  }
  void TearDown() override { GetTileManager()->max_tiles = saved_; }
  uint32_t saved_ = 0;
};

TransformQuad quad_for(int w, int h) {
  TransformQuad q;
  q.InitFromRect(0, 0, int16_t(h), int16_t(w));
  return q;
}

TEST_F(TransformDistort, IdentityAndWholePixelMovesCopyTheSourceExactly) {
  Source s(300, 200);
  s.src.translation_only = true;
  for (int move : {0, 37}) {
    TransformQuad q = quad_for(300, 200);
    for (QuadPoint& c : q.corners) {
      c.x += move;
      c.y += move / 2;
    }
    PicturePtr out = make_plane(400, 300, 0xFF000000u);
    ASSERT_TRUE(ApplyDistort(s.src, q, final_target(out.get(), 400, 300), 1));
    const std::vector<uint32_t> got = read_all(out.get(), 400, 300);
    int wrong = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        const int sx = x - move, sy = y - move / 2;
        const bool in = sx >= 0 && sy >= 0 && sx < 300 && sy < 200;
        wrong += got[size_t(y) * 400 + size_t(x)] != (in ? pattern(sx, sy) : 0xFF000000u);
      }
    EXPECT_EQ(wrong, 0) << "move " << move;
  }
}

TEST_F(TransformDistort, IdentityWithFilteringStillKeepsTheLastRowAndColumn) {
  Source s(300, 200);
  PicturePtr out = make_plane(300, 200, 0x12345678u);
  ASSERT_TRUE(ApplyDistort(s.src, quad_for(300, 200), final_target(out.get(), 300, 200), 1));
  const std::vector<uint32_t> got = read_all(out.get(), 300, 200);
  EXPECT_NE(got[size_t(199) * 300 + 299], 0x12345678u);
  EXPECT_NE(got[size_t(199) * 300], 0x12345678u);
  EXPECT_NE(got[299], 0x12345678u);
}

TransformQuad rotated(int w, int h, double degrees) {
  TransformQuad q = quad_for(w, h);
  RotateQuad(&q, degrees * M_PI / 180);
  for (QuadPoint& c : q.corners) {
    c.x += w / 4;
    c.y += h / 4;
  }
  return q;
}

uint64_t render_hash(Source& s, const TransformQuad& q, int threads, DistortSchedule schedule,
                     int step = 1) {
  omp_set_num_threads(threads);
  PicturePtr out = make_plane(800, 800, 0xFF000000u);
  DistortTarget t = final_target(out.get(), 800, 800);
  t.final_rendering = step == 1;
  EXPECT_TRUE(ApplyDistort(s.src, q, t, step, schedule));
  return hash_of(read_all(out.get(), 800, 800));
}

TEST_F(TransformDistort, ThreadCountsGiveTheSamePixelsAsBandOrder) {
  const int saved = omp_get_max_threads();
  Source s(512, 512);
  TransformQuad twisted = quad_for(512, 512);
  std::swap(twisted.corners[2], twisted.corners[3]);
  for (QuadPoint& c : twisted.corners) c.x += 100;
  TransformQuad perspective = quad_for(512, 512);
  perspective.corners[1] = {620, 80, 0};
  perspective.corners[2] = {600, 700, 0};
  const TransformQuad quads[] = {rotated(512, 512, 30), twisted, perspective};
  for (const TransformQuad& q : quads) {
    for (int step : {1, 3}) {
      const uint64_t in_order = render_hash(s, q, 1, DistortSchedule::kInOrder, step);
      for (int threads : {1, 2, 8})
        EXPECT_EQ(render_hash(s, q, threads, DistortSchedule::kBands, step), in_order)
            << threads << " threads, step " << step << " quad " << (&q - quads);
    }
  }
  omp_set_num_threads(saved);
}

TEST_F(TransformDistort, TransparentNeighboursDoNotTintEdges) {
  const uint32_t red = 0x00FF0000u;
  PicturePtr colour = make_plane(4, 4, 0xFF000000u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) WritePictureRow(colour.get(), y, x, 1, &red);
  std::vector<DistortRowBuffers> rows;
  ASSERT_TRUE(allocate_distort_row_buffers(4, false, &rows));
  DistortSource src;
  src.colour = colour.get();
  src.width = src.height = 4;
  src.row_buffers = &rows;
  TransformQuad q = quad_for(4, 4);
  for (QuadPoint& c : q.corners) c.x *= 10, c.y *= 10;  // every pixel filtered
  PicturePtr out = make_plane(40, 40, 0xFF000000u);
  ASSERT_TRUE(ApplyDistort(src, q, final_target(out.get(), 40, 40), 1));
  bool saw_partial = false;
  for (uint32_t p : read_all(out.get(), 40, 40)) {
    const uint32_t t = p >> 24;
    if (t == 255) continue;
    EXPECT_EQ(p & 0x00FFFFFFu, 0x00FF0000u) << std::hex << p;
    saw_partial |= t > 0;
  }
  EXPECT_TRUE(saw_partial);

  const int32_t w[4] = {256, 256, 256, 256};
  const uint32_t all_clear[4] = {0xFF112233u, 0xFF445566u, 0xFF000000u, 0xFFFFFFFFu};
  EXPECT_EQ(sample_colour_bilinear(all_clear, w), 0xFF000000u);
}

TEST_F(TransformDistort, SelectionMaskFollowsTheQuadAndStaysOutsideIt) {
  Source s(20, 20);
  PicturePtr mask_copy = make_plane(20, 20, 0x00000000u);  // fully selected
  s.src.mask = mask_copy.get();
  s.src.translation_only = true;
  PicturePtr canvas = make_plane(60, 60, 0xFF808080u);  // unselected grey
  PicturePtr out = make_plane(60, 60, 0xFF000000u);
  DistortTarget t = final_target(out.get(), 60, 60);
  t.mask_plane = canvas.get();
  t.mask_width = t.mask_height = 60;
  TransformQuad q = quad_for(20, 20);
  for (QuadPoint& c : q.corners) c.x += 30, c.y += 10;
  ASSERT_TRUE(ApplyDistort(s.src, q, t, 1));
  const std::vector<uint32_t> got = read_all(canvas.get(), 60, 60);
  EXPECT_EQ(got[size_t(15) * 60 + 35], 0x00808080u);
  EXPECT_EQ(got[size_t(15) * 60 + 25], 0xFF808080u);
  EXPECT_EQ(got[size_t(35) * 60 + 35], 0xFF808080u);
}

TEST_F(TransformDistort, PreviewStaysInsideItsClipAndMissingBuffersDrawNothing) {
  Source s(100, 100);
  PicturePtr out = make_plane(200, 200, 0xFF000000u);
  DistortTarget t = final_target(out.get(), 200, 200, 10, 10);
  t.final_rendering = false;
  t.clip[0] = t.clip[1] = 0;
  t.clip[2] = t.clip[3] = 50;
  TransformQuad q = quad_for(100, 100);
  for (QuadPoint& c : q.corners) c.x -= 20, c.y -= 20;
  ASSERT_TRUE(ApplyDistort(s.src, q, t, 2));
  const std::vector<uint32_t> got = read_all(out.get(), 200, 200);
  EXPECT_EQ(got[size_t(10) * 200 + 10], pattern(20, 20));  // cell colour: its first pixel
  EXPECT_EQ(got[size_t(11) * 200 + 11], pattern(20, 20));
  EXPECT_EQ(got[size_t(9) * 200 + 9], 0xFF000000u);
  EXPECT_EQ(got[size_t(60) * 200 + 60], 0xFF000000u);

  std::vector<DistortRowBuffers> none;
  s.src.row_buffers = &none;
  EXPECT_FALSE(ApplyDistort(s.src, q, t, 2));
}

TEST_F(TransformDistort, PerspectiveParameterPlacesRowsByHarmonicLength) {
  EXPECT_EQ(perspective_parameter(10, 10, 0.3), 0.3);
  EXPECT_EQ(perspective_parameter(10, 20, -0.5), -0.5);
  EXPECT_EQ(perspective_parameter(10, 20, 0), 0);
  EXPECT_DOUBLE_EQ(perspective_parameter(10, 20, 1), 1);
  // Halfway the length is the harmonic mean 13.33: a third of the way.
  EXPECT_NEAR(perspective_parameter(10, 20, 0.5), 1.0 / 3, 1e-12);
  int32_t w[4];
  bilinear_weights(0, 15, w);
  EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 1024);
  EXPECT_EQ(w[2], 31 * 31);
}

}  // namespace

namespace {

TEST_F(TransformDistort, PlaneFillReachesEveryTile) {
  PicturePtr p = patterned(500, 300);
  ASSERT_TRUE(fill_plane_tiles(p.get(), 0xFF000000u));
  for (uint32_t w : read_all(p.get(), 500, 300)) ASSERT_EQ(w, 0xFF000000u);
}

}  // namespace

namespace {

TEST_F(TransformDistort, DepthTravelsWithTheColour) {
  Source s(30, 20);
  PicturePtr depth = patterned(30, 20);
  ASSERT_TRUE(allocate_distort_row_buffers(30, true, &s.rows));
  s.src.depth = depth.get();
  PicturePtr out = make_plane(60, 60, 0xFF000000u);
  PicturePtr out_depth = make_plane(60, 60, 0x8000u);
  DistortTarget t = final_target(out.get(), 60, 60, 5, 7);
  t.depth = out_depth.get();
  ASSERT_TRUE(ApplyDistort(s.src, quad_for(30, 20), t, 1));
  // Bilinear depth at the cell's top-left sub-cell: mostly the pixel itself.
  const int32_t w[4] = {961, 31, 31, 1};
  const uint32_t d[4] = {pattern(3, 4), pattern(4, 4), pattern(3, 5), pattern(4, 5)};
  const std::vector<uint32_t> got = read_all(out_depth.get(), 60, 60);
  EXPECT_EQ(got[size_t(4 + 7) * 60 + 3 + 5], sample_depth_bilinear(d, w));
  EXPECT_EQ(got[0], 0x8000u);
  // Without depth buffers the renderer refuses rather than reading past them.
  ASSERT_TRUE(allocate_distort_row_buffers(30, false, &s.rows));
  EXPECT_FALSE(ApplyDistort(s.src, quad_for(30, 20), t, 1));
}

}  // namespace
