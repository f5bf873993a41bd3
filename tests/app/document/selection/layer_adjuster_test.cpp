// The layer adjuster's click driven by scripted drags: picking by the hit
// test, moving with one undo entry and record 32, Option duplicates, the
// double click on a shape, and the rubber band.
#include "app/document/selection/FloatingSelectionCommands.h"
#include "app/selection/LayerAdjuster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/document/model/CurrentFloater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/LayerThumbnailCache.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/render/CanvasComposite.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "rip/PicDB.h"

namespace layer_adjuster_test {

namespace bp = bw::platform;
using doctest::children;

struct Record {
  int16_t type = 0;
  int32_t length = 0;
  std::vector<int16_t> words;
};
std::vector<Record>& written() {
  static std::vector<Record> r;
  return r;
}
void write_field(const void* data, int32_t size, int16_t kind) {
  if (kind == 6) {
    Record r;
    std::memcpy(&r.type, data, 2);
    std::memcpy(&r.length, static_cast<const uint8_t*>(data) + 4, 4);
    written().push_back(r);
  } else if (!written().empty()) {
    for (int32_t i = 0; i + 1 < size; i += 2) {
      int16_t w;
      std::memcpy(&w, static_cast<const uint8_t*>(data) + i, 2);
      written().back().words.push_back(w);
    }
  }
}
int16_t& chosen_tool() {
  static int16_t t = 0;
  return t;
}

class LayerAdjusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    c->bounds = QDRect{0, 0, 48, 64};
    set_current_edit_area(&view);
    bp::SetMouseCoalescingEnabled(false);
    written().clear();
    chosen_tool() = 0;
    install_seam_member(&DocumentScriptServices::write_script_field, &write_field);
    install_seam_member(&DocumentToolServices::choose_tool, [](int16_t id) { chosen_tool() = id; });
    reset_layer_adjuster_for_tests();
    reset_thumbnail_refresh_for_tests();
  }
  void TearDown() override {
    while (bp::TakePendingMouseEvent(bp::kMouseUp) ||
           bp::TakePendingMouseEvent(bp::kMouseDragged)) {
    }
    bp::SetMouseCoalescingEnabled(true);
    reset_layer_adjuster_for_tests();
    reset_floater_kinds_for_tests();
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_document_seams_for_tests();
  }
  layer* pixel_layer(const QDRect& r, uint32_t fill) {
    layer* l = new_layer_for_rect(c, r, fill);
    l->bounds = r;
    append_child(c, l);
    return l;
  }
  static void post(uint32_t kind, LongPoint p) {
    bp::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = p.x + 100;
    e.v = p.y + 200;
    bp::PostPointerEvent(e);
  }
  // A press at `from` (view = picture pixels; the screen is the view moved
  // by (100, 200)) dragged through `path` and released at its end; unless
  // `when` is given, a second after the last, so no two make a double click.
  void press(LongPoint from, std::vector<LongPoint> path, uint32_t modifiers = 0,
             uint32_t when = 0) {
    if (when == 0) when = next_tick += 60;
    for (const LongPoint& p : path) post(bp::kMouseDragged, p);
    post(bp::kMouseUp, path.empty() ? from : path.back());
    LayerAdjusterClick click;
    click.view_point = from;
    click.global_point = {from.x + 100, from.y + 200};
    click.modifiers = modifiers;
    click.when = when;
    click.duplicate = (modifiers & bp::kModifierOption) != 0;
    ASSERT_TRUE(layer_adjuster_click(c, click));
    EXPECT_TRUE(bp::TakePendingMouseEvent(bp::kMouseUp).has_value());
  }
  static QDRect rect(int top, int left, int bottom, int right) {
    return QDRect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
  }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
  EditArea view;
  uint32_t next_tick = 10000;
};

