// The exchange by operation kind, the change records and what entries own.
#include <memory>
#include <string>
#include <vector>

#include "app/document/model/FloaterKinds.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/undo_fixture.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "support/data_source_log.h"

using namespace bw::scriptcore;

using namespace undotest;

namespace {

int g_destroyed = 0;

class CountedLayer : public layer {
 public:
  ~CountedLayer() override { ++g_destroyed; }
};

CountedLayer* add_counted(cruiser_group* parent, const char* name) {
  auto* l = new CountedLayer();
  l->name = name;
  append_child(parent, l);
  return l;
}

std::string top_names(canvas* doc) {
  std::string s;
  for (ListLinks* l = doc->children.next; l != &doc->children; l = l->next) {
    if (!s.empty()) s += ",";
    s += floater_of(l)->name.ToStdString();
  }
  return s;
}

class UndoExchangeTest : public UndoTest {};

// Undo tells first that it starts, then that the open entry closes, and
// after the exchange that it is done; redo only the last.
TEST_F(UndoExchangeTest, UndoAndRedoAreAnnouncedAroundTheirExchange) {
  static std::vector<std::string> told;
  told.clear();
  undo_starting.connect([] { told.push_back("starting"); });
  undo_entry_closing.connect([] { told.push_back("closing"); });
  undo_or_redo_done.connect([] { told.push_back("done " + top_names(get_current_picture())); });
  CountedLayer* pasted = add_counted(doc_, "pasted");
  ASSERT_TRUE(push_undo_entry(doc_, kUndoFloaterAdded, kRecordPaste, false));
  Top()->floater_link = pasted;
  EXPECT_EQ(told, std::vector<std::string>{"closing"});  // the entry before it
  told.clear();
  undo_command(false);
  EXPECT_EQ(told, (std::vector<std::string>{"starting", "closing", "done "}));
  told.clear();
  redo_command();
  EXPECT_EQ(told, (std::vector<std::string>{"done pasted"}));
}

TEST_F(UndoExchangeTest, FloaterAddedFlipsToRemovedAndBack) {
  add_counted(doc_, "a");
  CountedLayer* pasted = add_counted(doc_, "pasted");
  add_counted(doc_, "c");
  // A paste leaves its layer current and selected; the exchanges leave the
  // single selected floater current.
  doc_->current_floater = pasted;
  pasted->selected = 1;
  doc_->current_layer_options[0] = 1;
  ASSERT_TRUE(push_undo_entry(doc_, kUndoFloaterAdded, kRecordPaste, false));
  undo_stack_entry* e = Top();
  e->floater_link = pasted;

  undo_command(false);
  EXPECT_EQ(e->kind, kUndoFloaterRemoved);
  EXPECT_EQ(e->held_floater, pasted);
  EXPECT_EQ(top_names(doc_), "a,c");
  EXPECT_EQ(doc_->current_floater, nullptr);
  EXPECT_EQ(e->option_a, 1);
  doc_->current_layer_options[0] = 0;

  redo_command();
  EXPECT_EQ(e->kind, kUndoFloaterAdded);
  EXPECT_EQ(top_names(doc_), "a,pasted,c");
  EXPECT_EQ(doc_->current_floater, pasted);
  EXPECT_EQ(doc_->current_layer_options[0], 1);
  EXPECT_EQ(e->held_floater, nullptr);
}

TEST_F(UndoExchangeTest, FirstFloaterOfAGroupReturnsToTheFront) {
  cruiser_group* g = new cruiser_group();
  g->kind = kFloaterGroup;
  g->name = "g";
  append_child(doc_, g);
  g->selected = 1;
  CountedLayer* first = add_counted(g, "first");
  add_counted(g, "second");
  ASSERT_TRUE(push_undo_entry(doc_, kUndoFloaterAdded, kRecordPaste, false));
  Top()->floater_link = first;
  undo_command(false);
  EXPECT_EQ(doc_->current_floater, g);  // the enclosing group, selected
  EXPECT_EQ(first_child(g)->name.ToStdString(), "second");
  redo_command();
  EXPECT_EQ(first_child(g), first);
}

TEST_F(UndoExchangeTest, OwnershipOfHeldFloaters) {
  CountedLayer* kept = add_counted(doc_, "kept");
  ASSERT_TRUE(push_undo_entry(doc_, kUndoFloaterAdded, kRecordPaste, false));
  Top()->floater_link = kept;
  g_destroyed = 0;
  // A kind-3 entry dropped from the list leaves the floater in the document.
  ASSERT_TRUE(push_undo_entry(doc_, kUndoPrepared, 1, false));
  set_undo_levels(1);
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(top_names(doc_), "kept");

  // A kind-4 redo entry (the floater taken out) releases it when dropped.
  set_undo_levels(5);
  CountedLayer* gone = add_counted(doc_, "gone");
  ASSERT_TRUE(push_undo_entry(doc_, kUndoFloaterAdded, kRecordPaste, false));
  Top()->floater_link = gone;
  undo_command(false);
  ASSERT_EQ(TopRedo()->kind, kUndoFloaterRemoved);
  ASSERT_TRUE(push_undo_entry(doc_, kUndoPrepared, 2, false));  // empties the redo list
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(top_names(doc_), "kept");
}

std::vector<std::string>& Moves() {
  static std::vector<std::string> m;
  return m;
}

// A shape kind that tells which shape's path moves by how much.
struct MovedShapes : ShapeKind {
  bool translate_outline(shape* s, int32_t dx, int32_t dy) override {
    Moves().push_back(s->name.ToStdString() + ":" + std::to_string(dx) + "," + std::to_string(dy));
    return true;
  }
};

TEST_F(UndoExchangeTest, PreparedEntryReplaysNewestFirstThenOldestFirst) {
  register_shape_kind(std::make_unique<MovedShapes>());
  Moves().clear();
  shape* x = doctest::add_shape(doc_, "x");
  shape* y = doctest::add_shape(doc_, "y");
  doc_->current_floater = x;
  undo_stack_entry* e = prepare_undo(60, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->floater_link, x);
  new_undo_move_record(x, 1, 2);
  new_undo_move_record(y, 3, 4);
  doc_->current_floater = y;

  undo_command(false);
  EXPECT_EQ(e->kind, kUndoPreparedRedone);
  EXPECT_EQ(Moves(), (std::vector<std::string>{"y:-3,-4", "x:-1,-2"}));
  EXPECT_EQ(doc_->current_floater, x);
  Moves().clear();
  redo_command();
  EXPECT_EQ(e->kind, kUndoPrepared);
  EXPECT_EQ(Moves(), (std::vector<std::string>{"x:1,2", "y:3,4"}));
  EXPECT_EQ(doc_->current_floater, y);
  reset_floater_kinds_for_tests();
}

TEST_F(UndoExchangeTest, ListRecordsRemoveInsertAndMoveBack) {
  CountedLayer* a = add_counted(doc_, "a");
  CountedLayer* b = add_counted(doc_, "b");
  ASSERT_NE(prepare_undo(1, doc_), nullptr);
  // A new floater, a removed one and one moved to the top.
  CountedLayer* n = add_counted(doc_, "n");
  new_undo_change_record(n, nullptr, doc_);
  new_undo_queue_record(a, nullptr);
  new_undo_insert_record(b);
  unlink_floater(b);
  append_child(doc_, b);
  EXPECT_EQ(top_names(doc_), "n,b");

  undo_command(false);
  EXPECT_EQ(top_names(doc_), "a,b");
  redo_command();
  EXPECT_EQ(top_names(doc_), "n,b");
  g_destroyed = 0;
  undo_command(false);  // n is out of the document, held by its record
  ASSERT_TRUE(push_undo_entry(doc_, kUndoPrepared, 2, false));
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(top_names(doc_), "a,b");
}

TEST_F(UndoExchangeTest, KindsWithoutAnExchangeChangeNothing) {
  for (int16_t kind : {int16_t{29}, int16_t{0}, int16_t{43}, int16_t{-1}}) {
    Paint({0, 0, 10, 10}, 1, 0);
    ASSERT_TRUE(save_rect_for_undo(doc_, {0, 0, 240, 240}, 1));
    FillRect(doc_->colour_plane, {0, 0, 240, 240}, 77);
    const uint32_t crc = ColourCrc();
    Top()->kind = kind;
    undo_command(false);
    EXPECT_EQ(ColourCrc(), crc) << kind;
    EXPECT_EQ(TopRedo()->kind, kind);
  }
}

TEST_F(UndoExchangeTest, ResizedLayerSwapsWholePlanes) {
  auto* l = new layer();
  append_child(doc_, l);
  l->height = 100;
  l->width = 100;
  l->origin_h = 10;
  l->colour_plane.Create(l, 100, 100, 0x11, kPixelARGB, 0, 0, 0);
  doc_->current_floater = l;
  ASSERT_TRUE(save_floater_rect_for_undo(doc_, nullptr, 1));
  TilePicture* before = l->colour_plane.GetPicture();
  // The operation grows the layer into a new plane.
  TilePictureRef grown;
  grown.Create(l, 300, 200, 0x22, kPixelARGB, 0, 0, 0);
  l->colour_plane = grown;
  grown.Release();
  l->height = 200;
  l->width = 300;
  l->origin_h = 20;

  undo_command(false);
  EXPECT_EQ(l->height, 100);
  EXPECT_EQ(l->width, 100);
  EXPECT_EQ(l->origin_h, 10);
  EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 5, 5), 0x11u);
  EXPECT_NE(l->colour_plane.GetPicture(), before);  // the saved copy, tiles empty elsewhere
  redo_command();
  EXPECT_EQ(l->height, 200);
  EXPECT_EQ(l->width, 300);
  EXPECT_EQ(l->origin_h, 20);
  EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 150, 250), 0x22u);
}

