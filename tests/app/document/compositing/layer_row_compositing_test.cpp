// Row compositing of a picture over its layers, wet paint, combined depth
// rows and impasto shading.
#include "app/document/compositing/CompositeRows.h"
#include "app/document/compositing_fixture.h"
#include "app/document/selection/LayerMasks.h"

namespace {

using namespace comptest;

TEST_F(RowCompositingTest, BaseRowAndHiddenBase) {
  Doc(8, 4, 0x80405060);
  EXPECT_EQ(Composite(1, 2, 3), Row(3, 0x80405060));
  EXPECT_EQ(Composite(1, 2, 3, false, false, true), Row(3, 0xFF405060));
  doc_ref().doc->flags |= kFloaterHidden;
  EXPECT_EQ(Composite(1, 0, 8), Row(8, 0xFFFFFFFF));
  EXPECT_EQ(Composite(1, 0, 8, false, true, false), Row(8, 0xFFFFFFFF));
}

TEST_F(RowCompositingTest, LayersAreClippedToTheirBoundsInStackingOrder) {
  Doc(12, 4, 0x00FFFFFF);
  Layer(doc_ref().doc, 0, 3, 4, 6, 0x00FF0000);  // red over columns 3..5
  cruiser_group* g = doctest::add_group(doc_ref().doc, "G", true);
  doctest::set_bounds(g, 0, 0, 4, 12);
  Layer(g, 0, 5, 4, 9, 0x000000FF);  // blue over 5..8, inside a group
  layer* hidden = Layer(doc_ref().doc, 0, 0, 4, 12, 0x0000FF00);
  hidden->flags |= kFloaterHidden;
  Layer(doc_ref().doc, 3, 0, 4, 12, 0x00000000);  // bounds miss row 1
  const Row r = Composite(1, 2, 8);
  const Row expect = {0x00FFFFFF, 0x00FF0000, 0x00FF0000, 0x000000FF,
                      0x000000FF, 0x000000FF, 0x000000FF, 0x00FFFFFF};
  EXPECT_EQ(r, expect);
  // A span starting inside a layer reads the layer from the right column.
  PutPictureRow(doc_ref().doc->colour_plane.GetPicture(), 1, 0, 1, &expect[0]);
  layer* l = Layer(doc_ref().doc, 0, 1, 4, 5, 0xFF000000);
  Put(l->colour_plane, 1, 0, {0x00000001, 0x00000002, 0x00000003, 0x00000004});
  EXPECT_EQ(Composite(1, 3, 3), (Row{0x00000003, 0x00000004, 0x000000FF}));
}

TEST_F(RowCompositingTest, LayerMaskScalesOpacity) {
  Doc(4, 1, 0x00FFFFFF);
  layer* l = Layer(doc_ref().doc, 0, 0, 1, 4, 0x00000000);
  Put(l->colour_plane, 0, 3, {0xFF00FF00});  // a fully transparent pixel
  ASSERT_TRUE(create_layer_mask(l, l->bounds, l->bounds, 255));
  const uint8_t bytes[4] = {0, 255, 128, 255};
  ASSERT_TRUE(write_channel_bytes(l->mask_entry, 0, 0, 4, bytes));
  floater_render_stale(l);  // no render cache: composited itself
  const Row r = Composite(0, 0, 4);
  EXPECT_EQ(r[0], 0x00FFFFFFu);   // mask 0 hides the layer pixel
  EXPECT_EQ(r[1], 0x00000000u);   // mask 255 keeps it opaque
  EXPECT_EQ(r[2] & 0xFF, 0x7Fu);  // about half
  EXPECT_EQ(r[3], 0x00FFFFFFu);   // transparent stays transparent
}

TEST_F(RowCompositingTest, VectorLayersAndTheSkipFlag) {
  Doc(6, 2, 0x00FFFFFF);
  shape* plain = doctest::add_shape(doc_ref().doc, "S1");
  doctest::set_bounds(plain, 0, 0, 2, 2);
  plain->flags |= kFloaterShapeFilled;
  plain->fill_colour = 0x00111111;
  shape* marked = doctest::add_shape(doc_ref().doc, "S2");
  doctest::set_bounds(marked, 0, 4, 2, 6);
  marked->flags |= kFloaterShapeFilled | kFloaterAsPixels;
  marked->fill_colour = 0x00222222;
  EXPECT_EQ(Composite(0, 0, 6),
            (Row{0x00111111, 0x00111111, 0x00FFFFFF, 0x00FFFFFF, 0x00222222, 0x00222222}));
  EXPECT_EQ(Composite(0, 0, 6, true),
            (Row{0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00222222, 0x00222222}));
  // A shape with a rendered fill picture draws that picture instead.
  auto* fill = new layer();
  fill->origin_h = 0;
  fill->origin_v = 0;
  Plane(fill->colour_plane, 2, 2, 0x00333333);
  plain->fill_raster = fill;
  const int draws = fakes.shape_draws;
  EXPECT_EQ(Composite(0, 0, 2), (Row{0x00333333, 0x00333333}));
  EXPECT_EQ(fakes.shape_draws, draws);  // the raster, not the renderer
}

TEST_F(RowCompositingTest, KeepTransparencyDrawsTheFirstLayerOnce) {
  Doc(2, 1, 0x00FFFFFF);
  doc_ref().doc->flags |= kFloaterHidden;
  layer* l = Layer(doc_ref().doc, 0, 0, 1, 2, 0x00000000);
  Put(l->colour_plane, 0, 0, {0x80102030, 0x00405060});
  const Row r = Composite(0, 0, 2, false, true, false);
  // Half-transparent stays half-transparent (not doubled), opaque stays.
  EXPECT_EQ(r[0] >> 24, 0x80u);
  EXPECT_EQ(r[0] & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(r[1], 0x00405060u);
  // Without keep_transparency the hidden base ends opaque only when no
  // pixel layer was drawn.
  l->flags |= kFloaterHidden;
  EXPECT_EQ(Composite(0, 0, 2), Row(2, 0xFFFFFFFF));
}

TEST_F(RowCompositingTest, ClippedRowsFillOutsideThePicture) {
  Doc(15, 2, 0x00ABCDEF);
  std::vector<uint32_t> out(30, 0);
  composite_layer_row_clipped(doc_ref().doc, 1, -10, 30, out.data());
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(out[size_t(i)], (i < 10 || i >= 25) ? 0x606060u : 0x00ABCDEFu) << i;
}

// A whole picture's rows read in order (down or up, as file writers read
// them) are the rows composited one by one: a plain colour plane read a
// band at a time, and pictures whose composite is more than their plane
// (a layer over it, wet paint, a hidden base).
TEST_F(RowCompositingTest, RowsInOrderAreTheCompositedRows) {
  const int w = 500, h = 300;  // three by two tiles
  enum Extra { kPlain, kLayer, kWet, kHidden };
  for (Extra extra : {kPlain, kLayer, kWet, kHidden}) {
    if (extra != kPlain) {  // a fresh document
      TearDown();
      SetUp();
    }
    canvas* c = Doc(w, h, 0x00FFFFFF);
    for (int y = 0; y < h; ++y) {
      Row line(static_cast<size_t>(w));
      for (int x = 0; x < w; ++x) line[size_t(x)] = tiletest::Pattern(x, y, 4);
      Put(c->colour_plane, y, 0, line);
    }
    if (extra == kLayer) Layer(c, 10, 20, 280, 470, 0x80102030);
    if (extra == kWet) {
      Plane(c->wet_paint_plane, w, h, 0x00FF0000);
      c->wet_paint_state = WetRecord(false);
    }
    if (extra == kHidden) c->flags |= kFloaterHidden;
    EXPECT_EQ(composite_is_colour_plane(c), extra == kPlain);
    for (bool opaque : {false, true}) {
      for (bool upwards : {false, true}) {
        CompositeRows rows(c, 7, int16_t(w - 9), false, false, opaque);
        Row got(static_cast<size_t>(w - 9));
        for (int i = 0; i < h; ++i) {
          const int y = upwards ? h - 1 - i : i;
          rows.Row(int16_t(y), got.data());
          ASSERT_EQ(got, Composite(y, 7, w - 9, false, false, opaque))
              << extra << " " << opaque << " " << upwards << " row " << y;
        }
      }
    }
  }
}

TEST_F(RowCompositingTest, WetPaintOnlyWhileWet) {
  Doc(3, 1, 0x00FFFFFF);
  Plane(doc_ref().doc->wet_paint_plane, 3, 1, 0);
  Put(doc_ref().doc->wet_paint_plane, 0, 0, {0x00FF0000, Renderer::kNoWetPaint, 0x808080FF});
  EXPECT_EQ(Composite(0, 0, 3), Row(3, 0x00FFFFFF));  // no record
  doc_ref().doc->wet_paint_state = WetRecord(true);
  EXPECT_EQ(Composite(0, 0, 3), Row(3, 0x00FFFFFF));  // dry
  doc_ref().doc->wet_paint_state->dry = 0;
  const Row wet = Composite(0, 0, 3);
  EXPECT_EQ(wet[0], 0x00FF0000u);
  EXPECT_EQ(wet[1], 0x00FFFFFFu);
  EXPECT_EQ(wet[2], 0x006060FFu);  // deepened by the fringe
  // Without a fringe the paint shows as it is.
  set_wet_fringe_amount(0);
  EXPECT_EQ(Composite(0, 0, 3), (Row{0x00FF0000, 0x00FFFFFF, 0x008080FF}));
}

TEST_F(RowCompositingTest, RectRowsAndSampleQuads) {
  Doc(8, 6, 0x00808080);
  layer* l = Layer(doc_ref().doc, 1, 2, 5, 6, 0x00102030);
  Put(l->colour_plane, 1, 0, {0x80FF0000});
  // A rectangle is its rows, one after the other.
  const QDRect rect{0, 1, 4, 7};
  Row out(size_t(4 * 8), 0);
  composite_rect_rows(doc_ref().doc, out.data(), 4, 8, rect);
  for (int y = 0; y < 4; ++y) {
    const Row r = Composite(y, 1, 6);
    EXPECT_TRUE(std::equal(r.begin(), r.end(), out.begin() + y * 8)) << y;
  }
  // 2 x 2: on a pixel centre the pairs compose to that pixel; outside the
  // layer's bounds only the canvas.
  uint32_t up[2], lo[2];
  uint16_t fx = 1, fy = 1;
  ASSERT_TRUE(composite_sample_quad(doc_ref().doc, nullptr, 3 * 65536 + 0x8000, 2 * 65536 + 0x8000,
                                    up, lo, &fx, &fy));
  EXPECT_EQ(fx, 0);
  EXPECT_EQ(fy, 0);
  EXPECT_EQ(up[0] & 0xFFFFFF, 0x102030u);
  ASSERT_TRUE(composite_sample_quad(doc_ref().doc, nullptr, 0x8000, 0x8000, up, lo, &fx, &fy));
  EXPECT_EQ(up[0], 0x00808080u);
  // Below the layer: the canvas; a full-composite picture reads as grey of
  // its top bytes.
  ASSERT_TRUE(composite_sample_quad(doc_ref().doc, l, 3 * 65536 + 0x8000, 2 * 65536 + 0x8000, up,
                                    lo, &fx, &fy));
  EXPECT_EQ(up[0], 0x00808080u);
  doc_ref().doc->full_composite = 1;
  PutPictureRow(doc_ref().doc->colour_plane.GetPicture(), 0, 0, 1,
                std::vector<uint32_t>{0x40000000}.data());
  ASSERT_TRUE(composite_sample_quad(doc_ref().doc, l, 0x8000, 0x8000, up, lo, &fx, &fy));
  EXPECT_EQ(up[0], 0x00404040u);
}

TEST_F(RowCompositingTest, EffectPreviewShowsTheProcessedPixels) {
  Doc(6, 2, 0x00808080);
  layer* l = Layer(doc_ref().doc, 0, 1, 2, 4, 0x00000000);
  Put(l->colour_plane, 0, 2, {0xFF000000});  // canvas column 3 transparent
  const QDRect rect{0, -1, 1, 5};            // one row, one column left of the picture
  const Row processed(6, 0x00112233);
  Row out(6, 0);
  composite_preview_rect(doc_ref().doc, out.data(), 1, 6, rect, processed.data(), false, l);
  // Outside: the fill value; over the layer: processed pixels with the
  // layer's own transparency; elsewhere the canvas.
  const uint32_t fill = GetPictureFillValue(doc_ref().doc->colour_plane.GetPicture());
  EXPECT_EQ(out, (Row{fill, 0x00808080, 0x00112233, 0x00112233, 0x00808080, 0x00808080}));
  // Full-composite target: copied as they are (transparent one included).
  l->full_composite = 1;
  composite_preview_rect(doc_ref().doc, out.data(), 1, 6, rect, processed.data(), false, l);
  EXPECT_EQ(out[4], 0x00112233u);
  l->full_composite = 0;
  // The whole-layer layout: the target's plane, its width a row.
  const Row plane = {0x00000001, 0x00000002, 0x00000003, 0x00000004, 0x00000005, 0x00000006};
  composite_preview_rect(doc_ref().doc, out.data(), 1, 6, rect, plane.data(), true, l);
  EXPECT_EQ(out[2], 0x00000001u);
  EXPECT_EQ(out[3], 0x00000002u);
  // The picture itself as target: its row from the processed pixels.
  l->flags |= kFloaterHidden;
  composite_preview_rect(doc_ref().doc, out.data(), 1, 6, rect, processed.data(), false,
                         doc_ref().doc);
  EXPECT_EQ(out, (Row{fill, 0x00112233, 0x00112233, 0x00112233, 0x00112233, 0x00112233}));
}

// --- Depth rows and impasto --------------------------------------------------

class ImpastoTest : public RowCompositingTest {
 protected:
  void SetUp() override {
    RowCompositingTest::SetUp();
    Doc(6, 6, 0x00808080);
    Plane(doc_ref().doc->depth_plane, 6, 6, 0x080000);
    doc_ref().doc->impasto_shown = 1;
    doc_ref().doc->emap = reinterpret_cast<ImpastoMap*>(&fakes.map);  // only tested for null
    reset_impasto_line_cache();
  }
  int DepthBuilds() { return Renderer::call_counts().depth_add.load(); }
};

TEST_F(ImpastoTest, EachLineIsBuiltOnceTopToBottom) {
  Composite(2, 1, 4);
  EXPECT_EQ(DepthBuilds(), 2);  // lines 1 and 2
  Composite(3, 1, 4);
  EXPECT_EQ(DepthBuilds(), 3);  // line 2 from the cache
  Composite(3, 1, 4);
  EXPECT_EQ(DepthBuilds(), 5);  // the same row again: its previous line rebuilt
  Composite(4, 1, 5);
  EXPECT_EQ(DepthBuilds(), 7);  // a longer span than cached
  EXPECT_EQ(reset_impasto_line_cache(), -1);
  EXPECT_EQ(impasto_line_cache().line, -1);
  // Not shown: no depth rows.
  doc_ref().doc->impasto_shown = 0;
  Composite(5, 0, 6);
  EXPECT_EQ(DepthBuilds(), 7);
}

TEST_F(ImpastoTest, RowZeroIsItsOwnPreviousLine) {
  // Row 0 raised uniformly: without a line above it has no slope.
  Put(doc_ref().doc->depth_plane, 0, 0, Row(6, 0x0C0000));
  EXPECT_EQ(Composite(0, 0, 6), Row(6, 0x00808080));
  EXPECT_EQ(DepthBuilds(), 1);
  // Row 1 sees the step down from row 0 and is shaded (from column 1 on the
  // left pixel is included: s = 0, m = n + 1).
  const Row r = Composite(1, 1, 5);
  for (uint32_t v : r) EXPECT_NE(v & 0xFFFFFF, 0x808080u);
}

TEST_F(ImpastoTest, VisibilityUnderLayers) {
  Layer(doc_ref().doc, 0, 2, 6, 4, 0x00000000);  // opaque, no depth
  layer* d = Layer(doc_ref().doc, 0, 4, 6, 6, 0x80000000);
  Plane(d->depth_plane, 2, 6, 0x080000);
  d->depth_method = 1;
  Row depth(6);
  composite_depth_row(doc_ref().doc, nullptr, 2, 0, 6, depth.data());
  EXPECT_EQ(depth, (Row{0xFF080000, 0xFF080000, 0x00080000, 0x00080000, 0xFF080000, 0xFF080000}));
  // Visibility starts low under an opaque layer, then a layer with depth
  // raises it to its own opacity.
  layer* top = Layer(doc_ref().doc, 0, 2, 6, 3, 0x40000000);
  Plane(top->depth_plane, 1, 6, 0x090000);
  top->depth_method = 1;
  composite_depth_row(doc_ref().doc, nullptr, 2, 0, 6, depth.data());
  EXPECT_EQ(depth[2] >> 24, uint32_t(255 - 0x40));
  EXPECT_EQ(depth[3] >> 24, 0u);
  // Stopping below the layer leaves it out.
  composite_depth_row(doc_ref().doc, top, 2, 0, 6, depth.data());
  EXPECT_EQ(depth[2] >> 24, 0u);
}

TEST_F(RowCompositingTest, RowsWiderThanSixteenThousandPixels) {
  // Rows and combined depth lines of the widest pictures fit the scratch
  // rows (the sanitizer build catches an overrun).
  constexpr int kWide = 32000;
  Doc(kWide, 2, 0x00808080);
  Plane(doc_ref().doc->depth_plane, kWide, 2, 0x080000);
  doc_ref().doc->impasto_shown = 1;
  doc_ref().doc->emap = reinterpret_cast<ImpastoMap*>(&fakes.map);
  Layer(doc_ref().doc, 0, 0, 2, kWide, 0x00102030);
  reset_impasto_line_cache();
  const Row r = Composite(1, 1, kWide - 1);
  EXPECT_EQ(r.front(), 0x00102030u);
  EXPECT_EQ(r.back(), 0x00102030u);
}

TEST_F(ImpastoTest, LayerRowsShadeByTheirOwnDepth) {
  layer* l = Layer(doc_ref().doc, 0, 0, 6, 6, 0x00808080);
  Plane(l->depth_plane, 6, 6, 0x080000);
  Put(l->depth_plane, 2, 0, Row(6, 0x0C0000));
  Row r(6);
  // Depth method 0: the layer's own row is not shaded.
  get_layer_row_impasto(doc_ref().doc, l, 3, 0, 6, r.data());
  EXPECT_EQ(r, Row(6, 0x00808080));
  l->depth_method = 1;
  reset_impasto_line_cache();
  get_layer_row_impasto(doc_ref().doc, l, 3, 0, 6, r.data());
  EXPECT_NE(r[2] & 0xFFFFFF, 0x808080u);
  // Column 0 has no left pixel: s = 0 and the span is built as is.
  EXPECT_EQ(impasto_line_cache().start, 0);
  EXPECT_EQ(impasto_line_cache().count, 6);
}

TEST_F(ImpastoTest, ColumnsShadeLikeRows) {
  Put(doc_ref().doc->depth_plane, 2, 0, Row(6, 0x0C0000));
  Row col(6);
  composite_layer_column(doc_ref().doc, 0, 3, 6, col.data(), false);
  // Flat except where the column crosses the raised row.
  EXPECT_EQ(col[0] & 0xFFFFFF, 0x808080u);
  EXPECT_NE(col[2] & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(col[5] & 0xFFFFFF, 0x808080u);
}

}  // namespace
