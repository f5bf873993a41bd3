#include "app/tools/TransformRenderState.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/document/layers/LayerCreation.h"
#include "app/document/model/Floater.h"
#include "app/wetmedia/ImpastoMap.h"
#include "tool_fixture.h"

namespace {

using tooltest::ToolFixture;

class TransformRenderStateTest : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    GetTileManager()->max_tiles = 512;
  }
  canvas* Patterned(int w, int h) {
    canvas* c = Document(w, h);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) row[size_t(x)] = 0x00000000u | uint32_t(x * 5 + y * 11) << 4;
      EXPECT_TRUE(WritePictureRow(colour_plane_of(c), y, 0, w, row.data()));
    }
    return c;
  }
  static int Children(canvas* c) {
    int n = 0;
    for (cruiser* f = first_child(c); f; f = next_floater(f, &c->children)) ++n;
    return n;
  }
  static uint64_t DepthHash(canvas* c) {
    uint64_t h = 1469598103934665603ull;
    std::vector<uint32_t> row(static_cast<size_t>(c->width));
    for (int y = 0; y < c->height; ++y) {
      ReadPictureRow(c->depth_plane.GetPicture(), y, 0, c->width, row.data());
      for (uint32_t w : row) h = (h ^ w) * 1099511628211ull;
    }
    return h;
  }
};

TEST_F(TransformRenderStateTest, BeginAndLeaveWithoutADragChangesNothing) {
  canvas* c = Patterned(120, 80);
  const uint64_t before = PixelHash(c);
  TransformQuad q;
  q.InitFromRect(10, 20, 60, 90);
  TransformRenderState s;
  s.Init(&q);
  ASSERT_TRUE(s.Begin(c, 10, 20, 60, 90, 0x10000).ok());
  EXPECT_EQ(Children(c), 1);  // the preview layer
  EXPECT_EQ(s.preview_step, 1);
  s.Free();
  EXPECT_EQ(Children(c), 0);
  EXPECT_EQ(PixelHash(c), before);
}

TEST_F(TransformRenderStateTest, CancelAfterADragRestoresPixelsAndDepth) {
  canvas* c = Patterned(120, 80);
  ASSERT_TRUE(ensure_depth_plane(c));
  for (int y = 0; y < 80; ++y) {
    const uint32_t d = 0x1000u + uint32_t(y);
    for (int x = 0; x < 120; ++x) WritePictureRow(c->depth_plane.GetPicture(), y, x, 1, &d);
  }
  const uint64_t pixels = PixelHash(c), depth = DepthHash(c);
  TransformQuad q;
  q.InitFromRect(10, 20, 60, 90);
  q.SaveStart();
  TransformRenderState s;
  s.Init(&q);
  ASSERT_TRUE(s.Begin(c, 10, 20, 60, 90, 0x8000).ok());
  EXPECT_EQ(s.preview_step, 2);
  DragMove(&q, {0, 0, 0}, {13, 7, 0}, 0);
  ASSERT_TRUE(s.UpdatePreview(true));
  EXPECT_NE(PixelHash(c), pixels);  // lifted to the paper colour
  EXPECT_EQ(s.drawn_rect[0], 17);
  EXPECT_EQ(s.drawn_rect[3], 103);
  s.RestoreOriginal();
  s.Free();
  EXPECT_EQ(PixelHash(c), pixels);
  EXPECT_EQ(DepthHash(c), depth);
}

TEST_F(TransformRenderStateTest, DuplicateKeepsTheSourceAndTheCommitLandsOnTheQuad) {
  canvas* c = Patterned(120, 80);
  const uint64_t before = PixelHash(c);
  TransformQuad q;
  q.InitFromRect(10, 20, 60, 90);
  q.SaveStart();
  TransformRenderState s;
  s.Init(&q);
  ASSERT_TRUE(s.Begin(c, 10, 20, 60, 90, 0x10000).ok());
  s.duplicate = true;
  DragMove(&q, {0, 0, 0}, {-25, 30, 0}, 0);
  ASSERT_TRUE(s.UpdatePreview(true));
  EXPECT_EQ(PixelHash(c), before);
  int32_t dx = 0, dy = 0;
  layer* dest = s.CreateDestinationLayer(&dx, &dy);
  ASSERT_NE(dest, nullptr);
  ASSERT_TRUE(s.RenderFinal(dest, dx, dy, false));
  // Picture (x, y) shows source (x + 25, y - 30) of the moved rectangle.
  for (const auto& [x, y] : {std::pair{0, 40}, {5, 45}, {44, 89}, {0, 89}}) {
    const uint32_t got =
        GetPicturePixel(dest->colour_plane.GetPicture(), int16_t(y + dy), int16_t(x + dx));
    EXPECT_EQ(got, GetPicturePixel(colour_plane_of(c), int16_t(y - 30), int16_t(x + 25)))
        << x << "," << y;
  }
  EXPECT_EQ(GetPicturePixel(dest->colour_plane.GetPicture(), int16_t(39 + dy), int16_t(dx)),
            0xFF000000u);
  EXPECT_EQ(PixelHash(c), before);
  s.Free();
  unlink_floater(dest);
  release_cruiser(dest);
}