TEST_F(LayerAdjusterTest, TheHitTestTakesTheTopmostLayerThatShowsAtThePoint) {
  layer* bottom = pixel_layer(rect(0, 0, 20, 20), 0x00FF0000u);
  layer* shaped = pixel_layer(rect(0, 0, 20, 20), 0xFF00FF00u);  // fully transparent
  shaped->masking_options[1] = 1;
  cruiser_group* group = doctest::add_group(c, "g", false);
  layer* in_group = new_layer_for_rect(c, rect(30, 30, 40, 40), 0);
  in_group->bounds = rect(30, 30, 40, 40);
  append_child(group, in_group);
  layer* faint = pixel_layer(rect(0, 40, 10, 50), 0);
  faint->layer_opacity = 0;

  cruiser* item = nullptr;
  // Through the transparent pixels of the shaped layer to the one below.
  EXPECT_EQ(find_layer_at_point(c, QDPoint{5, 5}, &item), bottom);
  EXPECT_EQ(item, bottom);
  // Inverted, the transparent pixels are the ones that count.
  shaped->masking_options[0] = 1;
  EXPECT_EQ(find_layer_at_point(c, QDPoint{5, 5}, nullptr), shaped);
  // A member of a closed group is picked through its group.
  EXPECT_EQ(find_layer_at_point(c, QDPoint{35, 35}, &item), in_group);
  EXPECT_EQ(item, group);
  group->flags |= kFloaterLocked;
  EXPECT_EQ(find_layer_at_point(c, QDPoint{35, 35}, nullptr), nullptr);
  bottom->flags |= kFloaterHidden;
  shaped->masking_options[0] = 0;
  EXPECT_EQ(find_layer_at_point(c, QDPoint{5, 5}, nullptr), nullptr);
  EXPECT_EQ(find_layer_at_point(c, QDPoint{5, 45}, nullptr), nullptr);  // opacity 0
  EXPECT_EQ(find_layer_at_point(c, QDPoint{25, 25}, nullptr), nullptr);
}

TEST_F(LayerAdjusterTest, ADragMovesTheSelectedLayersOnceThePointerLeavesTheSlop) {
  layer* l = pixel_layer(rect(10, 10, 20, 20), 0x00336699u);
  // A jitter within 5 pixels picks the layer and moves nothing.
  press({12, 12}, {{14, 13}, {17, 16}, {15, 14}});
  EXPECT_EQ(c->current_floater, l);
  EXPECT_EQ(l->bounds.left, 10);
  EXPECT_TRUE(written().empty());
  EXPECT_EQ(thumbnail_refresh_pending().rebuild_lists, 0) << "no new row";
  EXPECT_TRUE(list_is_empty(&c->undo_list));

  press({12, 12}, {{18, 14}, {24, 19}});
  EXPECT_EQ(l->bounds.left, 22);
  EXPECT_EQ(l->bounds.top, 17);
  ASSERT_EQ(written().size(), 1u);
  EXPECT_EQ(written()[0].type, kRecordLayerOffset);
  EXPECT_EQ(written()[0].length, 12);
  EXPECT_EQ(written()[0].words, (std::vector<int16_t>{12, 7}));
  ASSERT_NE(current_undo_entry(c), nullptr);
  EXPECT_EQ(current_undo_entry(c)->command_id, kUndoLayerMove);

  undo_command(false);
  EXPECT_EQ(l->bounds.left, 10);
  EXPECT_EQ(l->bounds.top, 10);
  redo_command();
  EXPECT_EQ(l->bounds.left, 22);
}

TEST_F(LayerAdjusterTest, OptionDragsACopyAndUndoTakesTheCopyAway) {
  layer* l = pixel_layer(rect(10, 10, 20, 20), 0x00336699u);
  press({12, 12}, {{20, 12}, {30, 12}}, bp::kModifierOption);
  const std::vector<cruiser*> layers = children(c);
  ASSERT_EQ(layers.size(), 2u);
  // The copy is a new row: the lists are rebuilt once the release is seen.
  EXPECT_EQ(thumbnail_refresh_pending().rebuild_lists, 1);
  EXPECT_EQ(layers[0], l);
  cruiser* copy = layers[1];
  EXPECT_EQ(l->bounds.left, 10);  // the original stays
  EXPECT_EQ(copy->bounds.left, 28);
  EXPECT_EQ(c->current_floater, copy);
  EXPECT_EQ(l->selected, 0);
  // One entry, the duplicate's; the records: duplicate, then the move.
  ASSERT_EQ(written().size(), 2u);
  EXPECT_EQ(written()[0].type, kRecordDuplicateFloatingSelection);
  EXPECT_EQ(written()[1].type, kRecordLayerOffset);
  EXPECT_EQ(current_undo_entry(c)->command_id, kUndoDuplicateFloatingSelection);
  undo_command(false);
  EXPECT_EQ(children(c), std::vector<cruiser*>{l});
}

