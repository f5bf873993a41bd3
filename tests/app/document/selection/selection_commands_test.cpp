// The Select menu's commands and their script records: Invert, Select None
// with Reselect, the rectangle selection's record forms, and the
// rectangle and oval drags.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/document/layers/LayerScripts.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/render/MarqueeAnts.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionScriptCommands.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/selectionops/PathAdjusterTracking.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/selection/RectSelection.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "rip/PicDB.h"
#include "support/described_fields.h"
#include "support/recorded_field_bytes.h"

using namespace bw::scriptcore;

namespace selection_commands_test {

std::vector<uint8_t>& recorded() {
  static std::vector<uint8_t> bytes;
  return bytes;
}
std::vector<int16_t>& labels() {
  static std::vector<int16_t> l;
  return l;
}

// The record types in the recorded bytes, header by header.
std::vector<int> recorded_types() {
  std::vector<int> types;
  const std::vector<uint8_t>& b = recorded();
  for (size_t at = 0; at + 8 <= b.size();) {
    types.push_back(int16_t(bw::platform::LoadBE16(&b[at])));
    const uint32_t length = bw::platform::LoadBE32(&b[at + 4]);
    if (length < 8) break;
    at += length;
  }
  return types;
}

// A 64 x 48 document at 100 %, its view current, recording captured.
class SelectionCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_marquee_outline_for_tests();
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    set_current_edit_area(&view);
    bw::platform::SetMouseCoalescingEnabled(false);
    recorded().clear();
    labels().clear();
    install_seam_member(&DocumentScriptServices::write_script_field,
                        [](const void* data, int32_t size, int16_t kind) {
                          bwtest::AppendRecordedFieldBytes(&recorded(), data, size, kind);
                        });
    bwtest::capture_described_fields(
        [](const ScriptFieldDescription& f) { labels().push_back(f.label); });
    register_selection_script_commands();
  }
  void TearDown() override {
    while (bw::platform::TakePendingMouseEvent(bw::platform::kMouseUp) ||
           bw::platform::TakePendingMouseEvent(bw::platform::kMouseDragged)) {
    }
    bw::platform::SetMouseCoalescingEnabled(true);
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_selection_commands_for_tests();
    reset_document_seams_for_tests();
    reset_marquee_outline_for_tests();
  }
  uint32_t mask_at(int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x)) >> 24;
  }
  std::vector<uint32_t> all_pixels() {
    std::vector<uint32_t> px;
    for (int y = 0; y < c->height; ++y)
      for (int x = 0; x < c->width; ++x)
        px.push_back(GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x)));
    return px;
  }
  // A selected square of the mask at (20, 10), 10 pixels wide, with a
  // frisket over it, and one grey pixel's colour to show colour bytes stay.
  void select_square() {
    for (int y = 10; y < 20; ++y)
      for (int x = 20; x < 30; ++x) {
        const uint32_t pixel = 0x00123456;
        ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &pixel));
      }
    c->marquee_rect = QDRect{10, 20, 20, 30};
    c->selection_active = 1;
    c->selection_draw_mode = 2;
    c->has_marquee = 1;
    append_frisket(&c->friskets, seltest::square(20, 10, 10, kFrisketSelected));
  }
  std::vector<uint8_t> parse(const std::string& text, int16_t variant, bool* ok) {
    const std::string name = text.substr(0, text.find(' '));
    const ScriptCommandDecl* decl = script_command_decl_named(name);
    EXPECT_NE(decl, nullptr) << name;
    std::vector<uint8_t> out;
    if (decl == nullptr) return out;
    ScriptLineContext line;
    line.line = text + "\r";
    line.cursor = name.size();
    *ok = decl->entries.parse(&line, variant, &out);
    return out;
  }
  bool drag(LongPoint from, std::vector<std::pair<LongPoint, uint32_t>> path, int16_t style,
            bool oval = false, uint32_t press_modifiers = 0) {
    for (const auto& [p, mods] : path) post(bw::platform::kMouseDragged, p, mods);
    post(bw::platform::kMouseUp, path.empty() ? from : path.back().first, 0);
    AdjusterPress press;
    press.view_point = from;
    press.global_point = {from.x + 100, from.y + 200};
    press.modifiers = press_modifiers;
    const bool changed = oval ? track_oval_selection(c, &view, press, style)
                              : track_rect_selection(c, &view, press, style);
    EXPECT_TRUE(bw::platform::TakePendingMouseEvent(bw::platform::kMouseUp).has_value());
    return changed;
  }
  static void post(uint32_t kind, LongPoint at, uint32_t mods) {
    bw::platform::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = at.x + 100;
    e.v = at.y + 200;
    e.modifiers = mods;
    bw::platform::PostPointerEvent(e);
  }
  std::array<int16_t, 4> target() const {
    return {c->target_rect.top, c->target_rect.left, c->target_rect.bottom, c->target_rect.right};
  }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(SelectionCommandsTest, RecordLinesParseToTheirStoredForms) {
  bool ok = false;
  const std::vector<uint8_t> rect =
      parse("rectangle_selection top 10 left 20 bottom 30 right 40", 0, &ok);
  ASSERT_TRUE(ok);
  const std::vector<uint8_t> want = {0x00, 0x19, 0, 0,    0, 0,    0, 0x14, 0, 0x0A,
                                     0,    0x14, 0, 0x1E, 0, 0x28, 0, 1,    0, 0};
  EXPECT_EQ(rect, want) << "antialias 1 comes before style 0";
  const std::vector<uint8_t> styled =
      parse("rectangle_selection top 10 left 20 bottom 30 right 40 style 2 antialias 0", 0, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(styled[17], 0);
  EXPECT_EQ(styled[19], 2);
  const std::vector<uint8_t> held =
      parse("rectangle_selection top -40000 left 20 bottom 30 right 40 style 9", 0, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(int16_t(bw::platform::LoadBE16(&held[8])), -32767);
  EXPECT_EQ(held[19], 2);

  for (const char* bad :
       {"rectangle_selection top 10 left 20 bottom 30 right 40 7",
        "rectangle_selection top 10 left 20 bottom 30",
        "rectangle_selection top 10 right 20 bottom 30 left 40", "show_marquee 1"}) {
    parse(bad, 0, &ok);
    EXPECT_FALSE(ok) << bad;
  }

  struct Pair {
    const char* name;
    int16_t variant;
    int16_t type;
    uint16_t flags;
  };
  for (const Pair& p :
       {Pair{"sel_none", 1, kRecordDeselect, 1}, Pair{"deselect", 0, kRecordDeselect, 0},
        Pair{"hide_marquee", 1, kRecordShowMarquee, 1},
        Pair{"show_marquee", 0, kRecordShowMarquee, 0}}) {
    const std::vector<uint8_t> r = parse(p.name, p.variant, &ok);
    ASSERT_TRUE(ok) << p.name;
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(int16_t(bw::platform::LoadBE16(&r[0])), p.type) << p.name;
    EXPECT_EQ(bw::platform::LoadBE16(&r[2]), p.flags) << p.name;
  }
}

TEST_F(SelectionCommandsTest, OlderRectangleRecordsPrintDescribeAndPlayWithDefaults) {
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordRectangleSelection);
  ASSERT_NE(decl, nullptr);
  const uint8_t full[20] = {0, 25, 0, 0, 0, 0, 0, 20, 0, 10, 0, 20, 0, 30, 0, 40, 0, 0, 0, 1};
  uint8_t older[18] = {0, 25, 0, 0, 0, 0, 0, 18, 0, 10, 0, 20, 0, 30, 0, 40, 0, 1};
  uint8_t oldest[16] = {0, 25, 0, 0, 0, 0, 0, 16, 0, 10, 0, 20, 0, 30, 0, 40};
  struct Case {
    const uint8_t* bytes;
    size_t size;
    const char* line;
    std::vector<int16_t> labels;
  };
  const Case cases[] = {
      {full,
       20,
       "rectangle_selection top 10 left 20 bottom 30 right 40 style 1 antialias 0",
       {82, 83, 84, 85, 409, 430}},
      {older,
       18,
       "rectangle_selection top 10 left 20 bottom 30 right 40 style 1",
       {82, 83, 84, 85, 430}},
      {oldest, 16, "rectangle_selection top 10 left 20 bottom 30 right 40", {82, 83, 84, 85}},
  };
  for (const Case& k : cases) {
    std::vector<std::string> lines;
    ASSERT_TRUE(decl->entries.print(k.bytes, k.size, &lines));
    EXPECT_EQ(lines, std::vector<std::string>{k.line});
    labels().clear();
    ASSERT_TRUE(decl->entries.describe(k.bytes, k.size, 0));
    EXPECT_EQ(labels(), k.labels) << k.size;
  }
  // A 16-byte record plays replacing, anti-aliased.
  ASSERT_TRUE(decl->entries.play(oldest, 16, ScriptPlayback{}));
  EXPECT_EQ(c->rect_selection, 1);
  EXPECT_EQ(target(), (std::array<int16_t, 4>{10, 20, 30, 40}));
  EXPECT_EQ(mask_at(25, 15), 0u);
  EXPECT_EQ(mask_at(45, 15), 255u);
  ASSERT_GE(recorded().size(), 20u);
  EXPECT_EQ(recorded_types(), std::vector<int>{kRecordRectangleSelection});
  EXPECT_EQ(recorded()[17], 1) << "the preference's anti-aliasing is recorded";
  // The record's anti-aliasing becomes the preference, and is recorded.
  EXPECT_TRUE(selection_antialias_enabled());
  recorded().clear();
  ASSERT_TRUE(decl->entries.play(full, 20, ScriptPlayback{}));
  EXPECT_FALSE(selection_antialias_enabled());
  EXPECT_EQ(recorded()[17], 0);
  EXPECT_EQ(recorded()[19], 1);
  EXPECT_EQ(c->rect_selection, 0) << "style 1 adds";
  get_selection_antialias_source().SetValue(true);
  // Without an edit area the record fails.
  set_current_edit_area(nullptr);
  EXPECT_FALSE(decl->entries.play(full, 20, ScriptPlayback{}));
}

// The floating selection's records name their fields in the script editor;
// a float_move is told apart by its length, and a short record describes
// nothing.
TEST_F(SelectionCommandsTest, FloatingSelectionRecordsDescribeTheirFields) {
  const uint8_t float_record[18] = {0, 31, 0, 0, 0, 0, 0, 18, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4};
  const uint8_t drop[10] = {0, 34, 0, 0, 0, 0, 0, 10, 0, 1};
  const uint8_t delta[12] = {0, 32, 0, 1, 0, 0, 0, 12, 0, 5, 0, 6};
  const uint8_t rect[16] = {0, 32, 0, 0, 0, 0, 0, 16, 0, 1, 0, 2, 0, 3, 0, 4};
  struct Case {
    const uint8_t* bytes;
    size_t size;
    std::vector<int16_t> labels;
  };
  const Case cases[] = {
      {float_record, 18, {298, 299, 82, 83, 84, 85}},
      {drop, 10, {300}},
      {delta, 12, {301, 302}},
      {rect, 16, {82, 83, 84, 85}},
  };
  for (const Case& k : cases) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(k.bytes[1]));
    ASSERT_NE(decl, nullptr);
    ASSERT_NE(decl->entries.describe, nullptr) << decl->name;
    labels().clear();
    ASSERT_TRUE(decl->entries.describe(k.bytes, k.size, 0)) << decl->name;
    EXPECT_EQ(labels(), k.labels) << decl->name;
    labels().clear();
    EXPECT_FALSE(decl->entries.describe(k.bytes, k.size - 2, 0)) << decl->name;
    EXPECT_TRUE(labels().empty()) << decl->name;
  }
}

