// Contracts of the rendering layer's wet paint, depth combination and
// impasto lighting: rows change in place, neutral values change nothing,
// visibility bytes weigh the shading.
#include <vector>

#include <gtest/gtest.h>
#include "rip/Renderer.h"

namespace {

using Renderer::kNeutralDepth;

TEST(RendererWetPaint, PaintGlazesAtAnyFringeAndTheFringeDeepensTheRim) {
  std::vector<uint32_t> px = {0x12345678, 0x80102030, 0xFF000000, 0x00FFFFFF, 0x00FFFFFF};
  // No paint, no paint, blue, half-strength blue with the paper soaked,
  // the same at a dry rim.
  const std::vector<uint32_t> wet = {Renderer::kNoWetPaint, 0, 0x000000FF, 0xFF8080FF, 0x008080FF};
  for (float fringe : {0.0f, 1.0f}) {
    auto canvas = px;
    Renderer::applyWetPaint(canvas.data(), wet.data(), 5, fringe);
    EXPECT_EQ(canvas[0], px[0]);
    EXPECT_EQ(canvas[1], px[1]);
    EXPECT_EQ(canvas[2], 0xFF000000u);  // a glaze over black stays black; mask kept
    EXPECT_EQ(canvas[3], 0x008080FFu);  // over white: the paint as it is
  }
  auto plain = px, fringed = px;
  Renderer::applyWetPaint(plain.data(), wet.data(), 5, 0.0f);
  Renderer::applyWetPaint(fringed.data(), wet.data(), 5, 1.0f);
  EXPECT_EQ(plain[4], 0x008080FFu);
  EXPECT_EQ(fringed[4], 0x004040FFu);  // the rim: the glaze laid twice
  auto untouched = px;
  Renderer::applyWetPaint(untouched.data(), wet.data(), 0, 1.0f);
  EXPECT_EQ(untouched, px);
}

TEST(RendererWetPaint, LayerPaintCoversByItsDensityAndLooksLikeTheGlaze) {
  // A transparent pixel, an opaque red one, a half transparent white one.
  std::vector<uint32_t> px = {0xFF000000, 0x00FF0000, 0x80FFFFFF};
  const std::vector<uint32_t> wet = {0xFF8080FF, 0xFF8080FF, 0xFF000000};
  auto layer = px;
  Renderer::applyWetPaintLayer(layer.data(), wet.data(), 3, 0.0f);
  // Half blue on nothing: half covering, pure blue, so that over white it
  // shows 0x8080FF.
  EXPECT_EQ(layer[0], 0x800000FFu);
  EXPECT_EQ(layer[1], 0x00800000u);  // opaque: red glazed by the paint
  EXPECT_EQ(layer[2], 0x00000000u);  // black paint covers fully
  auto none = px;
  const std::vector<uint32_t> dry = {0, Renderer::kNoWetPaint, 0};
  Renderer::applyWetPaintLayer(none.data(), dry.data(), 3, 1.0f);
  EXPECT_EQ(none, px);
}

TEST(RendererDepth, MethodsAddMaxReplaceAndKeepVisibility) {
  const uint32_t opaque = 0x00000000, half = 0x80000000, clear = 0xFF000000;
  const std::vector<uint32_t> depth = {0x0A0000, 0x060000, 0x0A0000, 0x0A0000};
  const std::vector<uint32_t> colour = {opaque, opaque, half, clear};
  struct Case {
    int16_t method;
    std::vector<uint32_t> expect;
  } cases[] = {
      {1, {0x7F0A0000, 0x7F060000, 0x7F08FEFF, 0x7F080000}},
      {2, {0x7F0A0000, 0x7F080000, 0x7F08FEFF, 0x7F080000}},
      {3, {0x7F0A0000, 0x7F060000, 0x7F08FEFF, 0x7F080000}},
      {0, {0x7F080000, 0x7F080000, 0x7F080000, 0x7F080000}},
      {9, {0x7F080000, 0x7F080000, 0x7F080000, 0x7F080000}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> row(4, 0x7F080000);
    Renderer::depth_combine_setup(c.method);
    Renderer::call_depth_combine_proc(row.data(), depth.data(), colour.data(),
                                      Renderer::kDepthCombineParameter, 4);
    EXPECT_EQ(row, c.expect) << c.method;
  }
  // A canvas's own depth: added in full; neutral depth changes nothing.
  std::vector<uint32_t> row(4, kNeutralDepth);
  const std::vector<uint32_t> neutral(4, 0x080000);
  Renderer::depth_composite_add(row.data(), neutral.data(), nullptr, 0, 4);
  EXPECT_EQ(row, std::vector<uint32_t>(4, kNeutralDepth));
  const std::vector<uint32_t> high = {0xFFFFFF, 0, 0x090000, 0x080000};
  Renderer::depth_composite_add(row.data(), high.data(), nullptr, 0, 4);
  EXPECT_EQ(row, (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFF090000, kNeutralDepth}));
  // Without a colour row every pixel weighs fully, as under an opaque one,
  // by every method, up to both ends of the height range.
  const std::vector<uint32_t> heights = {0x000000, 0x07FFFF, 0x080000, 0x0A1234,
                                         0xFFFFFF, 0xF00000, 0x000001, 0x123456};
  const std::vector<uint32_t> start = {0x12FFFFFF, 0x00000000, 0x7F080000, 0xFF0A1234,
                                       0x01FFFF00, 0x80000010, 0x00F80000, 0xAB654321};
  const std::vector<uint32_t> opaque_row(heights.size(), 0x00123456);
  for (int16_t method : {1, 2, 3}) {
    std::vector<uint32_t> with = start, without = start;
    Renderer::depth_combine_setup(method);
    Renderer::call_depth_combine_proc(with.data(), heights.data(), opaque_row.data(),
                                      Renderer::kDepthCombineParameter, int(heights.size()));
    Renderer::call_depth_combine_proc(without.data(), heights.data(), nullptr,
                                      Renderer::kDepthCombineParameter, int(heights.size()));
    EXPECT_EQ(without, with) << method;
  }
}

TEST(RendererImpasto, NeutralDepthGivesNoShading) {
  const std::vector<uint32_t> colour = {0x00102030, 0x80FFFFFF, 0xFF405060, 0x00000000};
  const std::vector<uint32_t> flat(4, kNeutralDepth);
  Renderer::CEmap map;
  for (bool alpha : {false, true}) {
    auto c = colour;
    if (alpha)
      Renderer::apply_impasto_alpha(&map, c.data(), flat.data(), flat.data(), 4, false);
    else
      Renderer::apply_impasto(&map, c.data(), flat.data(), flat.data(), 4);
    EXPECT_EQ(c, colour);
  }
  uint32_t normals[4];
  Renderer::CEmap().compute_normals(flat.data() + 1, flat.data(), normals, kNeutralDepth, 1);
  EXPECT_EQ(normals[0], 0u);
  uint32_t out = 0;
  map.render_shaded(&colour[0], &normals[0], &out, 1);
  EXPECT_EQ(out, colour[0]);
}

TEST(RendererImpasto, SlopesShadeWeighedByVisibility) {
  // A ridge: pixel 1 is higher than its left neighbour and the line above.
  const std::vector<uint32_t> prev(3, kNeutralDepth);
  auto line = [](uint8_t v) {
    return std::vector<uint32_t>{kNeutralDepth, (uint32_t(v) << 24) | 0x0C0000,
                                 (uint32_t(v) << 24) | 0x0C0000};
  };
  const std::vector<uint32_t> grey(3, 0x00808080);
  Renderer::CEmap map;
  auto full = grey;
  Renderer::apply_impasto(&map, full.data(), line(255).data(), prev.data(), 3);
  EXPECT_EQ(full[0], grey[0]);
  EXPECT_NE(full[1], grey[1]);  // faces the light's other side: changed
  auto hidden = grey;
  Renderer::apply_impasto(&map, hidden.data(), line(0).data(), prev.data(), 3);
  EXPECT_EQ(hidden, grey);
  auto half = grey;
  Renderer::apply_impasto(&map, half.data(), line(128).data(), prev.data(), 3);
  for (int k = 0; k < 24; k += 8) {
    const int32_t g = 0x80, f = int32_t((full[1] >> k) & 0xFF), h = int32_t((half[1] >> k) & 0xFF);
    EXPECT_EQ(h, g + (((f - g) * 128) >= 0 ? ((f - g) * 128 + 127) / 255
                                           : -((-(f - g) * 128 + 127) / 255)));
  }
  // The column path computes the same normal and shade as the row path.
  uint32_t n = 0;
  const auto l = line(255);
  map.compute_normals(&l[1], &l[0], &n, prev[1], 1);
  EXPECT_EQ(map.shade(grey[1], n), full[1]);
  // Transparency: a fully transparent layer pixel is left alone; on a
  // canvas the top byte is a mask and the pixel is shaded.
  std::vector<uint32_t> t = {0xFF808080, 0xFF808080, 0xFF808080};
  Renderer::apply_impasto_alpha(&map, t.data(), l.data(), prev.data(), 3, false);
  EXPECT_EQ(t[1], 0xFF808080u);
  Renderer::apply_impasto_alpha(&map, t.data(), l.data(), prev.data(), 3, true);
  EXPECT_EQ(t[1], 0xFF000000u | (full[1] & 0xFFFFFF));
}

}  // namespace