TEST_F(LayerAdjusterTest, APressInsideTheSelectionFloatsItAndOptionLeavesAMergedCopyOfAPiece) {
  layer* l = pixel_layer(rect(0, 0, 48, 64), 0x00336699u);
  SetCurrentFloater(c, l);
  c->selection_draw_mode = 2;
  c->selection_active = 1;
  c->rect_selection = 1;
  c->target_rect = rect(10, 10, 20, 20);
  c->marquee_rect = c->target_rect;
  const uint32_t selected[10] = {};
  for (int16_t y = 10; y < 20; ++y)
    ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), y, 10, 10, selected));
  const auto alpha = [](layer* p, int x, int y) {
    return GetPicturePixel(p->colour_plane.GetPicture(), int16_t(y - p->origin_v),
                           int16_t(x - p->origin_h)) >>
           24;
  };
  // A plain press cuts the selected pixels into a piece of the layer.
  press({12, 12}, {});
  ASSERT_EQ(children(l).size(), 1u);
  auto* piece = dynamic_cast<layer*>(children(l)[0]);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(alpha(l, 15, 15), 255u);
  EXPECT_EQ(c->selection_active, 0);
  // Option-dragging the piece merges a copy of it back into the layer
  // where it was, and moves the piece itself.
  press({12, 12}, {{30, 12}}, bp::kModifierOption);
  EXPECT_EQ(alpha(l, 15, 15), 0u);
  EXPECT_EQ(piece->bounds.left, 28);
  EXPECT_EQ(children(l), std::vector<cruiser*>{piece});
}

// The shapes' own kind answers where a shape is drawn; here its whole
// bounds are filled.
struct BoundsFilledShapes : ShapeKind {
  bool fill_contains_point(LongPoint p, const shape* s) override {
    const int32_t h = p.x >> 16, v = p.y >> 16;
    return h >= s->bounds.left && h < s->bounds.right && v >= s->bounds.top && v < s->bounds.bottom;
  }
};

TEST_F(LayerAdjusterTest, ADoubleClickOnAShapeChoosesDirectSelection) {
  register_shape_kind(std::make_unique<BoundsFilledShapes>());
  shape* s = doctest::add_shape(c, "s");
  s->kind = kFloaterShape;
  s->flags |= kFloaterShapeFilled;
  s->bounds = rect(5, 5, 25, 25);
  layer* l = pixel_layer(rect(30, 30, 40, 40), 0);
  press({10, 10}, {}, 0, 1000);
  EXPECT_EQ(c->current_floater, s);
  press({12, 11}, {}, 0, 1000 + bp::GetDblTime());
  EXPECT_EQ(chosen_tool(), kDirectSelectionTool);

  // On a pixel layer, or too late, the second click is a click.
  chosen_tool() = 0;
  press({35, 35}, {}, 0, 2000);
  press({35, 35}, {}, 0, 2001);
  EXPECT_EQ(c->current_floater, l);
  press({10, 10}, {}, 0, 3000);
  press({10, 10}, {}, 0, 3001 + bp::GetDblTime());
  EXPECT_EQ(chosen_tool(), 0);
}

TEST_F(LayerAdjusterTest, TheRubberBandSelectsTheLayersItMeets) {
  layer* a = pixel_layer(rect(5, 5, 10, 10), 0);
  layer* b = pixel_layer(rect(5, 30, 10, 35), 0);
  layer* far = pixel_layer(rect(40, 40, 45, 45), 0);
  // Under three view pixels either way: nothing.
  press({2, 2}, {{4, 4}});
  EXPECT_EQ(c->current_floater, nullptr);
  EXPECT_EQ(a->selected + b->selected + far->selected, 0);
  press({2, 2}, {{20, 8}, {32, 12}});
  EXPECT_EQ(a->selected, 1);
  EXPECT_EQ(b->selected, 1);
  EXPECT_EQ(far->selected, 0);
  EXPECT_EQ(c->current_floater, a);
  // Shift flips what the band meets.
  press({2, 2}, {{8, 8}}, bp::kModifierShift);
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(b->selected, 1);
  EXPECT_EQ(c->current_floater, b);
}