TEST_F(SelectionCommandsTest, InvertTwiceGivesBackEveryMaskByteAndEndsTheRectangleForm) {
  ASSERT_TRUE(make_rect_selection(c, QDRect{5, 6, 20, 30}, 0, false));
  ASSERT_EQ(c->rect_selection, 1);
  const std::vector<uint32_t> before = all_pixels();
  recorded().clear();
  invert_selection_mask(true);
  EXPECT_EQ(c->rect_selection, 0);
  EXPECT_EQ(mask_at(10, 10), 255u);
  EXPECT_EQ(mask_at(40, 30), 0u);
  EXPECT_EQ(current_undo_entry(c)->command_id, kRecordInvertSelection);
  EXPECT_EQ(recorded_types(), std::vector<int>{kRecordInvertSelection});
  undo_command(false);
  EXPECT_EQ(all_pixels(), before) << "undone";
  invert_selection_mask(true);
  invert_selection_mask(true);
  EXPECT_EQ(all_pixels(), before);
}

TEST_F(SelectionCommandsTest, SelectNoneThenReselectGivesTheSelectionBack) {
  select_square();
  c->marquee_drawn = 0;
  const std::vector<uint32_t> before = all_pixels();
  select_none(c);
  EXPECT_EQ(c->selection_active, 0);
  EXPECT_EQ(mask_at(25, 15), 255u);
  EXPECT_TRUE(qd_rect_empty(c->marquee_rect));
  EXPECT_TRUE(list_is_empty(&c->friskets));
  EXPECT_TRUE(reselect_available(c));

  reselect_selection(c);
  EXPECT_EQ(all_pixels(), before);
  EXPECT_EQ((std::array<int16_t, 4>{c->marquee_rect.top, c->marquee_rect.left,
                                    c->marquee_rect.bottom, c->marquee_rect.right}),
            (std::array<int16_t, 4>{10, 20, 20, 30}));
  EXPECT_EQ(c->has_marquee, 1);
  EXPECT_EQ(c->marquee_drawn, 0);
  EXPECT_EQ(c->rect_selection, 0);
  EXPECT_EQ(c->selection_active, 1);
  ASSERT_FALSE(list_is_empty(&c->friskets));
  EXPECT_EQ(frisket_of(c->friskets.next)->points[1].x, 30 * seltest::kPx);
  EXPECT_EQ(recorded_types(), (std::vector<int>{kRecordRemoveSelection, kRecordReselect}));
  // The copy stays: Reselect repeats after another Select None.
  select_none(c);
  reselect_selection(c);
  EXPECT_EQ(all_pixels(), before);
}

