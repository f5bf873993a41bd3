// The colour a document shows at a point, whole and sub-pixel.
#include "app/document/compositing/PointCompositing.h"
#include "app/document/seam_fixture.h"
#include "app/document/undo/UndoStack.h"

#include "app/document/model/CurrentFloater.h"
#include "rip/Pigments.h"

#include "app/document/compositing_fixture.h"

namespace {

using namespace comptest;

class PointCompositingTest : public RowCompositingTest {
 protected:
  layer* first_layer() { return static_cast<layer*>(first_child(doc_ref().doc)); }
};

TEST_F(PointCompositingTest, CanvasAndVisibleLayers) {
  Doc(8, 8, 0x80405060);
  // Without layers: the canvas pixel with its top byte.
  EXPECT_EQ(get_composite_pixel(doc_ref().doc, 2, 3), 0x80405060u);
  EXPECT_EQ(get_layers_composite_pixel(doc_ref().doc, 2, 3), 0xFFFFFFFFu);
  layer* l = Layer(doc_ref().doc, 2, 2, 6, 6, 0x00112233);
  layer* hidden = Layer(doc_ref().doc, 0, 0, 8, 8, 0x00999999);
  hidden->flags |= kFloaterHidden;
  EXPECT_EQ(get_composite_pixel(doc_ref().doc, 3, 3), 0x00112233u);
  EXPECT_EQ(get_composite_pixel(doc_ref().doc, 0, 0), 0x00405060u);  // top byte cleared
  // Layers alone: no covering layer reads white with top byte 0.
  EXPECT_EQ(get_layers_composite_pixel(doc_ref().doc, 0, 0), 0x00FFFFFFu);
  EXPECT_EQ(get_layers_composite_pixel(doc_ref().doc, 3, 3), 0x00112233u);
  // Below the layer: the canvas.
  EXPECT_EQ(get_composite_pixel_below(doc_ref().doc, l, 3, 3), 0x00405060u);
  // Over paper.
  Put(l->colour_plane, 0, 0, {0xFF000000});
  doc_ref().doc->paper_colour = 0x00ABCDEF;
  EXPECT_EQ(get_layer_pixel_over_paper(doc_ref().doc, l, 0, 0), 0x00ABCDEFu);
  // Five-point mean over the layer's edge.
  EXPECT_EQ(get_composite_pixel_avg(doc_ref().doc, 3, 3, 0x17FFF),
            get_composite_pixel(doc_ref().doc, 3, 3));
}

TEST_F(PointCompositingTest, SubPixelCompositeBlendsThePairs) {
  Doc(8, 8, 0x00000000);
  Layer(doc_ref().doc, 0, 4, 8, 8, 0x00FFFFFF);
  // On a centre: that pixel. A layer counts once its bounds hold the point;
  // its own pair is then clamped to its first column.
  EXPECT_EQ(get_composite_pixel_fixed(doc_ref().doc, 5 * 65536 + 0x8000, 0x38000), 0x00FFFFFFu);
  EXPECT_EQ(get_composite_pixel_fixed(doc_ref().doc, 3 * 65536 + 0x8000, 0x38000), 0u);
  EXPECT_EQ(get_composite_pixel_fixed(doc_ref().doc, 4 * 65536 - 1, 0x38000), 0u);
  EXPECT_EQ(get_composite_pixel_fixed(doc_ref().doc, 4 * 65536, 0x38000), 0x00FFFFFFu);
  // Inside the layer, between two of its pixels: the mean.
  Put(first_layer()->colour_plane, 3, 2, {0x00000000});
  EXPECT_EQ(get_composite_pixel_fixed(doc_ref().doc, 6 * 65536, 0x38000), 0x007F7F7Fu);
  int32_t rgb[3];
  get_composite_rgb12_fixed(doc_ref().doc, 5 * 65536 + 0x8000, 0x38000, rgb);
  EXPECT_EQ(rgb[0], 255 * 16);
  // Below the layer only the canvas remains.
  cruiser* l = first_child(doc_ref().doc);
  EXPECT_EQ(get_composite_below_fixed(doc_ref().doc, l, 5 * 65536 + 0x8000, 0x38000), 0u);
}

TEST_F(PointCompositingTest, DisplayPixelCarriesWetPaint) {
  Doc(4, 4, 0x00FFFFFF);
  Plane(doc_ref().doc->wet_paint_plane, 4, 4, 0);
  Put(doc_ref().doc->wet_paint_plane, 1, 1, {0x000000FF});
  EXPECT_EQ(get_layer_display_pixel(doc_ref().doc, 1, 1), 0x00FFFFFFu);  // no record
  doc_ref().doc->wet_paint_state = WetRecord(false);
  EXPECT_EQ(get_layer_display_pixel(doc_ref().doc, 1, 1), 0x000000FFu);
  EXPECT_EQ(get_layer_display_pixel(doc_ref().doc, 0, 0), 0x00FFFFFFu);  // wet word 0
}

TEST_F(PointCompositingTest, SavedUndoPixels) {
  Doc(4, 4, 0);
  EXPECT_EQ(get_saved_pixel(doc_ref().doc, 1, 1), 0u);  // nothing saved
  // The top entry saved the canvas's pixels before they changed.
  ASSERT_TRUE(push_undo_entry(doc_ref().doc, kUndoPrepared, 1, false));
  TilePictureRef& saved_plane = top_undo_entry(doc_ref().doc)->saved_planes[kSavedColour];
  ASSERT_TRUE(saved_plane.Create(nullptr, 4, 4, 0x00101010, kPixelARGB, 0, 0, 0));
  TilePicture* saved = saved_plane.GetPicture();
  uint32_t v = 0x00F0F0F0;
  ASSERT_TRUE(PutPictureRow(saved, 3, 3, 1, &v));
  EXPECT_EQ(get_saved_pixel(doc_ref().doc, 9, -2), 0x00101010u);  // clamped to (3, 0)
  EXPECT_EQ(get_saved_pixel(doc_ref().doc, 9, 9), 0x00F0F0F0u);
  bool ok = false;
  EXPECT_EQ(sample_undo_colour_bilinear(doc_ref().doc, 3 * 65536 + 0x8000, 3 * 65536 + 0x8000, &ok),
            0x00EEEEEEu);  // past the last centre, across and down
  EXPECT_TRUE(ok);
}

TEST_F(PointCompositingTest, BrushSourceColour) {
  ASSERT_TRUE(init_pigment_tables());
  Doc(10, 10, 0x00FFFFFF);
  layer* l = Layer(doc_ref().doc, 0, 0, 10, 10, 0x00204060);
  Put(l->colour_plane, 5, 5, {0x80000000});
  set_paint_target(doc_ref().doc);  // not the layer
  // One point: the plane's pixel as stored.
  EXPECT_EQ(get_brush_source_color(l, kPlaneColour, 5, 5, 0x10000), 0x80000000u);
  // The layer as target with pick-up: a partly transparent pixel over what
  // lies below it.
  set_paint_target(l);
  pigment_colour_settings->pick_up_underlying_colour = true;
  const uint32_t picked = get_brush_source_color(l, kPlaneColour, 5, 5, 0x10000);
  EXPECT_EQ(picked >> 24, 0u);
  EXPECT_GT(picked & 0xFF, 0x70u);  // half way to the white canvas
  pigment_colour_settings->pick_up_underlying_colour = false;
  // Five equal points: the colour itself (absorbances undo exactly).
  EXPECT_EQ(get_brush_source_color(l, kPlaneColour, 2, 2, 0x30000), 0x00204060u);
  // Selection in use and every point masked: the centre alone.
  doc_ref().doc->selection_draw_mode = 1;
  Put(doc_ref().doc->colour_plane, 2, 2, {0x00FFFFFF});
  Put(l->colour_plane, 2, 2, {0x00102030});
  EXPECT_EQ(get_brush_source_color(l, kPlaneColour, 2, 2, 0x30000), 0x00102030u);
  // The centre and one more point let through: their mean.
  Put(doc_ref().doc->colour_plane, 2, 0, {0x01FFFFFF});
  EXPECT_NE(get_brush_source_color(l, kPlaneColour, 2, 2, 0x30000), 0x00102030u);
  // Drawing inside shuts out the unselected points (byte 255) instead.
  doc_ref().doc->selection_draw_mode = 2;
  doc_ref().doc->draw_inside = 1;
  EXPECT_NE(get_brush_source_color(l, kPlaneColour, 2, 2, 0x30000), 0x00102030u);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) Put(doc_ref().doc->colour_plane, y, x, {0xFFFFFFFF});
  EXPECT_EQ(get_brush_source_color(l, kPlaneColour, 2, 2, 0x30000), 0x00102030u);
  doc_ref().doc->draw_inside = 0;
  doc_ref().doc->selection_draw_mode = 0;
  set_paint_target(nullptr);
}

}  // namespace