// The dragged layers follow the pointer onto a shown guide that snaps.
TEST_F(LayerAdjusterTest, TheDragSnapsThePointerToAShownGuide) {
  layer* l = pixel_layer(rect(10, 10, 20, 20), 0x00336699u);
  c->guides = new GuideSettings();
  c->guides->shown = 1;
  c->guides->snap = 1;
  ASSERT_NE(add_guide(c, 40 * 65536, true), nullptr);
  press({12, 12}, {{37, 12}});
  EXPECT_EQ(l->bounds.left, 10 + 28) << "the pointer at the guide";
  c->guides->snap = 0;
  press({38, 12}, {{45, 12}});
  EXPECT_EQ(l->bounds.left, 38 + 7);
  delete_all_guides(c);
  delete c->guides;
  c->guides = nullptr;
}

// A layer limited to one side of the selection is hit only on that side:
// drawn inside (mode 2) where the canvas mask selects, drawn outside (mode
// 1) where it does not; unlimited (mode 0) everywhere it shows.
TEST_F(LayerAdjusterTest, ALimitedLayerIsHitOnlyOnItsSideOfTheSelection) {
  pixel_layer(rect(0, 0, 48, 64), 0x00112233u);  // an opaque layer below
  layer* shaped = pixel_layer(rect(0, 0, 20, 20), 0x00FF00FFu);
  shaped->masking_options[1] = 1;
  // The canvas mask: (5, 5) selected (0), (15, 15) not (255).
  const uint32_t selected = 0x00FFFFFFu;
  ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), 5, 5, 1, &selected));
  const uint32_t unselected = 0xFFFFFFFFu;
  ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), 15, 15, 1, &unselected));
  struct Case {
    uint8_t mode;
    bool hit_selected, hit_unselected;
  } cases[] = {{0, true, true}, {1, false, true}, {2, true, false}};
  for (const Case& k : cases) {
    shaped->selection_draw_mode = k.mode;
    EXPECT_EQ(find_layer_at_point(c, QDPoint{5, 5}, nullptr) == shaped, k.hit_selected)
        << "mode " << int(k.mode);
    EXPECT_EQ(find_layer_at_point(c, QDPoint{15, 15}, nullptr) == shaped, k.hit_unselected)
        << "mode " << int(k.mode);
  }
}

struct DrawnOffset {
  QDRect rect;
  int16_t h, v;
};
std::vector<DrawnOffset>& drawn_offsets() {
  static std::vector<DrawnOffset> d;
  return d;
}
void note_drawn_offset(canvas*, const QDRect& r) {
  const CompositeGlobals& g = composite_globals();
  drawn_offsets().push_back({r, g.drag_offset_h, g.drag_offset_v});
}

// While the layers are dragged the view draws them at the drag's offset
// over the old and new places (grown by four view pixels) and the Info
// read-out shows their moved bounds; afterwards the offset is gone.
TEST_F(LayerAdjusterTest, TheDraggedLayersAreShownMovedWhileTheDragLasts) {
  layer* l = pixel_layer(rect(10, 10, 20, 20), 0x00336699u);
  picture_rect_updating.connect(&note_drawn_offset);
  drawn_offsets().clear();
  press({12, 12}, {{24, 19}, {12, 12}});
  picture_rect_updating.disconnect(&note_drawn_offset);
  // Dragged out and back: nothing moved, the last read-out is the layer's
  // own place.
  EXPECT_EQ(l->bounds.left, 10);
  EXPECT_TRUE(written().empty());
  const InfoRect info = info_rectangle();
  EXPECT_EQ(info.left, 10);
  EXPECT_EQ(info.top, 10);
  EXPECT_EQ(composite_globals().drag_offset_h, 0);
  EXPECT_EQ(composite_globals().drag_offset_v, 0);
  const auto shown = std::find_if(drawn_offsets().begin(), drawn_offsets().end(),
                                  [](const DrawnOffset& d) { return d.h == 12 && d.v == 7; });
  ASSERT_NE(shown, drawn_offsets().end()) << "the layer was drawn at the offset";
  EXPECT_EQ(shown->rect.left, 10 - 4);
  EXPECT_EQ(shown->rect.top, 10 - 4);
  EXPECT_EQ(shown->rect.right, 32 + 4);
  EXPECT_EQ(shown->rect.bottom, 27 + 4);
  EXPECT_EQ(drawn_offsets().back().h, 0);
  EXPECT_EQ(drawn_offsets().back().v, 0);
}

