#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>
#include <vector>

#include "rip/PackedColour.h"

#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionPixels.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/services/Progress.h"
#include "rip/PicDB.h"

namespace selection_pixels_test {

// A 8 x 6 canvas whose pixel (x, y) has colour x * 16 + y and a mask byte
// of its own.
class SelectionPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    c->width = 8;
    c->height = 6;
    ASSERT_TRUE(c->colour_plane.Create(c, 8, 6, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0));
    fill();
  }
  void fill() {
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) put(x, y, uint32_t(x * 10 + y));
  }
  void put(int x, int y, uint32_t mask) {
    const uint32_t pixel = (mask << 24) | uint32_t(x * 16 + y);
    ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &pixel));
  }
  uint32_t at(int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x));
  }
  doctest::Document d;
  canvas* c = nullptr;
};

TEST_F(SelectionPixelsTest, MaskMovesAndUncoveredPixelsAreUnselected) {
  struct Case {
    int dh, dv;
  };
  for (const Case k : {Case{-3, 0}, Case{2, 1}, Case{0, -2}, Case{1, 3}}) {
    SCOPED_TRACE(::testing::Message() << k.dh << "," << k.dv);
    fill();
    ASSERT_TRUE(offset_selection_mask(c, k.dh, k.dv));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const int sx = x - k.dh, sy = y - k.dv;
        const bool inside = sx >= 0 && sx < 8 && sy >= 0 && sy < 6;
        const uint32_t mask = inside ? uint32_t(sx * 10 + sy) : 255u;
        ASSERT_EQ(at(x, y), (mask << 24) | uint32_t(x * 16 + y)) << x << "," << y;
      }
  }
}

TEST_F(SelectionPixelsTest, ErasingMakesSelectedLayerPixelsTransparent) {
  layer* l = doctest::add_layer(c, "l");
  l->width = 4;
  l->height = 1;
  l->origin_h = 2;
  l->origin_v = 1;
  ASSERT_TRUE(l->colour_plane.Create(l, 4, 1, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0));
  // Layer pixels over canvas (2..5, 1), with these masks and transparencies.
  const uint32_t masks[4] = {0, 100, 255, 200};
  const uint32_t alphas[4] = {10, 20, 30, 90};
  const uint32_t erased[4] = {255, 155, 30, 90};
  for (int x = 0; x < 4; ++x) {
    put(2 + x, 1, masks[x]);
    const uint32_t pixel = (alphas[x] << 24) | 0x123456u;
    ASSERT_TRUE(PutPictureRow(l->colour_plane.GetPicture(), 0, int16_t(x), 1, &pixel));
  }
  // The area reaches past the layer on both sides.
  ASSERT_TRUE(erase_selection_from_layer(c, l, QDRect{0, 0, 6, 8}));
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 0, int16_t(x)),
              (erased[x] << 24) | 0x123456u)
        << x;
}

// A channel of the canvas or of a layer at (2, 1): its bytes over canvas
// (2..5, 1) are raised by the mask under them as a layer's transparency is.
TEST_F(SelectionPixelsTest, ErasingRaisesSelectedChannelBytes) {
  for (const bool on_layer : {false, true}) {
    SCOPED_TRACE(on_layer ? "layer channel" : "canvas channel");
    fill();
    picture* owner = c;
    int16_t h = 0, v = 0;
    if (on_layer) {
      layer* l = doctest::add_layer(c, "l");
      l->width = 4;
      l->height = 1;
      l->origin_h = h = 2;
      l->origin_v = v = 1;
      ASSERT_TRUE(l->colour_plane.Create(l, 4, 1, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0));
      owner = l;
    }
    mask_channel* channel = add_mask_channel(c, owner, TVXStringUTF8("ch"));
    ASSERT_NE(channel, nullptr);
    const uint32_t masks[4] = {0, 100, 255, 200};
    const uint8_t values[4] = {10, 20, 30, 90};
    const uint8_t erased[4] = {255, 155, 30, 90};
    for (int x = 0; x < 4; ++x) {
      put(2 + x, 1, masks[x]);
      ASSERT_TRUE(write_channel_bytes(channel, int16_t(1 - v), int16_t(2 + x - h), 1, &values[x]));
    }
    ASSERT_TRUE(erase_selection_from_channel(c, channel, QDRect{0, 0, 6, 8}, true));
    for (int x = 0; x < 4; ++x) {
      uint8_t got = 0;
      ASSERT_TRUE(read_channel_bytes(channel, int16_t(1 - v), int16_t(2 + x - h), 1, &got));
      EXPECT_EQ(got, erased[x]) << x;
    }
    EXPECT_EQ(progress_depth(), 0);
    delete_mask_channel(c, channel);
  }
}

