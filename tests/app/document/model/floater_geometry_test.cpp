#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/picture_fixture.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/services/Status.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"

using namespace doctest;

namespace {

class FloaterGeometryTest : public ::testing::Test {
 protected:
  void TearDown() override { reset_floater_geometry_for_tests(); }
};

TEST_F(FloaterGeometryTest, GroupBoundsFollowChildren) {
  Document d;
  cruiser_group* g = add_group(d.doc, "g", true);
  layer* only = add_layer(g, "only");
  set_bounds(only, 10, 20, 30, 40);
  update_group_bounds(g);
  offset_layer(only, -3, 5);
  QDRect r;
  get_layer_bounds(g, &r);
  EXPECT_EQ(r.top, 7);
  EXPECT_EQ(r.left, 25);
  EXPECT_EQ(r.bottom, 27);
  EXPECT_EQ(r.right, 45);
  EXPECT_EQ(g->origin_h, 25);
  EXPECT_EQ(g->origin_v, 7);

  // Nested containers are recomputed first; hidden children count.
  cruiser_group* inner = add_group(g, "inner", false);
  layer* far = add_layer(inner, "far");
  set_bounds(far, 100, 100, 110, 120);
  far->flags |= kFloaterHidden;
  update_group_bounds(g);
  EXPECT_EQ(inner->bounds.top, 100);
  EXPECT_EQ(g->bounds.right, 120);

  // Frozen bounds stay; a group without children keeps its bounds.
  g->bounds_frozen = 1;
  set_bounds(far, 0, 0, 1, 1);
  update_group_bounds(g);
  EXPECT_EQ(g->bounds.right, 120);
  cruiser_group* empty = add_group(d.doc, "empty", true);
  set_bounds(empty, 1, 2, 3, 4);
  update_group_bounds(empty);
  EXPECT_EQ(empty->bounds.right, 4);
}

TEST_F(FloaterGeometryTest, OffsetMovesSubtreeAndRefitsMarginLayers) {
  Document d;  // a current 100 x 100 canvas
  cruiser_group* g = add_group(d.doc, "g", true);
  layer* a = add_layer(g, "a");
  shape* s = add_shape(g, "s");
  set_bounds(a, 0, 0, 10, 10);
  set_bounds(s, 5, 5, 6, 6);
  // A margin layer whose one tile reaches exactly 50 pixels above and left
  // of the canvas, with a pixel at the canvas's corner.
  layer* m = new_layer(240, 240, 0xFF000000u);
  ASSERT_NE(m, nullptr);
  m->margin_layer = 1;
  m->origin_h = m->origin_v = -50;
  const uint32_t opaque = 0x00112233;
  WritePictureRow(m->colour_plane.GetPicture(), 50, 50, 1, &opaque);
  m->bounds = QDRect{0, 0, 1, 1};
  append_child(g, m);

  offset_layer(g, 4, 3);
  EXPECT_EQ(a->origin_h, 3);
  EXPECT_EQ(a->bounds.top, 4);
  EXPECT_EQ(s->bounds.right, 9);
  EXPECT_EQ(g->origin_v, 4);
  // Moved down and right, the margin layer's planes no longer reached 50
  // pixels above and left of the canvas: each grew by a tile there, and the
  // pixel moved with the layer only.
  EXPECT_EQ(m->height, 480);
  EXPECT_EQ(m->width, 480);
  EXPECT_EQ(m->origin_v, 4 - 50 - 240);
  EXPECT_EQ(m->origin_h, 3 - 50 - 240);
  EXPECT_EQ(m->bounds.top, 4);
  EXPECT_EQ(m->bounds.left, 3);
  EXPECT_EQ(GetPicturePixel(m->colour_plane.GetPicture(), int16_t(4 - m->origin_v),
                            int16_t(3 - m->origin_h)),
            opaque);
}

TEST_F(FloaterGeometryTest, NeedsFullComposite) {
  layer plain;
  EXPECT_FALSE(floater_needs_full_composite(&plain));
  plain.layer_opacity = 0x8000;
  EXPECT_TRUE(floater_needs_full_composite(&plain));
  layer method;
  method.composite_method = 3;
  EXPECT_TRUE(floater_needs_full_composite(&method));
  layer masked;
  masked.mask_enabled = 1;
  EXPECT_TRUE(floater_needs_full_composite(&masked));
  layer hidden;
  hidden.flags = kFloaterHidden;
  EXPECT_TRUE(floater_needs_full_composite(&hidden));
  cruiser_group g;
  g.kind = kFloaterGroup;
  EXPECT_FALSE(floater_needs_full_composite(&g));

  shape s;
  s.flags = kFloaterShapeFilled;
  EXPECT_FALSE(floater_needs_full_composite(&s));
  s.stroke_opacity = 100;  // not stroked: does not count
  EXPECT_FALSE(floater_needs_full_composite(&s));
  s.flags |= kFloaterShapeStroked;
  EXPECT_TRUE(floater_needs_full_composite(&s));
  s.stroke_opacity = 0xFFFF;
  s.flags |= 8u << kShapeMethodShift;
  EXPECT_FALSE(floater_needs_full_composite(&s));
  s.flags = (s.flags & ~kShapeMethodMask) | (5u << kShapeMethodShift);
  EXPECT_TRUE(floater_needs_full_composite(&s));
}

TEST_F(FloaterGeometryTest, ClassifyVectorFloaters) {
  Document d;
  shape* under = add_shape(d.doc, "under");
  under->flags = kFloaterShapeFilled;
  set_bounds(under, 0, 0, 50, 50);
  text_cruiser* text = add_text(d.doc, "text");
  set_bounds(text, 200, 200, 220, 260);
  layer* pixels = add_layer(d.doc, "pixels");
  set_bounds(pixels, 40, 40, 90, 90);  // overlaps the shape only

  EXPECT_EQ(classify_vector_floaters(d.doc, false), 1);  // the text layer
  EXPECT_NE(under->flags & kFloaterAsPixels, 0u);
  EXPECT_EQ(text->flags & kFloaterAsPixels, 0u);
  EXPECT_NE(pixels->flags & kFloaterAsPixels, 0u);

  set_bounds(pixels, 60, 60, 90, 90);  // no longer overlapping
  EXPECT_EQ(classify_vector_floaters(d.doc, false), 2);
  EXPECT_EQ(under->flags & kFloaterAsPixels, 0u);

  // A vector floater marked as pixels forces the shape below it too.
  shape* blurred_over = add_shape(d.doc, "over");
  blurred_over->flags = kFloaterShapeFilled;
  blurred_over->fill_opacity = 10;
  set_bounds(blurred_over, 10, 10, 20, 20);
  EXPECT_EQ(classify_vector_floaters(d.doc, false), 1);
  EXPECT_NE(under->flags & kFloaterAsPixels, 0u);

  // Text attributes: a blurred text set (mode not 2) needs pixels.
  static TextLayerAttributes attrs;
  attrs = TextLayerAttributes{};
  attrs.blur = 2.0f;
  struct Text : TextKind {
    TextLayerAttributes attributes(const text_cruiser*) override { return attrs; }
  };
  register_text_kind(std::make_unique<Text>());
  classify_vector_floaters(d.doc, false);
  EXPECT_NE(text->flags & kFloaterAsPixels, 0u);
  attrs.mode = 2;
  classify_vector_floaters(d.doc, false);
  EXPECT_EQ(text->flags & kFloaterAsPixels, 0u);

  // An opaque plain pixel layer clipped by a selected frisket with points is
  // not itself marked, though it still covers the shape below it.
  frisket* clip = frisket_init();
  clip->flags = kFrisketSelected;
  clip->control_points.push_back(ShapeControlPoint{});
  append_frisket(&pixels->friskets, clip);
  blurred_over->fill_opacity = 0xFFFF;
  set_bounds(pixels, 40, 40, 90, 90);
  EXPECT_EQ(classify_vector_floaters(d.doc, false), 3);
  EXPECT_EQ(pixels->flags & kFloaterAsPixels, 0u);
  EXPECT_NE(under->flags & kFloaterAsPixels, 0u);
  pixels->feather = 0x10000;
  EXPECT_EQ(classify_vector_floaters(d.doc, false), 2);
  EXPECT_NE(pixels->flags & kFloaterAsPixels, 0u);

  // Dropping rasters releases the shapes' rasters.
  under->fill_raster = new layer();
  EXPECT_GE(discard_shape_rasters(d.doc), 1);
  EXPECT_EQ(under->fill_raster, nullptr);
}

TEST_F(FloaterGeometryTest, RasterizeShapes) {
  Document d;
  static int renders = 0;
  renders = 0;
  bwtest::AppAlerts alerts;
  struct Shapes : ShapeKind {
    bool render_layers(shape* sh, layer** fill, layer** stroke) override {
      ++renders;
      if (sh->name.ToStdString() == "bad") return false;
      *fill = new layer();
      *stroke = nullptr;
      return true;
    }
  };
  register_shape_kind(std::make_unique<Shapes>());
  shape* good = add_shape(d.doc, "good");
  good->flags = kFloaterShapeFilled;
  shape* bad1 = add_shape(d.doc, "bad");
  bad1->flags = kFloaterShapeFilled;
  shape* bad2 = add_shape(d.doc, "bad");
  bad2->flags = kFloaterShapeStroked;
  bad2->stroke_width = 2;
  shape* thin = add_shape(d.doc, "thin");
  thin->flags = kFloaterShapeStroked;  // width 0: skipped
  shape* hidden = add_shape(d.doc, "hidden");
  hidden->flags = kFloaterShapeFilled | kFloaterHidden;
  shape* excluded = add_shape(d.doc, "excluded");
  excluded->flags = kFloaterShapeFilled;
  excluded->render_excluded = 1;

  Status failure;
  EXPECT_EQ(rasterize_shapes(d.doc, false, &failure), 1);
  EXPECT_EQ(renders, 3);
  EXPECT_EQ(failure.message, 11);
  EXPECT_TRUE(alerts.messages.empty());
  EXPECT_NE(good->fill_raster, nullptr);
  EXPECT_NE(good->flags & kFloaterAsPixels, 0u);
  EXPECT_NE(bad1->flags & kFloaterAsPixels, 0u);
  EXPECT_EQ(thin->flags & kFloaterAsPixels, 0u);

  renders = 0;
  EXPECT_EQ(rasterize_shapes(d.doc, true, nullptr), 2);  // hidden included now
  EXPECT_EQ(renders, 4);

  renders = 0;
  hidden->flags &= ~kFloaterAsPixels;
  good->flags &= ~kFloaterAsPixels;
  EXPECT_EQ(rasterize_marked_shapes(d.doc, nullptr), 0);  // only the two bad ones
  EXPECT_EQ(renders, 2);
}

// The canvas's pixel at (x, y) of the pictures below: its column in the low
// bits, its row above them.
uint32_t column_pixel(int y, int x) {
  return 0xFF000000u | uint32_t(y) << 16 | uint32_t(x);
}

class ClippedRowsTest : public PictureTest {
 protected:
  void TearDown() override {
    reset_floater_geometry_for_tests();
    PictureTest::TearDown();
  }
  canvas* ColumnPicture(int height, int width) {
    canvas* c = Doc(height, width, 0xFFFFFFFF, false);
    if (c == nullptr) return nullptr;
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) row[size_t(x)] = column_pixel(y, x);
      WritePictureRow(c->colour_plane.GetPicture(), y, 0, width, row.data());
    }
    return c;
  }
};