// The pick menu lists the layers under the point as the hit test sees
// them, topmost first, then its last item; the name search finds the
// topmost shown, unlocked layer of a name.
TEST_F(LayerAdjusterTest, ThePickMenuListsTheLayersUnderThePoint) {
  layer* low = pixel_layer(rect(0, 0, 30, 30), 0x00112233u);
  low->name = "Low (b)";
  layer* high = pixel_layer(rect(5, 5, 25, 25), 0x00445566u);
  high->name = "High";
  layer* hidden = pixel_layer(rect(0, 0, 30, 30), 0x00778899u);
  hidden->name = "High";
  hidden->flags |= kFloaterHidden;
  layer* apart = pixel_layer(rect(40, 40, 45, 45), 0x00112233u);
  apart->name = "Apart";
  bp::MenuRef menu = bp::NewMenu(300, "Pick");
  const std::vector<cruiser*> picked = build_layer_pick_menu(menu, c, QDPoint{10, 10}, 700);
  EXPECT_EQ(picked, (std::vector<cruiser*>{high, low}));
  ASSERT_EQ(bp::CountMenuItems(menu), 3);
  EXPECT_EQ(bp::GetMenuItemTextWide(menu, 1), L"High");
  EXPECT_EQ(bp::GetMenuItemTextWide(menu, 2), L"Low (b)");
  EXPECT_EQ(bp::GetMenuItemCommandID(menu, 1), 700u);
  EXPECT_EQ(bp::GetMenuItemCommandID(menu, 3), 702u);
  EXPECT_TRUE(bp::IsMenuInserted(menu));
  bp::DisposeMenu(menu);

  EXPECT_EQ(find_layer_by_name(c, "High"), high);
  high->flags |= kFloaterLocked;
  EXPECT_EQ(find_layer_by_name(c, "High"), nullptr);
  EXPECT_EQ(find_layer_by_name(c, "Apart"), apart);
  EXPECT_EQ(find_layer_by_name(c, "Nobody"), nullptr);
}

// A dragged layer's outline is its bounds moved by the offset, its right
// and bottom edges one view pixel inside, in exclusive-or: drawn twice it
// is gone.
TEST_F(LayerAdjusterTest, TheMovingLayerOutlineFramesTheMovedBounds) {
  layer* l = pixel_layer(rect(10, 10, 20, 30), 0x00336699u);
  bp::Surface surface(64, 48);
  view.surface = &surface;
  view.drawing = view.visible;
  const uint32_t white = surface.pixel(0, 0);
  draw_moving_layer_outline(&view, l, QDPoint{5, 2});  // v 5, h 2
  int32_t outside = 0;
  int32_t n = 0;
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      if (surface.pixel(x, y) == white) continue;
      ++n;
      const bool edge_row = (y == 15 || y == 24) && x >= 12 && x <= 31;
      const bool edge_column = (x == 12 || x == 31) && y >= 15 && y <= 24;
      if (!edge_row && !edge_column) ++outside;
    }
  EXPECT_GT(n, 0);
  EXPECT_EQ(outside, 0);
  draw_moving_layer_outline(&view, l, QDPoint{5, 2});
  n = 0;
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) n += surface.pixel(x, y) != white ? 1 : 0;
  EXPECT_EQ(n, 0);
  view.surface = nullptr;
}

}  // namespace layer_adjuster_test
