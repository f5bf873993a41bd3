#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/BrushSeams.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/selection/LayerAdjuster.h"

using namespace doctest;

namespace {

// A scripted tool.
struct FakeTool {
  bool concerned = true;
  bool allow = true;
  int asked = 0, suspended = 0, after = 0, resumed = 0;
};
FakeTool* g_tool = nullptr;

void install_tool(FakeTool* tool) {
  g_tool = tool;
  install_seam_member(&DocumentToolServices::current_tool, []() -> void* { return g_tool; });
  install_seam_member(&DocumentToolServices::tool_id, [](void*) { return int16_t{3}; });
  install_seam_member(&DocumentToolServices::concerns_command, [](void* t, int32_t command) {
    EXPECT_EQ(command, kCommandDocumentChange);
    ++static_cast<FakeTool*>(t)->asked;
    return static_cast<FakeTool*>(t)->concerned;
  });
  install_seam_member(&DocumentToolServices::suspend, [](void* t) {
    ++static_cast<FakeTool*>(t)->suspended;
    return static_cast<FakeTool*>(t)->allow;
  });
  install_seam_member(&DocumentToolServices::after_suspend,
                      [](void* t) { ++static_cast<FakeTool*>(t)->after; });
  install_seam_member(&DocumentToolServices::resume,
                      [](void* t) { ++static_cast<FakeTool*>(t)->resumed; });
}

class CurrentFloaterTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_current_floater_for_tests(); }
  void TearDown() override {
    EXPECT_EQ(tool_suspend_depth(), 0);
    reset_current_floater_for_tests();
  }
};

TEST_F(CurrentFloaterTest, SetAndClearCurrentFloater) {
  Document d;
  static int changed = 0;
  changed = 0;
  document_changed_marked.connect([](canvas*, bool c) { changed += c; });
  layer* a = add_layer(d.doc, "a");
  SetCurrentFloater(d.doc, a);
  EXPECT_EQ(d.doc->current_floater, a);
  EXPECT_EQ(a->selected, 1);
  EXPECT_EQ(d.doc->selected, 0);
  EXPECT_EQ(get_paint_target(), a);
  EXPECT_EQ(changed, 1);

  // Clearing: the picture's selected flag and the picture as the target.
  d.doc->current_floater_aux = 7;
  SetCurrentFloater(d.doc, nullptr);
  EXPECT_EQ(d.doc->current_floater, nullptr);
  EXPECT_EQ(d.doc->selected, 1);
  EXPECT_EQ(d.doc->current_floater_aux, 0);
  EXPECT_EQ(get_paint_target(), d.doc);
  update_paint_target();
  EXPECT_EQ(get_paint_target(), d.doc);

  set_paint_target(a);
  EXPECT_EQ(d.doc->current_floater, a);
  set_paint_target(d.doc);
  EXPECT_EQ(d.doc->current_floater, nullptr);
  EXPECT_EQ(get_current_tool_id(), 0);
}

TEST_F(CurrentFloaterTest, ToolGuards) {
  Document d;
  FakeTool tool;
  install_tool(&tool);
  layer* a = add_layer(d.doc, "a");
  EXPECT_EQ(get_current_tool_id(), 3);

  SetCurrentFloater(d.doc, a);
  EXPECT_EQ(tool.asked, 1);
  EXPECT_EQ(tool.suspended, 1);
  EXPECT_EQ(tool.after, 1);
  EXPECT_EQ(tool.resumed, 1);

  // Inside an open guard the tool is neither asked nor resumed again.
  {
    ToolSuspendScope outer;
    ASSERT_TRUE(outer.suspend_for_change());
    EXPECT_EQ(tool.asked, 2);
    SetCurrentFloater(d.doc, nullptr);
    EXPECT_EQ(tool.asked, 2);
    EXPECT_EQ(tool.resumed, 1);
    EXPECT_TRUE(outer.suspend_for_change());  // asked already
    EXPECT_EQ(tool.asked, 2);
  }
  EXPECT_EQ(tool.resumed, 2);

  // A refusal changes nothing and resumes nothing.
  tool.allow = false;
  SetCurrentFloater(d.doc, a);
  EXPECT_EQ(d.doc->current_floater, nullptr);
  EXPECT_EQ(tool.resumed, 2);

  // A tool the change does not concern is neither suspended nor resumed.
  tool.concerned = false;
  SetCurrentFloater(d.doc, a);
  EXPECT_EQ(d.doc->current_floater, a);
  EXPECT_EQ(tool.suspended, 3);
  EXPECT_EQ(tool.resumed, 2);
}

TEST_F(CurrentFloaterTest, CloneSourceTurnsTracingPaperOffOnce) {
  Document d;
  static int toggles = 0;
  toggles = 0;
  set_tracing_paper_shown(true);
  tracing_paper_switched.connect([](bool) { ++toggles; });
  layer* clone = add_layer(d.doc, "clone");
  clone->flags |= kFloaterCloneSource;
  d.doc->flattened_copy_dirty = 0;
  SetCurrentFloater(d.doc, clone);
  EXPECT_FALSE(tracing_paper_shown());
  EXPECT_EQ(d.doc->flattened_copy_dirty, 1);
  SetCurrentFloater(d.doc, clone);
  EXPECT_EQ(toggles, 1);
  EXPECT_FALSE(tracing_paper_shown());
}

std::vector<std::string>* g_calls = nullptr;

void log_call(const std::string& s) {
  if (g_calls != nullptr) g_calls->push_back(s);
}