// A filter's change of the canvas stays only where the canvas is selected:
// fully where the mask is 0, not at all where it is 255, part way between.
TEST_F(SelectionPixelsTest, AFilterResultIsKeptThroughTheSelection) {
  const uint32_t masks[3] = {0, 128, 255};
  for (int x = 0; x < 3; ++x) put(x, 0, masks[x]);
  ASSERT_TRUE(push_undo_entry(c, kUndoPixels, 1, false));
  save_tiles_for_undo(c, c, QDRect{0, 0, 6, 8}, false);
  // The filter: every colour byte of row 0 becomes 0xF0, mask bytes kept.
  for (int x = 0; x < 3; ++x) {
    const uint32_t filtered = (at(x, 0) & 0xFF000000u) | 0x00F0F0F0u;
    ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), 0, int16_t(x), 1, &filtered));
  }
  ASSERT_TRUE(blend_filter_result_through_selection(c, c, QDRect{0, 0, 1, 3}));
  finish_undo_entry();
  EXPECT_EQ(at(0, 0), 0x00F0F0F0u);
  EXPECT_EQ(at(2, 0), (255u << 24) | uint32_t(2 * 16));
  const uint32_t half = at(1, 0) & 0xFFu;
  EXPECT_GT(half, uint32_t(16));
  EXPECT_LT(half, 0xF0u);
  EXPECT_EQ(at(1, 0) >> 24, 128u);
}

// One layer row over canvas (2..5, 1) under masks 0, 100, 255, 200.
class ClearThroughSelectionTest : public SelectionPixelsTest {
 protected:
  void SetUp() override {
    SelectionPixelsTest::SetUp();
    const uint32_t masks[4] = {0, 100, 255, 200};
    for (int x = 0; x < 4; ++x) put(2 + x, 1, masks[x]);
  }
  layer* make_layer(int16_t kind, std::initializer_list<uint32_t> colour) {
    layer* l = doctest::add_layer(c, "l");
    l->kind = kind;
    l->width = 4;
    l->height = 1;
    l->origin_h = 2;
    l->origin_v = 1;
    EXPECT_TRUE(l->colour_plane.Create(l, 4, 1, int32_t(kTransparentFill), kPixelARGB, 0, 0, 0));
    int x = 0;
    for (uint32_t v : colour) put_plane(l->colour_plane, x++, v);
    return l;
  }
  void put_plane(TilePictureRef& plane, int x, uint32_t v) {
    ASSERT_TRUE(PutPictureRow(plane.GetPicture(), 0, int16_t(x), 1, &v));
  }
  uint32_t plane_at(TilePictureRef& plane, int x) {
    return GetPicturePixel(plane.GetPicture(), 0, int16_t(x));
  }
  void TearDown() override { selection_pixel_faults() = {}; }
};

