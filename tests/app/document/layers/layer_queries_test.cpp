#include "app/document/layers/LayerQueries.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "platform/toolbox/cursor.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/ToolModes.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "rip/Tiles.h"
#include "support/data_source_log.h"

using namespace doctest;

namespace {

TEST(LayerQueries, SelectedLayersArePixelOnly) {
  struct Case {
    const char* what;
    void (*build)(canvas*);
    bool expected;
  } cases[] = {
      {"closed selected group of pixel layers",
       [](canvas* d) {
         cruiser_group* g = add_group(d, "g", false, true);
         add_layer(g, "a");
         add_layer(g, "b");
       },
       true},
      {"closed selected group holding a shape",
       [](canvas* d) {
         cruiser_group* g = add_group(d, "g", false, true);
         add_layer(g, "a");
         add_shape(g, "s");
       },
       false},
      {"open unselected group with a selected shape, not the last child",
       [](canvas* d) {
         cruiser_group* g = add_group(d, "g", true, false);
         add_shape(g, "s", true);
         add_layer(d, "top", true);
       },
       false},
      {"selected text layer", [](canvas* d) { add_text(d, "t", true); }, false},
      {"unselected shape and selected pixel layer",
       [](canvas* d) {
         add_shape(d, "s");
         add_layer(d, "a", true);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Document d;
    c.build(d.doc);
    EXPECT_EQ(selected_layers_are_pixel_only(d.doc), c.expected);
  }
}

TEST(LayerQueries, CountsAndFirstShape) {
  Document d;
  layer* base = add_layer(d.doc, "base", true);
  add_layer(base, "child", true);  // a pixel layer with children is looked into
  cruiser_group* open = add_group(d.doc, "open", true, false);
  add_layer(open, "o1", true);
  shape* inner = add_shape(open, "inner");
  cruiser_group* closed = add_group(d.doc, "closed", false, true);
  add_layer(closed, "hidden-inside", true);  // not counted: closed group
  closed->flags |= kFloaterHidden;
  add_shape(d.doc, "top");

  EXPECT_EQ(count_selected_floaters(d.doc), 4);  // base, child, o1, closed
  // Forward walk without containers: base, child, o1, inner,
  // hidden-inside (its group is hidden, it is not), top.
  EXPECT_EQ(count_visible_layers(d.doc), 6);
  cruiser* found = nullptr;
  ASSERT_TRUE(find_first_shape(d.doc, &found));
  EXPECT_EQ(found, inner);

  Document empty;
  found = nullptr;
  EXPECT_FALSE(find_first_shape(empty.doc, &found));
  EXPECT_EQ(count_visible_layers(empty.doc), 0);
}

TEST(LayerQueries, NextPixelLayerForwardSkipsOtherKinds) {
  Document d;
  add_shape(d.doc, "s");
  layer* a = add_layer(d.doc, "a");
  add_text(d.doc, "t");
  layer* b = add_layer(d.doc, "b");
  LayerIterator it;
  layer_iter_init(&it, &d.doc->children, false, true);
  EXPECT_EQ(next_pixel_layer_forward(&it), a);
  EXPECT_EQ(next_pixel_layer_forward(&it), b);
  EXPECT_EQ(next_pixel_layer_forward(&it), nullptr);
}

uint32_t canvas_pixel(layer* l, TilePictureRef& plane, int x, int y) {
  return GetPicturePixel(plane.GetPicture(), static_cast<int16_t>(y - l->origin_v),
                         static_cast<int16_t>(x - l->origin_h));
}

TEST(LayerQueries, TrimCutsPlanesToTheBoundsKeepingCanvasPixels) {
  reset_tile_store_for_tests();
  Document d;
  layer* l = add_layer(d.doc, "l");
  // Bounds 160 x 200 at (100, 100); planes 50 pixels larger on every side.
  set_bounds(l, 100, 100, 300, 260);
  l->origin_h = 50;
  l->origin_v = 50;
  l->width = 260;
  l->height = 300;
  l->reference = 1;
  ASSERT_TRUE(l->colour_plane.Create(l, 260, 300, int32_t(0xFF000000), kPixelARGB, 1, 0, 0));
  ASSERT_TRUE(l->depth_plane.Create(l, 260, 300, int32_t(0xFF080000), kPixelARGB, 1, 0, 0));
  auto value = [](int x, int y) { return uint32_t(x * 1000 + y); };
  std::vector<uint32_t> row(260);
  for (int y = 100; y < 300; ++y) {
    for (int x = 100; x < 260; ++x) row[x - 100] = value(x, y);
    WritePictureRow(l->colour_plane.GetPicture(), y - 50, 50, 160, row.data());
    WritePictureRow(l->depth_plane.GetPicture(), y - 50, 50, 160, row.data());
  }

  ASSERT_TRUE(trim_layer_to_bounds(l));
  EXPECT_EQ(l->width, 160);
  EXPECT_EQ(l->height, 200);
  EXPECT_EQ(l->origin_h, 100);
  EXPECT_EQ(l->origin_v, 100);
  EXPECT_EQ(l->reference, 0);
  for (TilePictureRef* plane : {&l->colour_plane, &l->depth_plane}) {
    EXPECT_EQ(GetTilesAcross(plane->GetPicture()), 1);
    EXPECT_EQ(GetTilesDown(plane->GetPicture()), 1);
    for (int y : {100, 177, 299})
      for (int x : {100, 201, 259})
        EXPECT_EQ(canvas_pixel(l, *plane, x, y), value(x, y)) << x << "," << y;
  }
  // What was moved away leaves the fill value behind.
  EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 210, 10), 0xFF000000u);
  EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 10, 170), 0xFF000000u);
  EXPECT_EQ(GetPicturePixel(l->depth_plane.GetPicture(), 230, 200), 0xFF080000u);
}