void install_refresh_log(std::vector<std::string>* calls) {
  g_calls = calls;
  // The layer controls' refresh reaches the auto-painting panel first and,
  // with the list, the brushes last.
  autopaint_availability_changed.connect([] { log_call("controls"); });
  layer_list_changed.connect([](bool) { log_call("list"); });
  command_states_changed.connect([] { log_call("menus"); });
}

TEST_F(CurrentFloaterTest, SelectionHelpers) {
  Document d;
  std::vector<std::string> calls;
  install_refresh_log(&calls);
  // The selection is read through the view over the picture.
  static EditArea view;
  view.document = d.doc;
  static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
  set_view_transform(&d.doc->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
  set_current_edit_area(&view);

  // Nothing selected, nothing current: nothing refreshed.
  deselect_all_floaters();
  EXPECT_TRUE(calls.empty());

  layer* a = add_layer(d.doc, "a");
  cruiser_group* open = add_group(d.doc, "open", true);
  layer* inner = add_layer(open, "inner", true);
  // The channel list follows the current layer: its layer mask is listed.
  inner->mask_entry = new LayerMask();
  // A list one row high scrolls to the new current layer's row.
  set_layer_list_height(layer_list_row_height());
  current_from_selection();
  EXPECT_EQ(d.doc->current_floater, inner);
  EXPECT_EQ(d.doc->first_list_row, 2);  // after a and its group
  EXPECT_EQ(calls, (std::vector<std::string>{"controls", "list", "menus"}));
  EXPECT_NE(entry_for_mask(d.doc, inner->mask_entry), nullptr);

  calls.clear();
  a->selected = 1;
  deselect_all_floaters();
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(inner->selected, 0);
  EXPECT_EQ(d.doc->current_floater, nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"controls", "list"}));
  EXPECT_EQ(entry_for_mask(d.doc, inner->mask_entry), nullptr);

  calls.clear();
  current_from_selection();
  EXPECT_EQ(d.doc->current_floater, nullptr);
  EXPECT_EQ(d.doc->selected, 1);

  // The top-most selected layer becomes current; a selected layer in a
  // closed group does not count.
  cruiser_group* closed = add_group(d.doc, "closed", false);
  layer* hidden = add_layer(closed, "hidden", true);
  current_from_selection();
  EXPECT_EQ(d.doc->current_floater, nullptr);
  a->selected = 1;
  inner->selected = 1;
  current_from_selection();
  EXPECT_EQ(d.doc->current_floater, inner);
  (void)hidden;
  set_current_edit_area(nullptr);
  g_calls = nullptr;
}

class TextEntry : public undo_stack_entry {
 public:
  void undo() override {}
  void redo() override {}
  void close() override {}
  void exchange() override { log_call("undo"); }
};

TEST_F(CurrentFloaterTest, EmptyTextLayerIsDropped) {
  Document d;
  std::vector<std::string> calls;
  install_refresh_log(&calls);
  static bool text_empty = true;
  struct Text : TextKind {
    bool is_empty(text_cruiser*) override { return text_empty; }
  };
  register_text_kind(std::make_unique<Text>());
  // The layer below the text layers is their neighbour.
  layer* below = add_layer(d.doc, "below");

  // Made earlier than the newest step: deleted with Clear, undoably.
  text_cruiser* earlier = add_text(d.doc, "earlier");
  d.doc->current_floater = earlier;
  drop_empty_text_layer(d.doc);
  EXPECT_EQ(find_layer_parent(d.doc, earlier), nullptr);
  EXPECT_EQ(d.doc->current_floater, nullptr);

  // Made by the newest step: undone, and the neighbour becomes current.
  text_cruiser* t = add_text(d.doc, "t");
  d.doc->current_floater = t;
  calls.clear();
  auto* entry = new TextEntry();
  entry->kind = 30;
  entry->command_id = 309;
  list_insert_after(d.doc->undo_head, &entry->link);
  EXPECT_EQ(GetCurrentUndoRecord(d.doc), entry);
  drop_empty_text_layer(d.doc);
  EXPECT_EQ(calls, (std::vector<std::string>{"undo", "menus"}));  // Undo refreshes the menus
  EXPECT_EQ(d.doc->current_floater, below);

  // A text layer with glyphs stays.
  calls.clear();
  text_empty = false;
  d.doc->current_floater = t;
  t->selected = 1;
  leave_current_floater(d.doc);
  EXPECT_EQ(calls, std::vector<std::string>{"controls"});
  EXPECT_EQ(t->selected, 0);
  g_calls = nullptr;

  Document empty;
  EXPECT_EQ(GetCurrentUndoRecord(empty.doc), nullptr);
}

// The context menu's click runs the layer adjuster's own click on the
// current layer; the frisket outlines go only for a press inside the
// selection.
TEST_F(CurrentFloaterTest, ContextMenuClick) {
  Document d;
  reset_frisket_display_for_tests();
  show_frisket_outlines(nullptr, true);
  LayerAdjusterClick click;
  click.view_point = {1, 1};
  EXPECT_FALSE(context_menu_floater_click(nullptr, click));
  EXPECT_TRUE(context_menu_floater_click(d.doc, click));
  EXPECT_TRUE(frisket_handles_shown());  // outside a selection the handles stay
  // A rectangle selection drawn into holds the point: the handles go.
  d.doc->selection_draw_mode = 2;
  d.doc->rect_selection = 1;
  d.doc->target_rect = QDRect{0, 0, 4, 4};
  EXPECT_TRUE(context_menu_floater_click(d.doc, click));
  EXPECT_FALSE(frisket_handles_shown());
  reset_frisket_display_for_tests();
}

}  // namespace