TEST_F(ClearThroughSelectionTest, LayerPixelsTakeTheValueByTheMask) {
  // Transparency t under mask m: m 0 or t 255 -> the value; 0 < m < 255 ->
  // value_t + (m (t - value_t) + 128) >> 8 keeping the colour; m 255 untouched.
  layer* l = make_layer(kFloaterPixel, {0x10123456u, 0xFF654321u, 0x20111111u, 0x40222222u});
  ASSERT_TRUE(
      clear_area_through_selection(c, l, QDRect{-5, -5, 9, 9}, kTransparentFill, true, false));
  EXPECT_EQ(plane_at(l->colour_plane, 0), kTransparentFill);
  EXPECT_EQ(plane_at(l->colour_plane, 1), kTransparentFill);
  EXPECT_EQ(plane_at(l->colour_plane, 2), 0x20111111u);
  EXPECT_EQ(plane_at(l->colour_plane, 3),
            (uint32_t(255 + ((200 * (0x40 - 255) + 128) >> 8)) << 24) | 0x222222u);
}

TEST_F(ClearThroughSelectionTest, WetAndDepthPlanesClearInStep) {
  layer* wc = make_layer(kFloaterWaterColour, {0, 0, 0, 0});
  ASSERT_TRUE(wc->depth_plane.Create(wc, 4, 1, 0, kPixelARGB, 0, 0, 0));
  ASSERT_TRUE(wc->wet_plane.Create(wc, 4, 1, 0, kPixelARGB, 0, 0, 0));
  ASSERT_TRUE(wc->wet_paint_plane.Create(wc, 4, 1, 0, kPixelARGB, 0, 0, 0));
  const uint32_t density = pack_10bit_triple(1000, 512, 3);
  const float water = 0.8f;
  for (int x = 0; x < 4; ++x) {
    put_plane(wc->depth_plane, x, density);
    put_plane(wc->wet_plane, x, density);
    put_plane(wc->wet_paint_plane, x, std::bit_cast<uint32_t>(water));
  }
  ASSERT_TRUE(
      clear_area_through_selection(c, wc, QDRect{0, 0, 1, 4}, kTransparentFill, true, false));
  const uint32_t scaled = pack_10bit_triple(1000 * 100 >> 8, 512 * 100 >> 8, 3 * 100 >> 8);
  for (TilePictureRef* plane : {&wc->depth_plane, &wc->wet_plane}) {
    EXPECT_EQ(plane_at(*plane, 0), 0u);
    EXPECT_EQ(plane_at(*plane, 1), scaled);
    EXPECT_EQ(plane_at(*plane, 2), density);
  }
  EXPECT_EQ(std::bit_cast<float>(plane_at(wc->wet_paint_plane, 0)), 0.0f);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(plane_at(wc->wet_paint_plane, 1)), water * 100 / 255);
  EXPECT_EQ(std::bit_cast<float>(plane_at(wc->wet_paint_plane, 2)), water);

  layer* ink = make_layer(kFloaterLiquidInk, {0, 0, 0, 0});
  ASSERT_TRUE(ink->depth_plane.Create(ink, 4, 1, 0, kPixelARGB, 0, 0, 0));
  for (int x = 0; x < 4; ++x) put_plane(ink->depth_plane, x, std::bit_cast<uint32_t>(1.5f));
  ASSERT_TRUE(
      clear_area_through_selection(c, ink, QDRect{0, 0, 1, 4}, kTransparentFill, true, false));
  EXPECT_EQ(std::bit_cast<float>(plane_at(ink->depth_plane, 0)), -0.5f);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(plane_at(ink->depth_plane, 1)),
                  1.5f + (1.0f - 100.0f / 255.0f) * (-2.0f));
  EXPECT_EQ(std::bit_cast<float>(plane_at(ink->depth_plane, 2)), 1.5f);

  layer* impasto = make_layer(kFloaterPixel, {0, 0, 0, 0});
  const uint32_t fill = 0x00000800u;
  ASSERT_TRUE(impasto->depth_plane.Create(impasto, 4, 1, int32_t(fill), kPixelARGB, 0, 0, 0));
  for (int x = 0; x < 4; ++x) put_plane(impasto->depth_plane, x, 0x12004800u);
  ASSERT_TRUE(
      clear_area_through_selection(c, impasto, QDRect{0, 0, 1, 4}, kTransparentFill, true, false));
  EXPECT_EQ(plane_at(impasto->depth_plane, 0), fill);
  EXPECT_EQ(plane_at(impasto->depth_plane, 1),
            0x12000000u | uint32_t(0x800 + ((100 * 257 / 4 * (0x4800 - 0x800)) >> 14)));
  EXPECT_EQ(plane_at(impasto->depth_plane, 2), 0x12004800u);
}

