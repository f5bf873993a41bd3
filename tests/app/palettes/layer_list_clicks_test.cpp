// The Layers list's clicks over a real picture: the eye column drag, the
// lock box, selecting (one, Shift, below the last row), double clicks and
// restacking by dragging a row, with the undo entry a move leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/document/layers/CommitCollapse.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/ThumbnailSizes.h"
#include "app/document/picture_fixture.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/palettes/LayerListClicks.h"
#include "app/palettes/ThumbLists.h"
#include "app/services/DataSourceBridge.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
using namespace doctest;

namespace layer_list_clicks_test {

int g_attribute_runs = 0;

class LayerListClicks : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_thumbnail_sizes_for_tests();
    reset_layer_list_for_tests();
    g_attribute_runs = 0;
    menus::register_named_entry_point("run_layer_attributes", [](const menus::EntryArguments&) {
      ++g_attribute_runs;
      return 0;
    });
    doc_ = Doc(80, 120, 0x00E0C080);
    ASSERT_NE(doc_, nullptr);
    // Bottom first: C, B (hidden), A; the list shows A, B, C, canvas.
    c_ = add_layer(doc_, "C");
    b_ = add_layer(doc_, "B");
    a_ = add_layer(doc_, "A");
    b_->flags |= kFloaterHidden;
    area_.document = doc_;
    set_current_edit_area(&area_);
    h_ = list_.GetRowHeight();
    set_layer_list_height(int16_t(h_ * 6));
    bounds_ = QDRect{0, 0, int16_t(h_ * 6), 200};
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    menus::register_named_entry_point("run_layer_attributes", nullptr);
    reset_layer_list_for_tests();
    reset_thumbnail_sizes_for_tests();
    PictureTest::TearDown();
  }
  static void post(uint32_t kind, LongPoint at) {
    bp::PointerEvent p;
    p.kind = kind;
    p.hasLocation = true;
    p.h = at.x;
    p.v = at.y;
    bp::PostPointerEvent(p);
  }
  // A point in line `line` at `h`.
  LongPoint at(int16_t line, int32_t h) const { return {h, int32_t(line) * h_ + h_ / 2}; }
  // Presses at `from`, moves to `to` and releases there.
  int32_t click(LongPoint from, LongPoint to, uint16_t modifiers = 0, uint32_t when = 0) {
    post(bp::kMouseDragged, to);
    post(bp::kMouseUp, to);
    const int32_t answer = list_.Click(nullptr, bounds_, from, when, modifiers);
    // A click that tracks nothing (a double click) leaves its moves queued.
    while (bp::TakePendingMouseEvent(bp::kMouseDragged) ||
           bp::TakePendingMouseEvent(bp::kMouseUp)) {
    }
    return answer;
  }
  int32_t click(LongPoint where, uint16_t modifiers = 0, uint32_t when = 0) {
    return click(where, where, modifiers, when);
  }
  size_t undo_entries() const {
    size_t n = 0;
    for (const ListLinks* l = doc_->undo_list.next; l != &doc_->undo_list; l = l->next) ++n;
    return n;
  }

  canvas* doc_ = nullptr;
  layer *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
  EditArea area_;
  CFloThumbList list_;
  int16_t h_ = 20;
  QDRect bounds_{};
};

TEST_F(LayerListClicks, OutsideTheListOrWithoutAnEditAreaNothingHappens) {
  EXPECT_EQ(click(LongPoint{250, 5}), 0);
  set_current_edit_area(nullptr);
  EXPECT_EQ(click(at(0, 100)), 0);
  EXPECT_EQ(a_->selected, 0);
}

TEST_F(LayerListClicks, DraggingDownTheEyeColumnHidesOnlyTheVisibleLayersPassed) {
  EXPECT_EQ(click(at(0, 5), at(2, 5)), 1);
  EXPECT_TRUE(floater_hidden(a_));
  EXPECT_TRUE(floater_hidden(b_));  // was hidden, left hidden
  EXPECT_TRUE(floater_hidden(c_));
  // Clicking a hidden layer's eye shows it alone.
  click(at(1, 5));
  EXPECT_FALSE(floater_hidden(b_));
  EXPECT_TRUE(floater_hidden(a_));
}

