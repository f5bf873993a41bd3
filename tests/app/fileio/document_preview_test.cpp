#include "app/fileio/DocumentPreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/canvas_ptr.h"

namespace bf = bw::fileio;

namespace document_preview_test {
namespace {

using bwtest::CanvasPtr;

uint32_t Pattern(int32_t y, int32_t x) {
  return uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 3) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

// A canvas whose pixel (y, x) is Pattern(y, x).
CanvasPtr PatternCanvas(int32_t height, int32_t width) {
  CanvasPtr c(NewPicture(height, width, "preview", 0, false));
  if (c == nullptr) return c;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) row[size_t(x)] = Pattern(y, x);
    WritePictureRow(colour_plane_of(c.get()), int16_t(y), 0, int16_t(width), row.data());
  }
  return c;
}

// An opaque layer of one colour over r.
layer* AddOpaqueLayer(canvas* c, const QDRect& r, uint32_t colour) {
  layer* l = new_layer_for_rect(c, r, kTransparentFill);
  l->bounds = r;
  std::vector<uint32_t> row(size_t(r.right - r.left), colour & 0xFFFFFFu);
  for (int32_t y = r.top; y < r.bottom; ++y)
    WritePictureRow(colour_plane_of(l), int16_t(y - l->origin_v), int16_t(r.left - l->origin_h),
                    int16_t(row.size()), row.data());
  append_child(c, l);
  return l;
}

TEST(DocumentPreview, ReductionStepIsTheSmallestDivisorWithinTheScale) {
  struct Case {
    int32_t scale;
    int16_t step;
  };
  const Case cases[] = {{0x20000, 1}, {0x10000, 1}, {0xFFFF, 2}, {0x8000, 2},
                        {0x7FFF, 3},  {7864, 10},   {6553, 10},  {6552, 12},
                        {480, 240},   {273, 240},   {0, 240},    {-5, 240}};
  for (const Case& k : cases) EXPECT_EQ(bf::reduction_step(k.scale), k.step) << k.scale;
}

TEST(DocumentPreview, ReducedSizesKeepTheLongerSideWithin120) {
  struct Case {
    int16_t height, width;
    int16_t step, rows, columns;
  };
  const Case cases[] = {{1000, 800, 10, 100, 80}, {16382, 100, 240, 69, 1}, {120, 120, 1, 120, 120},
                        {50, 7, 1, 50, 7},        {121, 5, 2, 61, 3},       {250, 130, 3, 84, 44},
                        {1, 16382, 240, 1, 69}};
  for (const Case& k : cases) {
    int32_t scale = int32_t((int64_t(120) << 16) / std::max(k.height, k.width));
    ASSERT_EQ(bf::reduction_step(scale), k.step) << k.height << "x" << k.width;
    int16_t rows = 0, columns = 0;
    bf::reduced_size(k.height, k.width, &rows, &columns, &scale);
    EXPECT_EQ(rows, k.rows) << k.height << "x" << k.width;
    EXPECT_EQ(columns, k.columns) << k.height << "x" << k.width;
    EXPECT_LE(std::max(rows, columns), 120);
    // The scale that comes back draws at the same step.
    EXPECT_EQ(bf::reduction_step(scale), k.step);
  }
  int16_t rows = 9, columns = 9;
  int32_t scale = 0x10000;
  bf::reduced_size(0, 10, &rows, &columns, &scale);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(columns, 0);
}

// A small picture keeps its size and its pixels; a larger one is sampled
// every step-th pixel of every step-th row, to its last rounded-up row.
TEST(DocumentPreview, SamplesThePictureEveryStepthPixel) {
  for (const auto& [height, width, step] :
       std::vector<std::array<int32_t, 3>>{{20, 30, 1}, {250, 130, 3}}) {
    CanvasPtr c = PatternCanvas(height, width);
    ASSERT_NE(c, nullptr);
    std::unique_ptr<bf::DocumentPreview> p = bf::make_document_preview(c.get());
    ASSERT_NE(p, nullptr);
    const int32_t rows = (height + step - 1) / step, columns = (width + step - 1) / step;
    EXPECT_EQ(p->top, 0);
    EXPECT_EQ(p->left, 0);
    ASSERT_EQ(p->bottom, rows);
    ASSERT_EQ(p->right, columns);
    ASSERT_EQ(p->pixels.size(), size_t(rows * columns));
    for (int32_t v = 0; v < rows; ++v)
      for (int32_t h = 0; h < columns; ++h)
        ASSERT_EQ(p->pixels[size_t(v * columns + h)], 0xFF000000u | Pattern(v * step, h * step))
            << height << "x" << width << " at " << v << "," << h;
  }
}