TEST_F(SelectionCommandsTest, UnderpaintingsQuietRestoreRecordsNothingAndKeepsTheLimit) {
  select_square();
  const std::vector<uint32_t> before = all_pixels();
  select_none(c);
  recorded().clear();
  restore_saved_selection_quietly(c);
  EXPECT_EQ(all_pixels(), before);
  EXPECT_TRUE(recorded().empty());
  EXPECT_EQ(c->selection_draw_mode, 0) << "the drawing limit it found";
}

TEST_F(SelectionCommandsTest, TransformSelectionTracesTheMaskIntoOneFrisketAndSwitchesTool) {
  static int16_t chosen = 0;
  chosen = 0;
  install_seam_member(&DocumentToolServices::choose_tool, [](int16_t tool) { chosen = tool; });
  select_square();
  start_selection_transform(&view);
  EXPECT_EQ(chosen, 0) << "friskets already hold the selection";
  EXPECT_TRUE(recorded().empty());

  clear_document_shapes(c);
  start_selection_transform(&view);
  EXPECT_EQ(chosen, 10);
  ASSERT_FALSE(list_is_empty(&c->friskets));
  const frisket* traced = frisket_of(c->friskets.next);
  EXPECT_EQ(traced->flags & (kFrisketActive | kFrisketSelected), kFrisketActive | kFrisketSelected);
  EXPECT_EQ(traced->opacity, kFrisketFullOpacity);
  EXPECT_EQ(mask_at(25, 15), 0u);
  EXPECT_EQ(mask_at(35, 15), 255u);
  EXPECT_EQ(recorded_types(), std::vector<int>{kRecordTransformSelection});
  EXPECT_EQ(current_undo_entry(c)->command_id, kRecordTransformSelection);
}