TEST_F(ClippedRowsTest, ClippedRows) {
  canvas* c = ColumnPicture(4, 15);
  ASSERT_NE(c, nullptr);
  std::vector<uint32_t> row(30, 0);
  composite_layer_row_clipped(c, 1, -10, 30, row.data());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(row[i], 0x606060u);
  EXPECT_EQ(row[10], column_pixel(1, 0));
  EXPECT_EQ(row[24], column_pixel(1, 14));
  for (int i = 25; i < 30; ++i) EXPECT_EQ(row[i], 0x606060u);

  // Wholly outside: rows above, below, left or right of the picture.
  set_outside_canvas_colour(0x123456);
  for (auto [y, x] : {std::pair{-1, 0}, {4, 0}, {0, 15}, {0, -30}}) {
    std::fill(row.begin(), row.end(), 0u);
    composite_layer_row_clipped(c, static_cast<int16_t>(y), static_cast<int16_t>(x), 30,
                                row.data());
    EXPECT_EQ(row[0], 0x123456u);
    EXPECT_EQ(row[29], 0x123456u);
  }

  // A row as wide as the widest picture stays inside its buffers; what the
  // tile store cannot supply draws nothing.
  c->width = 32767;
  std::vector<uint32_t> wide(32767);
  composite_layer_row_clipped(c, 0, 0, 32767, wide.data());
  c->width = 15;
  EXPECT_EQ(wide[0], 0xFFFFFFFFu);
  EXPECT_EQ(wide[32766], 0xFFFFFFFFu);
}

