// Picking a shape layer with the layer adjuster: a shape is hit where it is
// drawn (its fill, its stroke, or its bare path), not anywhere in its
// bounds, so a click elsewhere reaches the layer below.
#include <gtest/gtest.h>

#include "app/document/model/Floater.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/tree_fixture.h"
#include "app/selection/LayerAdjuster.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapeSelectionPath.h"
#include "app/shapes/shapes_wiring.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"

namespace shape_layer_pick_test {

using shapes_test::polygon;
using shapes_test::px;

struct Case {
  const char* what;
  uint32_t flags;
  uint16_t fill_opacity, stroke_opacity;
  bool centre_hits, edge_hits;
};

TEST(ShapeLayerPick, AShapeIsHitWhereItIsDrawn) {
  reset_shapes_for_tests();
  register_shape_layer_kind();
  const Case cases[] = {
      {"filled", kFloaterShapeFilled, 0xFFFF, 0xFFFF, true, true},
      {"filled, fill transparent", kFloaterShapeFilled, 0, 0xFFFF, false, false},
      {"stroked", kFloaterShapeStroked, 0xFFFF, 0xFFFF, false, true},
      {"stroked, stroke transparent", kFloaterShapeStroked, 0xFFFF, 0, false, false},
      {"filled and stroked, stroke transparent", kFloaterShapeFilled | kFloaterShapeStroked, 0xFFFF,
       0, true, true},
      {"bare path", 0, 0xFFFF, 0xFFFF, false, true},
      {"bare path, a pass transparent", 0, 0xFFFF, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doctest::Document d;
    d.doc->width = 40;
    d.doc->height = 40;
    layer* below = new_layer_for_rect(d.doc, QDRect{0, 0, 40, 40}, 0);
    below->bounds = QDRect{0, 0, 40, 40};
    append_child(d.doc, below);
    auto made = polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, false);
    made->flags |= c.flags;
    made->stroke_width = px(2);
    made->fill_opacity = c.fill_opacity;
    made->stroke_opacity = c.stroke_opacity;
    shape* s = shapes_test::add_shape_layer(d.doc, std::move(made));
    s->kind = kFloaterShape;
    EXPECT_EQ(find_layer_at_point(d.doc, QDPoint{20, 20}, nullptr) == s, c.centre_hits);
    EXPECT_EQ(find_layer_at_point(d.doc, QDPoint{20, 10}, nullptr) == s, c.edge_hits);
    // Outside the shape the layer below is picked.
    EXPECT_EQ(find_layer_at_point(d.doc, QDPoint{35, 35}, nullptr), below);
  }
  reset_shapes_for_tests();
}

// Selecting a layer with its path recorded (the layer adjuster's pick)
// records the item selection path, which names the layer picked.
TEST(ShapeLayerPick, APickRecordsTheItemSelectionPath) {
  reset_shapes_for_tests();
  register_shape_layer_kind();
  doctest::Document d;
  d.doc->width = d.doc->height = 40;
  shape* s =
      shapes_test::add_shape_layer(d.doc, polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, false));
  s->kind = kFloaterShape;
  shapes_test::record_script_fields();
  install_seam_member(&DocumentShapeServices::record_shape_selection_path,
                      &record_shape_selection_path);
  select_layer(d.doc, s, false, false, false);
  EXPECT_TRUE(shapes_test::recorded().types.empty()) << "not asked to record";
  select_layer(d.doc, s, false, false, true);
  EXPECT_EQ(shapes_test::recorded().types, std::vector<int16_t>{kRecordItemSelectionPath});
  install_seam_member(&DocumentShapeServices::record_shape_selection_path, nullptr);
  install_seam_member(&DocumentScriptServices::write_script_field, nullptr);
  reset_shapes_for_tests();
}

}  // namespace shape_layer_pick_test