// --- The vector-tool cursor ---

struct CursorFakes {
  static inline int16_t tool = 0;
  static inline int16_t pane = 3;
  static inline std::vector<int16_t> cursors;
  static inline std::vector<int16_t> panes_shown;
  static void install() {
    tool = 0;
    pane = 3;
    cursors.clear();
    panes_shown.clear();
    install_seam_member(&DocumentToolServices::current_tool, []() -> void* { return &tool; });
    install_seam_member(&DocumentToolServices::tool_id, [](void*) { return tool; });
    bw::platform::cursor_shown.connect([](int32_t id) { cursors.push_back(int16_t(id)); });
    set_controls_palette_pane(pane);
    controls_palette_pane_wanted.connect([](int16_t p) {
      pane = p;
      set_controls_palette_pane(p);
      panes_shown.push_back(p);
    });
    install_seam_member(&DocumentShapeServices::shape_pen_cursor,
                        [](const void*) { return int16_t{77}; });
    struct Text : TextKind {
      bool hit_test(cruiser*, LongPoint p) override { return p.x < 10; }
    };
    register_text_kind(std::make_unique<Text>());
  }
};

TEST(VectorToolCursor, CursorByTool) {
  Document d;
  CursorFakes::install();
  text_cruiser* t = add_text(d.doc, "t");
  struct Case {
    int16_t tool;
    int16_t modifiers;
    int32_t x;
    bool text_current;
    int16_t cursor;
  } cases[] = {{6, 0, 0, false, 212},     {13, 0, 0, false, 2},   {18, 0, 0, false, 2},
               {15, 0, 5, true, 98},      {15, 0, 50, true, 2},   {15, 0, 5, false, 2},
               {16, 0, 0, false, 144},    {17, 0, 0, false, 145}, {20, 0, 0, false, 147},
               {11, 0x100, 0, false, 77}, {12, 0, 0, false, 77},  {12, 0x100, 0, false, -1},
               {1, 0, 0, false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    CursorFakes::tool = c.tool;
    d.doc->current_floater = c.text_current ? t : nullptr;
    VectorToolEvent e;
    e.modifiers = c.modifiers;
    e.where = LongPoint{c.x, 0};
    EXPECT_EQ(vector_tool_cursor_id(e), c.cursor);
  }
  d.doc->current_floater = nullptr;
}

TEST(VectorToolCursor, CommandKeyShowsTheLayerPageAndRestoresThePane) {
  Document d;
  CursorFakes::install();
  reset_vector_cursor_for_tests();
  CursorFakes::tool = 16;
  VectorToolEvent down;
  down.modifiers = kCommandKeyModifier;
  adjust_vector_tool_cursor(down);
  EXPECT_EQ(CursorFakes::pane, 14);  // nothing selected
  EXPECT_EQ(CursorFakes::cursors.back(), 144);
  EXPECT_EQ(vector_cursor_state().command_page_shown, 1);
  // Held again: nothing more happens (not the add-point tool).
  const size_t before = CursorFakes::cursors.size();
  adjust_vector_tool_cursor(down);
  EXPECT_EQ(CursorFakes::cursors.size(), before);

  VectorToolEvent up;
  adjust_vector_tool_cursor(up);
  EXPECT_EQ(CursorFakes::pane, 3);
  EXPECT_EQ(CursorFakes::cursors.back(), 144);  // the tool's own cursor
  EXPECT_EQ(vector_cursor_state().command_page_shown, 0);
}

TEST(VectorToolCursor, SelectedShapeShowsTheLayerPageAndPublishesItsValues) {
  Document d;
  CursorFakes::install();
  reset_vector_cursor_for_tests();
  reset_layer_control_values_for_tests();
  static int32_t fill_value = -1;
  bwtest::DataSourceLog sources;
  sources.on_call = [](const bwtest::DataSourceLog::Call& c) {
    if (c.kind == 'v' && c.id == kSourceShapeFill) fill_value = c.value;
  };
  // The selection is read through the view over the picture.
  static EditArea view;
  view.document = d.doc;
  set_current_edit_area(&view);
  shape* s = add_shape(d.doc, "s", true);
  s->stroke_width = 3 << 16;
  s->fill_opacity = 1234;
  s->flags |= kFloaterShapeFilled;
  tool_modes().command_state = 1;
  CursorFakes::tool = 16;
  VectorToolEvent down;
  down.modifiers = kCommandKeyModifier;
  adjust_vector_tool_cursor(down);
  EXPECT_EQ(CursorFakes::pane, 7);
  EXPECT_EQ(CursorFakes::cursors.back(), -1);
  EXPECT_EQ(layer_control_values().stroke_width, 3 << 16);
  EXPECT_EQ(opacity_control(), 1234);
  EXPECT_EQ(fill_value, 1);
  set_current_edit_area(nullptr);
}

}  // namespace