TEST_F(FloaterGeometryTest, ScratchRowsHoldTheWidestRow) {
  ASSERT_EQ(alloc_composite_buffers(), 1);
  CompositeBuffers& b = composite_buffers();
  ASSERT_NE(b.depth_prev_line, nullptr);
  // Every row takes a full 32,767-pixel row plus the depth rows' extra pixel.
  b.layer_row[32767] = 1;
  b.layer_row2[32767] = 2;
  b.depth_line[32768] = 3;
  b.depth_prev_line[32768] = 4;
  b.mask_row[4 * 32767] = 5;
  EXPECT_EQ(b.layer_row2 - b.layer_row, kCompositeRowPixels);
  EXPECT_EQ(alloc_composite_buffers(), 1);  // once only
  EXPECT_EQ(composite_buffers().layer_row, b.layer_row);
}

class OutputEntry : public undo_stack_entry {
 public:
  void undo() override {}
  void redo() override {}
  void close() override {}
  void exchange() override {}
};

TEST_F(FloaterGeometryTest, TextForOutputLeavesNoUndoStep) {
  Document d;
  static canvas* doc = nullptr;
  doc = d.doc;
  auto* older = new OutputEntry();
  list_insert_after(d.doc->undo_head, &older->link);
  // The text renders with its own entry on top (the operation of the top
  // entry while it renders; -1 when that is the older one).
  static undo_stack_entry* older_seen = nullptr;
  older_seen = older;
  static int16_t rendered_over = 0;
  struct Text : TextKind {
    bool render_for_output(text_cruiser*, picture*) override {
      auto* top = dynamic_cast<undo_stack_entry*>(GetCurrentUndoRecord(doc));
      rendered_over = top == older_seen ? int16_t(-1) : top->command_id;
      return true;
    }
  };
  register_text_kind(std::make_unique<Text>());
  text_cruiser t;
  layer dest;
  EXPECT_TRUE(render_text_for_output(&t, &dest));
  EXPECT_EQ(rendered_over, 309);
  EXPECT_EQ(GetCurrentUndoRecord(d.doc), older);

  // Without an entry nothing else is taken back.
  undo_stack_faults().pushes_before_failure = 0;
  EXPECT_TRUE(render_text_for_output(&t, &dest));
  EXPECT_EQ(rendered_over, -1);
  EXPECT_EQ(GetCurrentUndoRecord(d.doc), older);
  reset_undo_state_for_tests();
}

TEST_F(FloaterGeometryTest, Accessors) {
  cruiser f;
  EXPECT_TRUE(floater_render_stale(&f));
  EXPECT_EQ(f.render_cache_stale, 1);
  layer cache;
  f.render_cache = &cache;
  f.render_cache_stale = 0;
  EXPECT_FALSE(floater_render_stale(&f));
  EXPECT_EQ(get_layer_render_cache(&f), &cache);
  QDRect r{10, 20, 40, 25};
  EXPECT_EQ(rect_height(r), 30);
  EXPECT_EQ(rect_width(r), 5);
  text_cruiser t;
  EXPECT_EQ(text_set_opacity(&t), 1.0f);
  EXPECT_EQ(shadow_set_mode(&t), 0);
}

}  // namespace