TEST_F(TransformRenderStateTest, HugeBoundsGiveACentredDestinationOfAtMostTheLimit) {
  canvas* c = Document(100, 100);
  layer* l = new_floater_at(c, 10, 10, 50, 30, false, true, 0xFF000000u, true, false, false);
  ASSERT_NE(l, nullptr);
  c->current_floater = l;
  TransformQuad q;
  q.InitFromRect(10, 10, 40, 60);
  TransformRenderState s;
  s.Init(&q);
  ASSERT_TRUE(s.Begin(c, 10, 10, 40, 60, 0x10000).ok());
  EXPECT_EQ(c->current_floater, l);
  EXPECT_TRUE(l->selected);
  s.drawn_rect[1] = -10000;
  s.drawn_rect[3] = 10000;
  int32_t dx = 0, dy = 0;
  layer* dest = s.CreateDestinationLayer(&dx, &dy);
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(dest->bounds.right - dest->bounds.left, kMaxTransformSide + 100);
  EXPECT_EQ(dest->bounds.left, -10000 + (20001 - kMaxTransformSide + 1) / 2);
  EXPECT_EQ(dest->bounds.bottom - dest->bounds.top, 31 + 100);
  s.Free();
  unlink_floater(dest);
  release_cruiser(dest);
}

TEST_F(TransformRenderStateTest, BeginRefusesAnEmptyAreaAndKeepsNothing) {
  canvas* c = Patterned(40, 40);
  TransformQuad q;
  TransformRenderState s;
  s.Init(&q);
  EXPECT_FALSE(s.Begin(c, 10, 10, 10, 30, 0x10000).ok());
  EXPECT_EQ(Children(c), 0);
  EXPECT_EQ(s.source_copy, nullptr);
  EXPECT_FALSE(s.UpdatePreview(true));

  // A canvas too wide for the preview layer's margin: Begin reports it and
  // the tool stays inert instead of lifting pixels nothing could render.
  canvas* wide = Document(32700, 2);
  const uint64_t before = PixelHash(wide);
  const Status st = s.Begin(wide, 0, 0, 2, 10, 0x10000);
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(Children(wide), 0);
  EXPECT_FALSE(s.UpdatePreview(true));
  EXPECT_EQ(PixelHash(wide), before);
}

TEST_F(TransformRenderStateTest, FeatheredCanvasLiftLeavesTheComplementaryPart) {
  canvas* c = Document(30, 10);
  c->paper_colour = 0x00FFFFFFu;
  // Red paint; the mask (top byte) fully selected, half and unselected.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) {
      const uint32_t v = x < 10 ? 0u : x < 20 ? 128u : 255u;
      Put(c->colour_plane, y, x, v << 24 | 0x00FF0000u);
    }
  c->selection_active = 1;
  c->rect_selection = 1;
  TransformQuad q;
  q.InitFromRect(0, 0, 10, 30);
  q.SaveStart();
  TransformRenderState s;
  s.Init(&q);
  ASSERT_TRUE(s.Begin(c, 0, 0, 10, 30, 0x10000).ok());
  EXPECT_EQ(GetPicturePixel(s.source_copy, 0, 15), 0x80FF0000u);  // half carried
  EXPECT_EQ(GetPicturePixel(s.source_copy, 0, 25) >> 24, 255u);
  DragMove(&q, {0, 0, 0}, {0, 40, 0}, 0);
  ASSERT_TRUE(s.UpdatePreview(true));
  EXPECT_EQ(Pixel(c->colour_plane, 3, 5), 0x00FFFFFFu);  // paper, mask kept
  EXPECT_EQ(Pixel(c->colour_plane, 3, 25), 0xFFFF0000u);
  const uint32_t half = Pixel(c->colour_plane, 3, 15);
  EXPECT_EQ(half >> 24, 128u);
  EXPECT_EQ((half >> 16) & 0xFF, 255u);
  EXPECT_GT(half & 0xFF, 40u);  // partly paper-coloured
  EXPECT_LT(half & 0xFF, 200u);
  s.RestoreOriginal();
  EXPECT_EQ(Pixel(c->colour_plane, 3, 15), 0x80FF0000u);
}

TEST(TransformComposite, OverPaperGivesOpaqueMixes) {
  EXPECT_EQ(composite_over(0x00102030u, 0x00FFFFFFu), 0x00102030u);
  EXPECT_EQ(composite_over(0xFF102030u, 0x00FFFFFFu), 0x00FFFFFFu);
  const uint32_t half = composite_over(0x7F000000u, 0x00FFFFFFu);
  EXPECT_EQ(half >> 24, 0u);
  EXPECT_NEAR(double(half & 0xFF), 127.0, 1.0);
}

}  // namespace