TEST_F(UndoExchangeTest, SelectionEntryWithoutFrisketsClearsTheDrawMode) {
  // The draw mode applied is published as the mask mode (data source 223).
  std::vector<int16_t> modes;
  bwtest::DataSourceLog sources;
  sources.on_call = [&](const bwtest::DataSourceLog::Call& c) {
    if (c.kind == 'v' && c.id == 223) modes.push_back(int16_t(c.value));
  };
  ASSERT_TRUE(save_selection_for_undo(doc_, 5));
  EXPECT_EQ(Top()->kind, kUndoSelection);
  doc_->selection_draw_mode = 2;
  doc_->marquee_shown = 1;
  undo_command(false);
  EXPECT_EQ(doc_->selection_draw_mode, 0);
  EXPECT_EQ(doc_->marquee_shown, 0);
  EXPECT_TRUE(list_is_empty(&doc_->friskets));
  EXPECT_EQ(modes, (std::vector<int16_t>{0}));
}

TEST_F(UndoExchangeTest, AttributeKindsSwapBothWays) {
  auto* l = new layer();
  append_child(doc_, l);
  l->layer_opacity = 0x8000;
  l->composite_method = 3;
  l->depth_method = 1;
  ASSERT_TRUE(push_undo_entry(doc_, kUndoLayerOpacity, kRecordOpacity, false));
  Top()->floater_link = l;
  Top()->saved_value_1 = static_cast<int16_t>(0xFFFF);
  undo_command(false);
  EXPECT_EQ(l->layer_opacity, 0xFFFF);
  redo_command();
  EXPECT_EQ(l->layer_opacity, 0x8000);

  ASSERT_TRUE(push_undo_entry(doc_, kUndoCompositeMethod, 2, false));
  Top()->floater_link = l;
  Top()->saved_value_1 = 0;
  Top()->saved_value_2 = 0;
  undo_command(false);
  EXPECT_EQ(l->composite_method, 0);
  EXPECT_EQ(l->depth_method, 0);
  redo_command();
  EXPECT_EQ(l->composite_method, 3);
  EXPECT_EQ(l->depth_method, 1);

  doc_->resolution = 300;
  ASSERT_TRUE(push_undo_entry(doc_, kUndoResolution, 79, false));
  Top()->saved_resolution = 72;
  undo_command(false);
  EXPECT_EQ(doc_->resolution, 72);
  redo_command();
  EXPECT_EQ(doc_->resolution, 300);
}