TEST_F(SelectionCommandsTest, ReselectWithNothingSavedAndNoMarqueeDoesNothing) {
  reselect_selection(c);
  select_none(c);
  EXPECT_TRUE(recorded().empty());
  EXPECT_EQ(c->selection_active, 0);
  EXPECT_FALSE(reselect_available(c));
}

TEST_F(SelectionCommandsTest, TheMarqueeCommandRecordsWhetherItHides) {
  set_marquee_visibility_recorded(&view, true);
  set_marquee_visibility_recorded(&view, false);
  ASSERT_EQ(recorded().size(), 16u);
  EXPECT_EQ(recorded()[3], 0);
  EXPECT_EQ(recorded()[11], 1);
  EXPECT_EQ(c->marquee_shown, 0);
}

TEST_F(SelectionCommandsTest, AClickOnASelectionDeselectsItUndoablyAndOnNoneDoesNothing) {
  EXPECT_FALSE(drag({10, 10}, {}, 0));
  EXPECT_TRUE(recorded().empty());
  select_square();
  EXPECT_TRUE(drag({10, 10}, {{{12, 11}, 0}}, 0)) << "within 4 screen pixels is a click";
  EXPECT_FALSE(has_active_selection(c, nullptr));
  EXPECT_EQ(current_undo_entry(c)->command_id, kUndoDeselectClick);
}