TEST_F(LayerListClicks, TheLockBoxLocksTheLayer) {
  const LongPoint lock{bounds_.right - 1 - 8, h_ - 8};
  click(lock);
  EXPECT_NE(a_->flags & kFloaterLocked, 0u);
  click(lock);
  EXPECT_EQ(a_->flags & kFloaterLocked, 0u);
}

TEST_F(LayerListClicks, ClicksSelectAShiftClickAddsAndBelowTheRowsDeselects) {
  click(at(0, 100));
  EXPECT_EQ(a_->selected, 1);
  EXPECT_EQ(doc_->current_floater, a_);
  click(at(2, 100), bp::kModifierShift);
  EXPECT_EQ(a_->selected, 1);
  EXPECT_EQ(c_->selected, 1);
  EXPECT_EQ(doc_->current_floater, a_);  // the top-most selected stays current
  // Shift on the canvas row changes nothing.
  click(at(3, 100), bp::kModifierShift);
  EXPECT_EQ(a_->selected, 1);
  EXPECT_EQ(c_->selected, 1);
  // Below the last row: with Shift nothing, without everything deselected.
  click(at(5, 100), bp::kModifierShift);
  EXPECT_EQ(a_->selected, 1);
  click(at(5, 100));
  EXPECT_EQ(a_->selected, 0);
  EXPECT_EQ(c_->selected, 0);
  EXPECT_EQ(doc_->current_floater, nullptr);
}

TEST_F(LayerListClicks, DoubleClicksOpenTheLayersDialogButNotATextLayers) {
  add_text(doc_, "Words");
  add_group(doc_, "G", false);
  // Lines: G, Words, A. Right of the thumbnails, left of the lock box.
  const struct {
    int16_t line;
    int runs;
  } cases[] = {{1, 0}, {2, 1}, {0, 2}};
  uint32_t when = 100;
  for (const auto& c : cases) {
    click(at(c.line, 170), 0, when);
    click(at(c.line, 170), 0, when + 1);
    when += 100;
    EXPECT_EQ(g_attribute_runs, c.runs) << "line " << c.line;
  }
}