// Redo of a mask-from-transparency entry runs the operation again inside
// the exchange: the entry being redone stays, and the layer gets its mask
// back.
TEST_F(UndoExchangeTest, RedoingMaskFromTransparencyKeepsTheEntry) {
  auto* l = new layer();
  l->bounds = QDRect{0, 0, 10, 10};
  l->width = l->height = 10;
  ASSERT_TRUE(l->colour_plane.Create(l, 10, 10, 0x40112233, kPixelARGB, 0, 0, 0));
  append_child(doc_, l);
  set_undo_levels(1);
  ASSERT_TRUE(push_undo_entry(doc_, kUndoTransparencyFromMask, 332, false));
  undo_stack_entry* e = Top();
  e->held_floater = l;
  undo_command(false);
  ASSERT_EQ(TopRedo(), e);
  EXPECT_EQ(e->kind, kUndoMaskFromTransparency);

  redo_command();
  EXPECT_NE(l->mask_entry, nullptr);
  ASSERT_EQ(UndoCount(), 1);
  EXPECT_EQ(Top(), e);
  EXPECT_EQ(e->kind, kUndoTransparencyFromMask);
  EXPECT_EQ(doc_->undo_disabled, 0);
}

TEST_F(UndoExchangeTest, GroupEntryUndoesItsMembersAsOne) {
  Paint({0, 0, 10, 10}, 1, 0);
  const uint32_t before = ColourCrc();
  auto* group = new group_undo_stack_entry();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(save_rect_for_undo(doc_, {0, 0, 240, 240}, 1));
    FillRect(doc_->colour_plane, {0, 0, 240, 240}, 10u + uint32_t(i));
    finish_undo_entry();
    ListLinks* l = doc_->undo_list.next;
    list_remove(l);
    list_insert_after(&group->members, l);
  }
  list_insert_after(&doc_->undo_list, &group->link);
  const uint32_t after = ColourCrc();
  static std::vector<int16_t> recorded;
  recorded.clear();
  install_seam_member(&DocumentScriptServices::record_simple_command,
                      [](int16_t type) { recorded.push_back(type); });
  undo_command(false);
  EXPECT_EQ(ColourCrc(), before);
  EXPECT_EQ(RedoCount(), 1);
  redo_command();
  EXPECT_EQ(ColourCrc(), after);
  // One script step each way, not one per member.
  EXPECT_EQ(recorded, (std::vector<int16_t>{kRecordTypeUndo, kRecordTypeRedo}));
}

}  // namespace