TEST_F(SelectionCommandsTest, ARectangleDragReplacesAddsOrSubtracts) {
  ASSERT_TRUE(drag({10, 10}, {{{20, 15}, 0}, {{30, 25}, 0}}, 0));
  EXPECT_EQ(c->rect_selection, 1);
  EXPECT_EQ(target(), (std::array<int16_t, 4>{10, 10, 26, 31}));
  EXPECT_EQ(mask_at(15, 15), 0u);
  EXPECT_EQ(current_undo_entry(c)->command_id, kRecordRectangleSelection);
  undo_command(false);
  EXPECT_EQ(mask_at(15, 15), 255u) << "undone";
  redo_command();
  EXPECT_EQ(mask_at(15, 15), 0u);

  ASSERT_TRUE(drag({40, 30}, {{{50, 40}, 0}}, 1));
  EXPECT_EQ(c->rect_selection, 0);
  EXPECT_EQ(mask_at(45, 35), 0u);
  EXPECT_EQ(mask_at(15, 15), 0u);
  ASSERT_TRUE(drag({12, 12}, {{{20, 20}, 0}}, 2));
  EXPECT_EQ(c->rect_selection, 0);
  EXPECT_EQ(mask_at(15, 15), 255u);
  EXPECT_EQ(mask_at(25, 24), 0u);
}

TEST_F(SelectionCommandsTest, CuttingASelectionTheMaskAloneHoldsKeepsTheRest) {
  ASSERT_TRUE(make_rect_selection(c, QDRect{0, 0, 48, 64}, 0, false));
  invert_selection_mask(false);
  invert_selection_mask(false);
  ASSERT_TRUE(list_is_empty(&c->friskets));
  ASSERT_TRUE(drag({10, 10}, {{{20, 20}, 0}}, 2));
  EXPECT_EQ(mask_at(15, 15), 255u);
  EXPECT_EQ(mask_at(40, 30), 0u) << "the rest stays selected";
  EXPECT_TRUE(has_active_selection(c, nullptr));
}

TEST_F(SelectionCommandsTest, ADragPastThePictureIsKeptToIt) {
  ASSERT_TRUE(drag({50, 40}, {{{300, 200}, 0}}, 0));
  EXPECT_EQ(target(), (std::array<int16_t, 4>{40, 50, 48, 64}));
  ASSERT_TRUE(drag({10, 10}, {{{-30, -50}, 0}}, 0));
  EXPECT_EQ(target(), (std::array<int16_t, 4>{0, 0, 11, 11}));
}

TEST_F(SelectionCommandsTest, ShiftHeldAtThePressSquaresOnlyOncePressedAgain) {
  using bw::platform::kModifierShift;
  ASSERT_TRUE(drag({10, 10}, {{{30, 20}, kModifierShift}}, 1, false, kModifierShift));
  EXPECT_EQ(c->marquee_rect.right - c->marquee_rect.left, 21) << "not squared";
  EXPECT_EQ(c->marquee_rect.bottom - c->marquee_rect.top, 11);
  select_none(c);
  ASSERT_TRUE(drag({10, 10},
                   {{{20, 15}, kModifierShift}, {{25, 15}, 0}, {{30, 20}, kModifierShift}}, 0,
                   false, kModifierShift));
  EXPECT_EQ(target(), (std::array<int16_t, 4>{10, 10, 21, 21})) << "squared to the smaller side";
  // Along the anchor's row the square has no height: a click.
  select_none(c);
  EXPECT_FALSE(drag({10, 10}, {{{30, 10}, kModifierShift}}, 0, false, 0));
}

TEST_F(SelectionCommandsTest, AnOvalDragSelectsTheOvalAndRecordsItsFrisket) {
  ASSERT_TRUE(drag({10, 10}, {{{40, 40}, 0}}, 0, true));
  EXPECT_EQ(c->rect_selection, 0);
  EXPECT_EQ(mask_at(25, 25), 0u);
  EXPECT_EQ(mask_at(11, 11), 255u) << "the corner lies outside the oval";
  EXPECT_EQ(current_undo_entry(c)->command_id, kUndoOvalSelection);
  const std::vector<int> types = recorded_types();
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.front(), kRecordIncrementalFrisketSelection);
}