TEST_F(ClearThroughSelectionTest, NoRowBuffersChangeNothing) {
  layer* l = make_layer(kFloaterPixel, {0x10123456u});
  selection_pixel_faults().row_buffers_before_refusal = 0;
  EXPECT_FALSE(
      clear_area_through_selection(c, l, QDRect{0, 0, 1, 4}, kTransparentFill, true, false));
  EXPECT_EQ(plane_at(l->colour_plane, 0), 0x10123456u);
}

TEST_F(ClearThroughSelectionTest, ColourFillsKeepOrClearTheTopByte) {
  layer* l = make_layer(kFloaterPixel, {0x10123456u, 0xFF654321u});
  c->current_floater = l;
  const QDRect left_two{1, 2, 2, 4};  // canvas coordinates
  ASSERT_TRUE(fill_layer_colour_keep_alpha(c, &left_two, 0xAB00FF00u).ok());
  EXPECT_EQ(plane_at(l->colour_plane, 0), 0x1000FF00u);
  EXPECT_EQ(plane_at(l->colour_plane, 1), 0xFF00FF00u);
  ASSERT_TRUE(make_layer_area_opaque(c, &left_two).ok());
  EXPECT_EQ(plane_at(l->colour_plane, 1), 0x0000FF00u);
  EXPECT_EQ(plane_at(l->colour_plane, 2), kTransparentFill);
}

TEST(SelectionRowKernels, EachKernelTakesItsWeightAndKeptByte) {
  const uint32_t d0 = 0x10204060u, s = 0x80A0C0E0u;
  const uint32_t full = 0xFF000000u, none = 0x00000000u;
  struct Case {
    const char* name;
    uint32_t mask;
    uint32_t want;
    void (*run)(uint32_t* d, const uint32_t* s, const uint32_t* m);
  };
  const Case cases[] = {
      {"opaque", none, 0x00204060u,
       [](uint32_t* d, const uint32_t*, const uint32_t*) { make_row_opaque(1, d); }},
      {"by mask 0", none, 0x80204060u,
       [](uint32_t* d, const uint32_t* s, const uint32_t* m) { blend_row_by_mask(1, d, s, m); }},
      {"by mask 255", full, lerp_rgb(d0, s, 0xFFFF) | 0x80000000u,
       [](uint32_t* d, const uint32_t* s, const uint32_t* m) { blend_row_by_mask(1, d, s, m); }},
      {"by source alpha", none, (lerp_rgb(d0, s, 0x80 * 257) | 0x80000000u),
       [](uint32_t* d, const uint32_t* s, const uint32_t*) { blend_row_by_src_alpha(1, d, s); }},
      {"argb by mask", full, lerp_argb(d0, s, 0xFFFF),
       [](uint32_t* d, const uint32_t* s, const uint32_t* m) {
         blend_row_argb_by_mask(1, d, s, m);
       }},
      {"argb keep low", none, (d0 & ~0xFFu) | 0xE0u,
       [](uint32_t* d, const uint32_t* s, const uint32_t* m) {
         blend_row_argb_by_mask_keep_low(1, d, s, m);
       }},
      {"argb by low", none, (lerp_argb(d0, s, 0xE0 * 257) & ~0xFFu) | 0xE0u,
       [](uint32_t* d, const uint32_t* s, const uint32_t*) { blend_row_argb_by_low(1, d, s); }},
  };
  for (const Case& k : cases) {
    uint32_t d = d0;
    k.run(&d, &s, &k.mask);
    EXPECT_EQ(d, k.want) << k.name;
  }
}

}  // namespace selection_pixels_test
