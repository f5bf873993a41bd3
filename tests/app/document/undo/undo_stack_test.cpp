// Pushing entries, saving tiles, the Undo and Redo commands, marks, levels
// and the published states.
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "app/document/DocumentScriptCommands.h"
#include "app/document/document_wiring.h"
#include "app/document/layers/CommitCollapse.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/Frisket.h"
#include "app/document/undo_fixture.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"

using namespace bw::scriptcore;

using namespace undotest;

namespace {

std::vector<int16_t>& Recorded() {
  static std::vector<int16_t> r;
  return r;
}
void Record(int16_t type) {
  Recorded().push_back(type);
}

class UndoStackTest : public UndoTest, public ::testing::WithParamInterface<bool> {};

// Paint, Undo, Redo in copy mode and in deferred (exchanged positions) mode.
TEST_P(UndoStackTest, UndoThenRedoRestoresEveryPlane) {
  if (GetParam()) OpenScratchFile();
  install_seam_member(&DocumentScriptServices::record_simple_command, &Record);
  Recorded().clear();
  const uint32_t blank = ColourCrc();
  Paint({0, 0, 300, 300}, 0x00112233, 7);
  const uint32_t colour_before = ColourCrc(), depth_before = DepthCrc();

  ASSERT_TRUE(save_rect_for_undo(doc_, {100, 200, 400, 480}, 2));
  EXPECT_EQ(Top()->deferred != 0, GetParam());
  FillRect(doc_->colour_plane, {100, 200, 400, 480}, 0x00AABBCC);
  FillRect(doc_->depth_plane, {100, 200, 400, 480}, 99);
  const uint32_t colour_after = ColourCrc(), depth_after = DepthCrc();
  ASSERT_NE(colour_after, colour_before);

  undo_command(false);
  EXPECT_EQ(ColourCrc(), colour_before);
  EXPECT_EQ(DepthCrc(), depth_before);
  EXPECT_EQ(RedoCount(), 1);
  EXPECT_TRUE(undo_enabled_state());
  EXPECT_TRUE(redo_enabled_state());

  redo_command();
  EXPECT_EQ(ColourCrc(), colour_after);
  EXPECT_EQ(DepthCrc(), depth_after);
  EXPECT_EQ(RedoCount(), 0);
  EXPECT_FALSE(redo_enabled_state());

  // Both Undos restore the first paint too, then the blank canvas.
  undo_command(false);
  undo_command(false);
  EXPECT_EQ(ColourCrc(), blank);
  EXPECT_FALSE(undo_enabled_state());
  EXPECT_EQ(Recorded(), (std::vector<int16_t>{35, 154, 35, 35}));
}

INSTANTIATE_TEST_SUITE_P(CopyAndDeferred, UndoStackTest, ::testing::Bool());

TEST_F(UndoTest, LevelLimitDropsTheOldestAndPushAfterUndoEmptiesRedo) {
  for (int16_t i = 1; i <= 6; ++i) ASSERT_TRUE(push_undo_entry(doc_, kUndoPrepared, i, false));
  ASSERT_EQ(UndoCount(), 5);
  auto* oldest = static_cast<undo_stack_entry*>(
      static_cast<base_undo_stack_entry*>(queue_of(doc_->undo_list.previous)));
  EXPECT_EQ(oldest->command_id, 2);
  EXPECT_EQ(Top()->command_id, 6);

  undo_command(false);
  undo_command(false);
  EXPECT_EQ(RedoCount(), 2);
  ASSERT_TRUE(push_undo_entry(doc_, kUndoPrepared, 7, false));
  EXPECT_EQ(RedoCount(), 0);
  EXPECT_EQ(UndoCount(), 4);

  // A lower limit drops undo entries first, then redo entries.
  undo_command(false);
  set_undo_levels(2);
  EXPECT_EQ(UndoCount() + RedoCount(), 2);
  EXPECT_EQ(RedoCount(), 1);
  set_undo_levels(1);
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(RedoCount(), 1);
}

TEST_F(UndoTest, UndoWithAnEmptyListChangesNothing) {
  ASSERT_TRUE(push_undo_entry(doc_, kUndoPrepared, 1, false));
  undo_command(false);
  ASSERT_EQ(RedoCount(), 1);
  undo_command(false);
  EXPECT_EQ(RedoCount(), 1);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(UndoTest, DisabledCanvasPushesNothingAndSavesNothing) {
  doc_->undo_disabled = 1;
  EXPECT_FALSE(save_rect_for_undo(doc_, {0, 0, 10, 10}, 1));
  EXPECT_EQ(prepare_undo(1, doc_), nullptr);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(UndoTest, SavingTheSameTileTwiceKeepsTheFirstCopy) {
  FillRect(doc_->colour_plane, {0, 0, 240, 240}, 1);
  const uint32_t first = ColourCrc();
  ASSERT_TRUE(push_undo_entry_kind(doc_, false, 1, nullptr));
  TilePicture* plane = doc_->colour_plane.GetPicture();
  EXPECT_EQ(save_tile_for_undo(plane, 0, 0, true, nullptr), 0);
  FillRect(doc_->colour_plane, {0, 0, 240, 240}, 2);
  EXPECT_EQ(save_tile_for_undo(plane, 0, 0, true, nullptr), 0);
  FillRect(doc_->colour_plane, {0, 0, 240, 240}, 3);
  undo_command(false);
  EXPECT_EQ(ColourCrc(), first);
}

TEST_F(UndoTest, TilesThatCannotBeSavedAreCounted) {
  TilePicture* plane = doc_->colour_plane.GetPicture();
  EXPECT_EQ(save_tile_for_undo(plane, 0, 0, true, nullptr), 1);
  EXPECT_EQ(undo_failure_count(), 1);
  // With the save flag clear nothing is asked of undo.
  EXPECT_EQ(save_tile_for_undo(plane, 1, 0, false, nullptr), 0);
  ASSERT_TRUE(push_undo_entry(doc_, kUndoPrepared, 1, false));  // no saved colour plane
  EXPECT_EQ(undo_failure_count(), 0);                           // the push finished the last
  EXPECT_EQ(save_tile_for_undo(plane, 0, 0, true, nullptr), 1);
  EXPECT_EQ(save_wet_tile_for_undo(plane, 0, 0), 1);  // no saved wet plane either
  EXPECT_EQ(undo_failure_count(), 2);
  finish_undo_entry();
  EXPECT_EQ(undo_failure_count(), 0);
}

// A depth tile asked to be saved without a saved plane of its own does not
// land in the entry's colour copy (Undo would put depth into the colour).
TEST_F(UndoTest, ATileOfAnotherPlaneIsNotSavedAsColour) {
  Paint({0, 0, 240, 240}, 0x00112233, 7);
  const uint32_t colour = ColourCrc();
  ASSERT_TRUE(push_undo_entry_kind(doc_, false, 1, nullptr));
  EXPECT_EQ(save_tile_for_undo(doc_->depth_plane.GetPicture(), 0, 0, true, nullptr), 1);
  EXPECT_EQ(undo_failure_count(), 1);
  EXPECT_EQ(save_tile_for_undo(doc_->colour_plane.GetPicture(), 0, 0, true, nullptr), 0);
  FillRect(doc_->colour_plane, {0, 0, 240, 240}, 0x00445566);
  finish_undo_entry();
  undo_command(false);
  EXPECT_EQ(ColourCrc(), colour);
}

TEST_F(UndoTest, RectanglesAreClippedToThePicture) {
  ASSERT_TRUE(save_rect_for_undo(doc_, {-50, -50, 10, 10}, 1));
  EXPECT_EQ(GetSavedTileBounds(Top()->saved_planes[kSavedColour].GetPicture()),
            (TileRect{0, 0, 240, 240}));
  ASSERT_TRUE(save_rect_for_undo(doc_, {600, 600, 700, 700}, 1));  // wholly outside
  EXPECT_EQ(GetSavedTileBounds(Top()->saved_planes[kSavedColour].GetPicture()),
            (TileRect{32767, 32767, -32767, -32767}));
  EXPECT_EQ(UndoCount(), 2);
}

TEST_F(UndoTest, FloaterSavesOnlyForPixelLayers) {
  EXPECT_FALSE(save_floater_rect_for_undo(doc_, nullptr, 1));  // no current floater
  auto* s = new shape();
  append_child(doc_, s);
  doc_->current_floater = s;
  EXPECT_FALSE(save_floater_rect_for_undo(doc_, nullptr, 1));
  EXPECT_EQ(UndoCount(), 0);

  auto* l = new layer();
  append_child(doc_, l);
  l->height = 100;
  l->width = 300;
  l->saved_flag = 1;
  l->colour_plane.Create(l, 300, 100, 0, kPixelARGB, 0, 0, 0);
  doc_->current_floater = l;
  ASSERT_TRUE(save_floater_rect_for_undo(doc_, nullptr, 1));
  EXPECT_EQ(Top()->layer_entry, 1);
  EXPECT_EQ(Top()->target, l);
  EXPECT_EQ(l->saved_flag, 0);
  EXPECT_EQ(GetSavedTileBounds(Top()->saved_planes[kSavedColour].GetPicture()),
            (TileRect{0, 0, 240, 480}));
}

// Restore Frisket keeps the selection as it was before in its undo entry:
// the layer's frisket list, the plane rectangle, the draw mode and the
// marquee-shown flag; the layer's friskets stop being edited, are rendered
// into its mask and are marked changed.
TEST_F(UndoTest, RestoreFrisketKeepsTheSelectionStateInItsEntry) {
  auto* l = new layer();
  append_child(doc_, l);
  l->height = 100;
  l->width = 100;
  l->bounds = QDRect{0, 0, 100, 100};
  l->colour_plane.Create(l, 100, 100, int32_t(0xFF000000u), kPixelARGB, 0, 0, 0);
  // An active square over pixels 10 ... 20.
  frisket* f = frisket_init();
  for (LongPoint p : {LongPoint{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}})
    f->points.push_back(LongPoint{p.x << 16, p.y << 16});
  f->point_count = 4;
  f->flags = kFrisketActive;
  f->opacity = kFrisketFullOpacity;
  compute_frisket_bounds(f);
  append_frisket(&l->friskets, f);
  l->frisket_editing = 1;
  doc_->current_floater = l;
  doc_->plane_rect = QDRect{1, 2, 3, 4};
  doc_->selection_draw_mode = 2;
  doc_->marquee_shown = 1;

  ASSERT_TRUE(restore_layer_frisket(l));
  ASSERT_EQ(UndoCount(), 1);
  ASSERT_EQ(list_count(&Top()->friskets), 1);  // a copy of the layer's list
  EXPECT_NE(Top()->friskets.next, l->friskets.next);
  EXPECT_EQ(frisket_of(Top()->friskets.next)->points[2].x, 20 << 16);
  const QDRect kept = Top()->saved_plane_rect;
  EXPECT_EQ((std::array<int, 4>{kept.top, kept.left, kept.bottom, kept.right}),
            (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_EQ(Top()->saved_value_3, 2);
  EXPECT_EQ(Top()->saved_value_2, 1);
  EXPECT_EQ(l->frisket_editing, 0);
  EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 15, 15) >> 24, 0u);
  EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 50, 50) >> 24, 0xFFu);
  EXPECT_EQ(l->frisket_changed, 1);
}

TEST_F(UndoTest, RevertToMark) {
  EXPECT_FALSE(revert_to_undo_mark(nullptr));
  void* empty_mark = current_undo_mark();
  EXPECT_EQ(empty_mark, static_cast<void*>(doc_));
  EXPECT_FALSE(revert_to_undo_mark(empty_mark));  // nothing to revert

  const uint32_t blank = ColourCrc();
  Paint({0, 0, 100, 100}, 5, 0);
  const uint32_t painted = ColourCrc();
  void* mark = current_undo_mark();
  EXPECT_FALSE(revert_to_undo_mark(mark));  // the mark is on top
  Paint({50, 50, 300, 300}, 6, 0);
  Paint({200, 0, 400, 100}, 7, 0);
  EXPECT_TRUE(revert_to_undo_mark(mark));
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_EQ(ColourCrc(), painted);
  EXPECT_EQ(RedoCount(), 0);

  EXPECT_TRUE(revert_to_undo_mark(empty_mark));
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(ColourCrc(), blank);
  EXPECT_FALSE(revert_to_undo_mark(mark));  // no longer in the list
}

TEST_F(UndoTest, PurgeKeepsTheNewestUndoEntry) {
  EXPECT_FALSE(PurgeOldestUndoEntry());
  ASSERT_TRUE(push_undo_entry(doc_, kUndoPrepared, 1, false));
  ASSERT_TRUE(push_undo_entry(doc_, kUndoPrepared, 2, false));
  ASSERT_TRUE(push_undo_entry(doc_, kUndoPrepared, 3, false));
  undo_command(false);
  EXPECT_TRUE(PurgeOldestUndoEntry());  // entry 1
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_TRUE(PurgeOldestUndoEntry());  // then the redo entry, not the open top
  EXPECT_EQ(RedoCount(), 0);
  EXPECT_FALSE(PurgeOldestUndoEntry());
  EXPECT_EQ(Top()->command_id, 2);
}

TEST_F(UndoTest, UndoDiscardDeletesTheEntry) {
  ASSERT_TRUE(save_rect_for_undo(doc_, {0, 0, 50, 50}, 1));
  const uint32_t before = ColourCrc();
  FillRect(doc_->colour_plane, {0, 0, 50, 50}, 9);
  undo_command(true);
  EXPECT_EQ(ColourCrc(), before);
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(RedoCount(), 0);
}

TEST_F(UndoTest, SourceImageDoesNotPublish) {
  ASSERT_TRUE(push_undo_entry(doc_, kUndoPrepared, 1, false));
  EXPECT_TRUE(undo_enabled_state());
  reset_undo_state_for_tests();
  doc_->flags |= kFloaterCloneSource;
  ASSERT_TRUE(push_undo_entry(doc_, kUndoPrepared, 2, false));
  EXPECT_FALSE(undo_enabled_state());
}

TEST(UndoScriptCommands, LineMustEndAfterTheName) {
  reset_script_command_specs_for_tests();
  register_document_script_commands();
  const ScriptCommandDecl* undo = script_command_decl_of_type(kRecordTypeUndo);
  const ScriptCommandDecl* redo = script_command_decl_of_type(kRecordTypeRedo);
  ASSERT_NE(undo, nullptr);
  ASSERT_NE(redo, nullptr);
  // A word run on to the name is another command's.
  struct Case {
    const char* rest;
    ScriptTextError error;
  } cases[] = {{"", ScriptTextError::kNone},
               {"\r", ScriptTextError::kNone},
               {"\n", ScriptTextError::kNone},
               {" x", ScriptTextError::kTextLeft},
               {"x", ScriptTextError::kUnknownCommand},
               {" ", ScriptTextError::kTextLeft}};
  for (const Case& c : cases) {
    std::vector<uint8_t> record;
    const ScriptTextError e = parse_script_fields(*undo, std::string("undo") + c.rest, &record);
    EXPECT_EQ(e, c.error) << c.rest;
    if (c.error == ScriptTextError::kNone) {
      EXPECT_EQ(record, (std::vector<uint8_t>{0, 35, 0, 0, 0, 0, 0, 8})) << c.rest;
    }
  }
  // A header-only record prints as the name alone; a record with a payload
  // is none of theirs.
  for (const auto& [decl, type, name] :
       {std::tuple{undo, kRecordTypeUndo, "undo"}, std::tuple{redo, kRecordTypeRedo, "redo"}}) {
    std::vector<uint8_t> record = {0, uint8_t(type), 0, 0, 0, 0, 0, 8};
    std::string line;
    ASSERT_TRUE(print_script_fields(*decl, record.data(), record.size(), &line));
    EXPECT_EQ(line, name);
    record.insert(record.end(), {0, 1});
    record[7] = 10;
    EXPECT_FALSE(print_script_fields(*decl, record.data(), record.size(), &line));
  }
  reset_script_command_specs_for_tests();
}

TEST_F(UndoTest, PlayingRedoWithAnEmptyListDoesNothing) {
  EXPECT_EQ(play_redo_record(), 1);
  Paint({0, 0, 10, 10}, 3, 0);
  const uint32_t painted = ColourCrc();
  EXPECT_EQ(play_undo_record(), 1);
  EXPECT_NE(ColourCrc(), painted);
  EXPECT_EQ(play_redo_record(), 1);
  EXPECT_EQ(ColourCrc(), painted);
}

}  // namespace

namespace {

TEST_F(UndoTest, LayerCommandsReachTheUndoCode) {
  auto* l = new layer();
  append_child(doc_, l);
  l->layer_opacity = 0x4000;
  base_undo_stack_entry* e = push_undo_entry_for_layers(doc_, kUndoLayerOpacity, kRecordOpacity, 0);
  ASSERT_NE(e, nullptr);
  save_floater_values(e, l, 0x4000, 0);
  l->layer_opacity = 0x1000;
  undo_command(false);
  EXPECT_EQ(l->layer_opacity, 0x4000);
  EXPECT_EQ(saved_colour_plane(e), nullptr);  // no pixels in this kind

  doc_->undo_disabled = 1;
  EXPECT_EQ(push_undo_entry_for_layers(doc_, kUndoLayerOpacity, kRecordOpacity, 0), nullptr);
  EXPECT_EQ(prepare_undo(1, nullptr), nullptr);
}

}  // namespace