// A mask that is more than its outlines (a feathered edge, a painted
// pixel), or a mask with no outlines at all, comes back byte for byte when
// a later selection is undone, still selecting; Redo gives the later one
// back as it was.
TEST_F(SelectionCommandsTest, UndoingASelectionGivesBackTheMaskAsItWas) {
  TilePicture* plane = c->colour_plane.GetPicture();
  const uint32_t soft = 0x80123456, painted = 0x00000000;
  for (const bool outlines : {true, false}) {
    SCOPED_TRACE(outlines ? "with its outline" : "the mask alone");
    select_square();
    if (!outlines) {
      free_frisket_list(&c->friskets);
      c->selection_from_mask = 1;
    }
    ASSERT_TRUE(PutPictureRow(plane, 12, 21, 1, &soft));
    ASSERT_TRUE(PutPictureRow(plane, 5, 5, 1, &painted));
    const std::vector<uint32_t> before = all_pixels();
    ASSERT_TRUE(drag({34, 20}, {{{50, 40}, 0}}, 0, true));
    ASSERT_EQ(current_undo_entry(c)->command_id, kUndoOvalSelection);
    ASSERT_EQ(mask_at(42, 30), 0u);
    ASSERT_EQ(mask_at(21, 12), 255u);
    const std::vector<uint32_t> after = all_pixels();

    undo_command(false);
    EXPECT_EQ(all_pixels(), before);
    EXPECT_EQ(mask_at(21, 12), 0x80u) << "the soft edge";
    EXPECT_EQ(mask_at(5, 5), 0u) << "the painted pixel";
    EXPECT_TRUE(has_active_selection(c, nullptr));
    EXPECT_EQ(c->selection_draw_mode, 2);
    redo_command();
    EXPECT_EQ(all_pixels(), after);
    undo_command(false);
    EXPECT_EQ(all_pixels(), before);
  }
}

TEST(ConstrainRectToAspect, SquaresTowardThePointWithinTheBounds) {
  const QDRect bounds{0, 0, 100, 100};
  struct Case {
    QDPoint anchor, point;
    bool centre;
    std::array<int16_t, 4> want;
  };
  const Case cases[] = {
      {{10, 10}, {20, 40}, false, {10, 10, 20, 20}},    // the height is the smaller
      {{10, 10}, {50, 15}, false, {10, 10, 15, 15}},    // the width is the smaller
      {{50, 50}, {40, 30}, false, {40, 40, 50, 50}},    // up and left
      {{50, 50}, {60, 80}, true, {40, 40, 60, 60}},     // from the centre
      {{10, 10}, {10, 60}, false, {10, 10, 10, 10}},    // along the anchor's row
      {{90, 90}, {200, 200}, false, {90, 90, 99, 99}},  // held to the bounds less the margin
  };
  for (const Case& k : cases) {
    const QDRect r = constrain_rect_to_aspect(k.anchor, k.point, bounds, 1, 1.0, k.centre);
    EXPECT_EQ((std::array<int16_t, 4>{r.top, r.left, r.bottom, r.right}), k.want)
        << k.anchor.h << "," << k.anchor.v << " -> " << k.point.h << "," << k.point.v;
  }
}

int16_t& current_tool_for_test() {
  static int16_t id = 0;
  return id;
}

TEST_F(SelectionCommandsTest, SelectAllTakesTheShapePointsWithThePointTools) {
  static int points_selected = 0;
  points_selected = 0;
  install_seam_member(&DocumentToolServices::current_tool,
                      []() -> void* { return &current_tool_for_test(); });
  install_seam_member(&DocumentToolServices::tool_id,
                      [](void* t) { return *static_cast<int16_t*>(t); });
  install_seam_member(&DocumentShapeServices::select_all_points_in_document,
                      [] { ++points_selected; });
  layer* a = doctest::add_layer(c, "a");
  struct Case {
    int16_t tool;
    bool points;
  };
  for (const Case k : {Case{16, true}, Case{34, true}, Case{11, true}, Case{12, true},
                       Case{1, false}, Case{13, false}, Case{6, false}}) {
    points_selected = 0;
    a->selected = 0;
    current_tool_for_test() = k.tool;
    select_all_layers_or_points();
    EXPECT_EQ(points_selected, k.points ? 1 : 0) << k.tool;
    EXPECT_EQ(a->selected, k.points ? 0 : 1) << k.tool;
  }
  // Without the shapes the layers are selected whichever tool is current.
  install_seam_member(&DocumentShapeServices::select_all_points_in_document, nullptr);
  a->selected = 0;
  current_tool_for_test() = 16;
  select_all_layers_or_points();
  EXPECT_EQ(a->selected, 1);
}