TEST_F(LayerListClicks, ASelectedLayersBoxesChooseWhetherItsMaskIsEdited) {
  doctest::set_bounds(a_, 0, 0, 40, 60);
  ASSERT_TRUE(create_layer_mask(a_, a_->bounds, a_->bounds, 255));
  rebuild_channel_list(doc_);
  // Clicks far apart in time: none pairs into a double click.
  uint32_t tick = 1000;
  const auto apart = [&] { bp::SetVirtualTickCount(tick += 1000); };
  const QDRect row{0, 0, int16_t(h_), int16_t(bounds_.right - 1)};
  const auto centre = [](const QDRect& r) {
    return LongPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  const LongPoint mask = centre(mask_box_rect(a_, row));
  const LongPoint own = centre(layer_box_rect(a_, row));
  // Not selected: the mask's box only selects the layer.
  apart();
  click(mask);
  EXPECT_EQ(a_->selected, 1);
  EXPECT_FALSE(is_layer_mask_selected(doc_, a_));
  apart();
  click(mask);
  EXPECT_TRUE(is_layer_mask_selected(doc_, a_));
  // The mask's box again changes nothing; the layer's own box goes back.
  apart();
  click(mask);
  EXPECT_TRUE(is_layer_mask_selected(doc_, a_));
  apart();
  click(own);
  EXPECT_FALSE(is_layer_mask_selected(doc_, a_));
  EXPECT_EQ(g_attribute_runs, 0);
  bp::ClearVirtualTickCount();
}

// Command-clicks right of the eye with two layers selected take their
// combined transparency once: intersecting with each in turn would keep
// only where they overlap.
TEST_F(LayerListClicks, TwoSelectedLayersCombineTheirTransparencyAsOne) {
  const auto opaque = [&](layer* l, int16_t left, int16_t right) {
    l->kind = kFloaterPixel;
    l->selected = 1;
    doctest::set_bounds(l, 0, left, 80, right);
    l->width = int16_t(right - left);
    l->height = 80;
    ASSERT_TRUE(l->colour_plane.Create(l, l->width, 80, 0, kPixelARGB, 0, 0.0, 0.0));
  };
  opaque(a_, 0, 60);
  opaque(c_, 40, 100);
  // The selection byte (0 inside) along row 1 of the picture.
  const auto row = [&] {
    std::vector<int> out;
    for (int x : {0, 50, 80, 110})
      out.push_back(int(GetPicturePixel(doc_->colour_plane.GetPicture(), 1, int16_t(x)) >> 24));
    return out;
  };
  const struct {
    uint16_t modifiers;
    std::vector<int> want;
  } cases[] = {
      {uint16_t(bp::kModifierCommand | bp::kModifierOption), {255, 255, 255, 0}},
      {uint16_t(bp::kModifierCommand | bp::kModifierOption | bp::kModifierShift), {0, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) Put(doc_->colour_plane, y, x, 0x00E0C080u);
    click(at(0, 100), c.modifiers);
    EXPECT_EQ(row(), c.want) << c.modifiers;
  }
}

std::vector<QDRect>& dynamic_rects() {
  static std::vector<QDRect> rects;
  return rects;
}
std::vector<int16_t>& record_types() {
  static std::vector<int16_t> types;
  return types;
}

TEST_F(LayerListClicks, ARowDraggedToTheCanvasGoesToTheBottomWithOneUndoEntry) {
  dynamic_rects().clear();
  record_types().clear();
  install_seam_member(&DocumentPluginHostServices::invalidate_dynamic_layers_in_rect,
                      [](picture*, const QDRect& r) { dynamic_rects().push_back(r); });
  install_seam_member(&DocumentScriptServices::write_script_field,
                      [](const void* data, int32_t size, int16_t kind) {
                        int16_t type = 0;
                        if (size == 8 && kind == 6) std::memcpy(&type, data, 2);
                        if (type != 0) record_types().push_back(type);
                      });
  const auto moves = [] {
    return std::count(record_types().begin(), record_types().end(),
                      bw::scriptcore::kRecordFloaterMove);
  };
  doctest::set_bounds(a_, 4, 6, 30, 50);
  // Released on its own line: nothing moves, no undo entry.
  const size_t before = undo_entries();
  click(at(0, 100), at(0, 110));
  EXPECT_EQ(children(doc_), (std::vector<cruiser*>{c_, b_, a_}));
  EXPECT_EQ(undo_entries(), before);
  EXPECT_EQ(moves(), 0);
  // Onto the canvas row: the bottom of the stack, never below the canvas.
  dynamic_rects().clear();
  click(at(0, 120), at(3, 100));
  EXPECT_EQ(children(doc_), (std::vector<cruiser*>{a_, c_, b_}));
  EXPECT_EQ(undo_entries(), before + 1);
  EXPECT_EQ(moves(), 1) << "one layer-move record";
  // What renders from below the moved layer is drawn again over it.
  EXPECT_TRUE(std::any_of(dynamic_rects().begin(), dynamic_rects().end(), [&](const QDRect& r) {
    return r.top == 4 && r.left == 6 && r.bottom == 30 && r.right == 50;
  }));
  // Undo puts it back on top.
  undo_command(false);
  EXPECT_EQ(children(doc_), (std::vector<cruiser*>{c_, b_, a_}));
  // Back down and up again to the top, the presses far apart in time (on
  // the same row they would pair into a double click).
  const uint32_t now = bp::TickCount();
  bp::SetVirtualTickCount(now + 1000);
  click(at(0, 120), at(3, 100));
  bp::SetVirtualTickCount(now + 2000);
  click(at(2, 140), at(0, 100));
  EXPECT_EQ(children(doc_), (std::vector<cruiser*>{c_, b_, a_}));
  bp::ClearVirtualTickCount();
}

// A control bound to a data source that notes what the list asks of it.
struct ControlProbe : palette_obj_ref {
  void SetEnabled(bool enable, bool) override { enabled = enable ? 1 : 0; }
  void Refresh(bool) override { ++refreshes; }
  int enabled = -1;
  int refreshes = 0;
};

// With no layer selected any more, the controls of a layer's own settings
// are switched off; selecting one switches them on.
TEST_F(LayerListClicks, DeselectingEveryLayerSwitchesOffTheLayerControls) {
  ControlProbe probes[5];
  const int16_t ids[5] = {279, 274, 185, 186, 195};
  for (int i = 0; i < 5; ++i) register_data_source_listener(true, ids[i], &probes[i]);
  click(at(0, 100));
  for (const ControlProbe& p : probes) EXPECT_EQ(p.enabled, 1);
  click(at(5, 100));
  for (const ControlProbe& p : probes) EXPECT_EQ(p.enabled, 0);
  for (int i = 0; i < 5; ++i) register_data_source_listener(false, ids[i], &probes[i]);
}

// Closing a group while the list is scrolled to its end scrolls back so
// the list stays full, and the list is asked to redraw (with a layer
// selected: with none, the click only switches the layer controls off).
TEST_F(LayerListClicks, ClosingAGroupNearTheEndScrollsBackToFillTheList) {
  ControlProbe list_probe;
  register_data_source_listener(true, 192, &list_probe);
  set_layer_list_height(int16_t(h_ * 3));
  bounds_ = QDRect{0, 0, int16_t(h_ * 3), 200};
  cruiser_group* g = add_group(doc_, "G", true);
  add_layer(g, "G1");
  add_layer(g, "G2");
  ASSERT_TRUE(move_floater_after(g, doc_));
  // Lines: A, B, C, G, G2, G1, canvas; G on the first line shown.
  ASSERT_EQ(count_layer_lines(doc_), 7);
  click(at(0, 100));  // A selected
  doc_->first_list_row = 3;
  const QDRect row{0, 0, int16_t(h_), int16_t(bounds_.right - 1)};
  const QDRect box = layer_box_rect(g, row);
  click(LongPoint{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
  ASSERT_EQ(g->expanded, 0);
  // Five lines are left: the last three show.
  EXPECT_EQ(doc_->first_list_row, 2);
  EXPECT_GT(list_probe.refreshes, 0);
  register_data_source_listener(false, 192, &list_probe);
}

// Dragging a row past the list's bottom scrolls a line at a time and has
// the list redrawn at each step; the row lands on a line that was out of
// sight when the drag began.
TEST_F(LayerListClicks, DraggingPastTheBottomScrollsAndRedrawsTheList) {
  ControlProbe list_probe;
  register_data_source_listener(true, 192, &list_probe);
  set_layer_list_height(int16_t(h_ * 2));
  bounds_ = QDRect{0, 0, int16_t(h_ * 2), 200};
  click(at(0, 120), LongPoint{100, h_ * 2 + 5});
  EXPECT_EQ(doc_->first_list_row, 2);
  EXPECT_GE(list_probe.refreshes, 2);
  EXPECT_EQ(children(doc_), (std::vector<cruiser*>{a_, c_, b_}));
  register_data_source_listener(false, 192, &list_probe);
}

TEST(TransparencyClick, CommandPicksTheOperationRightOfTheEye) {
  const QDRect row{0, 0, 20, 200};
  const QDRect bounds{0, 0, 100, 200};
  const LongPoint thumb{40, 10}, eye{5, 10};
  const struct {
    uint16_t modifiers;
    LongPoint where;
    int16_t operation;
  } cases[] = {
      {uint16_t(bp::kModifierCommand), thumb, 0},
      {uint16_t(bp::kModifierCommand | bp::kModifierShift), thumb, 1},
      {uint16_t(bp::kModifierCommand | bp::kModifierOption), thumb, 2},
      {uint16_t(bp::kModifierCommand | bp::kModifierOption | bp::kModifierShift), thumb, 3},
      {uint16_t(bp::kModifierOption), thumb, 4},
      {uint16_t(bp::kModifierCommand), eye, 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(transparency_click_operation(c.modifiers, &row, bounds, c.where), c.operation)
        << c.modifiers;
}

}  // namespace layer_list_clicks_test