// Layers are drawn in stacking order; a hidden one is not; a part of the
// destination outside the picture is left alone.
TEST(DocumentPreview, LayersOverTheCanvasHiddenOnesLeftOut) {
  CanvasPtr c(NewPicture(60, 40, "layers", 0, false));
  ASSERT_NE(c, nullptr);
  std::vector<uint32_t> white(40, 0x00FFFFFFu);
  for (int16_t y = 0; y < 60; ++y)
    WritePictureRow(colour_plane_of(c.get()), y, 0, 40, white.data());
  AddOpaqueLayer(c.get(), QDRect{10, 10, 30, 30}, 0xFF0000);
  AddOpaqueLayer(c.get(), QDRect{20, 20, 40, 40}, 0x00FF00);
  layer* hidden = AddOpaqueLayer(c.get(), QDRect{0, 0, 60, 40}, 0x0000FF);
  hidden->flags |= kFloaterHidden;

  std::vector<uint32_t> pixels(size_t(70 * 50), 0x12345678u);
  const bf::PreviewPixelMap map{pixels.data(), 50, 70, 50};
  bf::composite_document_reduced(c.get(), QDRect{0, 0, 70, 50}, map, 0x10000);
  auto at = [&](int v, int h) { return pixels[size_t(v * 50 + h)]; };
  EXPECT_EQ(at(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(at(15, 15), 0xFFFF0000u);
  EXPECT_EQ(at(25, 25), 0xFF00FF00u);
  EXPECT_EQ(at(35, 35), 0xFF00FF00u);
  EXPECT_EQ(at(15, 25), 0xFFFF0000u);
  EXPECT_EQ(at(65, 5), 0x12345678u);
  EXPECT_EQ(at(5, 45), 0x12345678u);
}

// With the canvas's own pixels hidden the preview shows 8-pixel squares of
// 0xFFFFFF and 0xCCCCCC under the layers, at any step.
TEST(DocumentPreview, TransparentBackgroundShowsTheCheckerboard) {
  for (const int32_t side : {40, 400}) {
    CanvasPtr c = PatternCanvas(side, side);
    ASSERT_NE(c, nullptr);
    c->flags |= kFloaterHidden;
    AddOpaqueLayer(c.get(), QDRect{0, 0, int16_t(side / 4), int16_t(side / 4)}, 0x102030);
    std::unique_ptr<bf::DocumentPreview> p = bf::make_document_preview(c.get());
    ASSERT_NE(p, nullptr);
    const int32_t n = p->right;
    const int32_t step = side / n;
    for (int32_t v = 0; v < p->bottom; ++v)
      for (int32_t h = 0; h < n; ++h) {
        const bool under_layer = v * step < side / 4 && h * step < side / 4;
        const bool light = ((v / 8) % 2) != ((h / 8) % 2);
        const uint32_t want = under_layer ? 0xFF102030u : light ? 0xFFFFFFFFu : 0xFFCCCCCCu;
        ASSERT_EQ(p->pixels[size_t(v * n + h)], want) << side << " at " << v << "," << h;
      }
  }
}

TEST(DocumentPreview, NoDocumentNoPreview) {
  EXPECT_EQ(bf::make_document_preview(nullptr), nullptr);
}

TEST(DocumentPreview, StoredRecordIsBigEndianRectangleThenPixels) {
  bf::DocumentPreview p;
  p.bottom = 2;
  p.right = 1;
  p.pixels = {0xFF112233u, 0x00445566u};
  const std::vector<uint8_t> bytes = bf::encode_preview_record(p);
  const std::vector<uint8_t> want = {0,    0,    0,    0,    0, 2,    0,    1,
                                     0xFF, 0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66};
  EXPECT_EQ(bytes, want);
}

}  // namespace
}  // namespace document_preview_test