// A text kind whose editor notes Select All.
struct EditedTextKind : TextKind {
  bool select_all_text(text_cruiser* text) override {
    selected_all.push_back(text);
    return true;
  }
  std::vector<text_cruiser*> selected_all;
};

TEST_F(SelectionCommandsTest, SelectAllSelectsTheTextTheTextToolEdits) {
  auto owned = std::make_unique<EditedTextKind>();
  EditedTextKind* kind = owned.get();
  register_text_kind(std::move(owned));
  install_seam_member(&DocumentToolServices::current_tool,
                      []() -> void* { return &current_tool_for_test(); });
  install_seam_member(&DocumentToolServices::tool_id,
                      [](void* t) { return *static_cast<int16_t*>(t); });
  text_cruiser* text = doctest::add_text(c, "words", true);
  c->current_floater = text;
  current_tool_for_test() = 15;
  select_all(false);
  EXPECT_EQ(kind->selected_all, (std::vector<text_cruiser*>{text}));
  EXPECT_EQ(c->selection_active, 0) << "the picture's selection is left alone";
  EXPECT_TRUE(recorded().empty());
  // With another tool, or the layer not selected, the whole picture.
  for (int16_t tool : {int16_t(15), int16_t(1)}) {
    text->selected = tool == 15 ? 0 : 1;
    current_tool_for_test() = tool;
    select_all(false);
    EXPECT_EQ(kind->selected_all.size(), 1u) << tool;
    EXPECT_EQ(c->rect_selection, 1) << tool;
  }
  c->current_floater = nullptr;
  reset_floater_kinds_for_tests();
}

TEST_F(SelectionCommandsTest, AnOvalPressInsideTheSelectionMovesItsContents) {
  select_square();
  // Replacing: the press floats the selected pixels into a layer and drags it.
  EXPECT_TRUE(drag({25, 15}, {{{35, 25}, 0}}, 0, true));
  ASSERT_NE(first_child(c), nullptr) << "the selection floated";
  EXPECT_NE(current_undo_entry(c)->command_id, kUndoOvalSelection);
  // Adding: the press draws an oval as anywhere else.
  ASSERT_TRUE(drag({22, 12}, {{{60, 44}, 0}}, 1, true));
  EXPECT_EQ(current_undo_entry(c)->command_id, kUndoOvalSelection);
}

TEST_F(SelectionCommandsTest, ADragFirstDropsTheCurrentLayersFloatingPiece) {
  layer* holder = new_layer_for_rect(c, QDRect{0, 0, 48, 64}, 0x00FFFFFFu);
  holder->bounds = QDRect{0, 0, 48, 64};
  append_child(c, holder);
  layer* piece = new_layer_for_rect(c, QDRect{2, 2, 6, 6}, 0x00123456u);
  piece->bounds = QDRect{2, 2, 6, 6};
  append_child(holder, piece);
  c->current_floater = holder;
  ASSERT_TRUE(drag({10, 10}, {{{30, 30}, 0}}, 0));
  EXPECT_TRUE(list_is_empty(&holder->children)) << "the piece was merged into its layer";
  EXPECT_EQ(mask_at(20, 20), 0u);
}

TEST_F(SelectionCommandsTest, TheDraggedCornerSnapsToAShownGuide) {
  c->guides = new GuideSettings();
  c->guides->shown = 1;
  c->guides->snap = 1;
  ASSERT_NE(add_guide(c, 40 * 65536, true), nullptr);
  ASSERT_TRUE(drag({10, 10}, {{{37, 30}, 0}}, 0));
  EXPECT_EQ(c->target_rect.right, 41) << "the corner at the guide, grown by one pixel";
  c->guides->snap = 0;
  ASSERT_TRUE(drag({10, 10}, {{{37, 30}, 0}}, 0));
  EXPECT_EQ(c->target_rect.right, 38);
  delete_all_guides(c);
  delete c->guides;
  c->guides = nullptr;
}