namespace {

uint32_t g_tool_state[2] = {0, 0};

std::vector<int> sides(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

TEST_F(UndoExchangeTest, PixelEntriesTradeToolStateOnlyForTheCanvas) {
  install_seam_member(&DocumentToolServices::get_tool_state, [](uint32_t out[2]) {
    out[0] = g_tool_state[0];
    out[1] = g_tool_state[1];
  });
  install_seam_member(&DocumentToolServices::set_tool_state, [](const uint32_t s[2]) {
    g_tool_state[0] = s[0];
    g_tool_state[1] = s[1];
  });
  static QDRect invalidated{0, 0, 0, 0};
  picture_rect_invalidated.connect([](canvas*, const QDRect& r) { invalidated = r; });

  g_tool_state[0] = 1;
  ASSERT_TRUE(save_rect_for_undo(doc_, {0, 250, 10, 260}, 1));
  g_tool_state[0] = 2;
  undo_command(false);
  EXPECT_EQ(g_tool_state[0], 1u);
  EXPECT_EQ(sides(invalidated), (std::vector<int>{0, 240, 240, 480}));  // the exchanged tile
  redo_command();
  EXPECT_EQ(g_tool_state[0], 2u);

  // A layer entry leaves the tools alone; its rectangle is in canvas pixels.
  auto* l = new layer();
  append_child(doc_, l);
  l->height = 100;
  l->width = 100;
  l->origin_h = 30;
  l->origin_v = 40;
  l->colour_plane.Create(l, 100, 100, 0, kPixelARGB, 0, 0, 0);
  doc_->current_floater = l;
  ASSERT_TRUE(save_floater_rect_for_undo(doc_, nullptr, 1));
  FillRect(l->colour_plane, {0, 0, 100, 100}, 5);
  g_tool_state[0] = 3;
  undo_command(false);
  EXPECT_EQ(g_tool_state[0], 3u);
  EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 50, 50), 0u);
  EXPECT_EQ(sides(TopRedo()->update_rect), (std::vector<int>{40, 30, 280, 270}));
}

}  // namespace