TEST_F(SelectionCommandsTest, SelectVisibleAreaSelectsWhatTheViewShows) {
  view.visible = QDRect{5, 10, 20, 90};
  ASSERT_TRUE(select_visible_area());
  EXPECT_EQ(target(), (std::array<int16_t, 4>{5, 10, 20, 64})) << "clipped to the picture";
  EXPECT_EQ(c->rect_selection, 1);
  EXPECT_EQ(current_undo_entry(c)->command_id, kRecordRectangleSelection);
  // An open undo group holds it back, as does a view showing none of it.
  select_none(c);
  c->undo_group_depth = 1;
  EXPECT_FALSE(select_visible_area());
  c->undo_group_depth = 0;
  view.visible = QDRect{60, 100, 80, 120};
  EXPECT_FALSE(select_visible_area());
  set_current_edit_area(nullptr);
  EXPECT_FALSE(select_visible_area());
  EXPECT_FALSE(has_active_selection(c, nullptr));
}

TEST_F(SelectionCommandsTest, ReselectWholePictureSelectsEverythingUnrecorded) {
  select_square();
  // Two channels, the second shown: the first entry of the list is taken.
  ASSERT_NE(seltest::select_channel_kind(c, kChannelMask), nullptr);
  ASSERT_NE(seltest::select_channel_kind(c, kChannelMask), nullptr);
  ASSERT_NE(selected_channel_entry(c), get_channel_entry_at(c, 0));
  recorded().clear();
  reselect_whole_picture(c);
  EXPECT_EQ(selected_channel_entry(c), get_channel_entry_at(c, 0));
  EXPECT_EQ(target(), (std::array<int16_t, 4>{0, 0, 48, 64}));
  EXPECT_EQ(c->rect_selection, 1);
  EXPECT_TRUE(has_active_selection(c, nullptr));
  EXPECT_EQ(mask_at(0, 0), 0u);
  EXPECT_EQ(mask_at(63, 47), 0u);
  EXPECT_TRUE(recorded().empty());
  EXPECT_EQ(current_undo_entry(c), nullptr);
}

}  // namespace selection_commands_test

namespace selection_commands_test {

// What the painter sees: the ants drawn on a grey view after each way of
// making a selection, and again after Select None and Reselect.
TEST_F(SelectionCommandsTest, EveryWayOfSelectingShowsTheAnts) {
  bw::platform::Surface surface{64, 48};
  view.surface = &surface;
  view.drawing = view.visible;
  // The border pixel looked at (view = picture at 100 %) and one inside.
  struct Case {
    const char* name;
    std::function<void()> make;
    int border_x, border_y, inside_x, inside_y;
  };
  const std::vector<Case> cases = {
      {"rectangle drag",
       [&] {
         drag({10, 10}, {{{30, 25}, 0}}, 0);
       },
       10, 10, 20, 18},
      {"adding a rectangle",
       [&] {
         drag({40, 30}, {{{50, 40}, 0}}, 1);
       },
       40, 30, 45, 35},
      {"oval drag",
       [&] {
         drag({10, 10}, {{{40, 40}, 0}}, 0, true);
       },
       25, 10, 25, 25},
      {"select all", [&] { select_all(false); }, 0, 0, 30, 20},
      {"whole picture", [&] { reselect_whole_picture(c); }, 0, 20, 30, 20},
  };
  const auto shows_ants = [&](const Case& k, const char* when) {
    std::fill(surface.pixels(), surface.pixels() + 64 * 48, 0x00808080u);
    bw::platform::SetVirtualTickCount(5000);
    request_marquee_frame();
    animate_marquee(&view, true);
    bw::platform::ClearVirtualTickCount();
    EXPECT_EQ(c->has_marquee, 1) << k.name << when;
    EXPECT_GT(marquee_segment_count(c), 0) << k.name << when;
    EXPECT_NE(surface.pixel(k.border_x, k.border_y) & 0xFFFFFF, 0x808080u) << k.name << when;
    EXPECT_EQ(surface.pixel(k.inside_x, k.inside_y) & 0xFFFFFF, 0x808080u) << k.name << when;
  };
  for (const Case& k : cases) {
    reset_marquee_ants_for_tests();
    k.make();
    ASSERT_TRUE(has_active_selection(c, nullptr)) << k.name;
    shows_ants(k, "");
    select_none(c);
    ASSERT_TRUE(reselect_available(c)) << k.name;
    reselect_selection(c);
    ASSERT_TRUE(has_active_selection(c, nullptr)) << k.name << " reselected";
    shows_ants(k, " reselected");
    select_none(c);
  }
  view.surface = nullptr;
}

}  // namespace selection_commands_test
