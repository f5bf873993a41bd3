#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/SelectionPixels.h"
#include "app/document/selection/SelectionScriptCommands.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextErrors.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace floating_selection_test {

// The bytes of every record written, big-endian as a stream holds them.
std::vector<uint8_t>& recorded() {
  static std::vector<uint8_t> bytes;
  return bytes;
}
std::vector<int16_t>& alerts() {
  static std::vector<int16_t> shown;
  return shown;
}

void install_recorder() {
  recorded().clear();
  DocumentScriptServices scripts;
  scripts.write_script_field = [](const void* data, int32_t size, int16_t kind) {
    const auto* b = static_cast<const uint8_t*>(data);
    auto big = [&](int32_t at, int32_t width) {
      for (int32_t i = width - 1; i >= 0; --i) recorded().push_back(b[at + i]);
    };
    if (kind == 6) {
      big(0, 2);
      big(2, 2);
      big(4, 4);
    } else if (kind == 1) {
      for (int32_t at = 0; at < size; at += 2) big(at, 2);
    } else {
      recorded().insert(recorded().end(), b, b + size);
    }
  };
  bw::seams::install(scripts);
}

// An 8 x 6 canvas whose pixel (x, y) is colour x * 16 + y, all selected
// except where a test writes a mask byte.
class FloatingSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    c->width = 8;
    c->height = 6;
    c->bounds = QDRect{0, 0, 6, 8};
    c->paper_colour = 0x00FFFFFFu;
    ASSERT_TRUE(c->colour_plane.Create(c, 8, 6, 0, kPixelARGB, 0, 0.0, 0.0));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) put(c, x, y, uint32_t(x * 16 + y));
    install_recorder();
    alerts().clear();
    set_shown_message_watcher([](int16_t n) { alerts().push_back(n); });
  }
  void TearDown() override {
    selection_pixel_faults() = {};
    layer_switches() = {};
    set_shown_message_watcher(nullptr);
    reset_feature_set_for_tests();
  }
  static void put(picture* p, int x, int y, uint32_t v) {
    ASSERT_TRUE(PutPictureRow(p->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &v));
  }
  static uint32_t at(picture* p, int x, int y) {
    return GetPicturePixel(p->colour_plane.GetPicture(), int16_t(y), int16_t(x));
  }
  // The canvas pixel (x, y) of a layer.
  static uint32_t layer_at(layer* l, int x, int y) {
    return at(l, x - l->origin_h, y - l->origin_v);
  }
  layer* pixel_layer(cruiser_group* holder, const QDRect& r, uint32_t fill) {
    layer* l = new_layer_for_rect(c, r, fill);
    l->bounds = r;
    append_child(holder, l);
    return l;
  }
  doctest::Document d;
  canvas* c = nullptr;
};

TEST_F(FloatingSelectionTest, AnEmptyAreaChangesAndRecordsNothing) {
  c->target_rect = QDRect{2, 9, 4, 12};  // right of the canvas
  EXPECT_FALSE(float_selection_to_layer(c, c, true, true, false, true).ok());
  EXPECT_TRUE(list_is_empty(&c->children));
  EXPECT_TRUE(recorded().empty());
}

TEST_F(FloatingSelectionTest, ARectangleCopyIsOpaqueAndRecordsItsArea) {
  c->target_rect = QDRect{1, 2, 3, 5};
  ASSERT_TRUE(float_selection_to_layer(c, c, true, true, false, true).ok());
  const std::vector<uint8_t> want = {0x00, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 1,
                                     1,    0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x05};
  EXPECT_EQ(recorded(), want);
  auto* l = dynamic_cast<layer*>(c->current_floater);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(floater_of(c->children.next), l);
  for (int y = 1; y < 3; ++y)
    for (int x = 2; x < 5; ++x) EXPECT_EQ(layer_at(l, x, y), uint32_t(x * 16 + y));
  EXPECT_EQ(layer_at(l, 1, 1) >> 24, 255u);
  EXPECT_EQ(at(c, 2, 1), uint32_t(2 * 16 + 1));  // a copy keeps the source
}

TEST_F(FloatingSelectionTest, AMaskedCutTakesTheMaskAndUndoPutsItBack) {
  // Selected: (2, 1) fully, (3, 1) by half; (4, 1) not.
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 6; ++y) put(c, x, y, 0xFF000000u | uint32_t(x * 16 + y));
  put(c, 2, 1, 0x00000021u);
  put(c, 3, 1, 0x80000031u);
  c->marquee_rect = QDRect{1, 2, 2, 5};
  ASSERT_TRUE(float_selection_to_layer(c, c, false, false, false, true).ok());
  auto* l = dynamic_cast<layer*>(c->current_floater);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(layer_at(l, 2, 1), 0x00000021u);
  EXPECT_EQ(layer_at(l, 3, 1), 0x80000031u);
  EXPECT_EQ(layer_at(l, 4, 1) >> 24, 255u);
  // The cut leaves paper where the selection was, the mask unchanged.
  EXPECT_EQ(at(c, 2, 1), 0x00FFFFFFu);
  EXPECT_EQ(at(c, 4, 1), 0xFF000041u);
  undo_command(false);
  EXPECT_TRUE(list_is_empty(&c->children));
  EXPECT_EQ(at(c, 2, 1), 0x00000021u);
}

TEST_F(FloatingSelectionTest, ACutThatCannotClearIsUndoneWithAlert11) {
  c->marquee_rect = QDRect{1, 2, 2, 5};
  // The float's own rows succeed, the clear's are refused.
  selection_pixel_faults().row_buffers_before_refusal = 1;
  const Status cut = float_selection_to_layer(c, c, false, false, false, true);
  EXPECT_FALSE(cut.ok());
  EXPECT_TRUE(list_is_empty(&c->children));
  EXPECT_EQ(at(c, 2, 1), uint32_t(2 * 16 + 1));
  // The command that floated shows it.
  EXPECT_TRUE(alerts().empty());
  report_failure(cut);
  EXPECT_EQ(alerts(), std::vector<int16_t>{kAlertOutOfMemory});
  EXPECT_TRUE(recorded().empty());
}

TEST_F(FloatingSelectionTest, AMaskedFloatChoosesASelectionToolUnlessOneIsCurrent) {
  static int16_t current = 0;
  static std::vector<int16_t> chosen;
  chosen.clear();
  DocumentToolServices tools;
  tools.current_tool = [] { return static_cast<void*>(&current); };
  tools.tool_id = [](void* t) { return *static_cast<int16_t*>(t); };
  tools.choose_tool = [](int16_t id) { chosen.push_back(id); };
  bw::seams::install(tools);
  c->marquee_rect = QDRect{1, 2, 2, 5};
  for (const int16_t id : {int16_t(1), int16_t(5)}) {
    current = id;
    ASSERT_TRUE(float_selection_to_layer(c, c, false, true, true, false).ok());
  }
  c->target_rect = QDRect{1, 2, 2, 5};
  current = 1;
  ASSERT_TRUE(float_selection_to_layer(c, c, true, true, true, false).ok());  // unmasked
  EXPECT_EQ(chosen, std::vector<int16_t>{4});
}

TEST_F(FloatingSelectionTest, AFloatFromALayerMakesAPieceOrATopLevelLayer) {
  for (const bool simplified : {false, true}) {
    SCOPED_TRACE(simplified);
    if (simplified) Quarn::Brushwerk::enable_feature_for_run("Scriblo-UI");
    layer* source = pixel_layer(c, QDRect{0, 0, 6, 8}, 0x00123456u);
    c->current_floater = source;
    c->target_rect = QDRect{0, 0, 2, 2};
    ASSERT_TRUE(float_selection_to_layer(c, source, true, true, false, true).ok());
    cruiser* made = c->current_floater;
    ASSERT_NE(made, source);
    if (simplified)
      EXPECT_EQ(floater_of(c->children.previous), made);
    else
      EXPECT_EQ(floater_of(source->children.next), made);
    EXPECT_EQ(layer_at(dynamic_cast<layer*>(made), 1, 1), 0x00123456u);
  }
}

TEST_F(FloatingSelectionTest, DropMergesAPieceByItsWeight) {
  layer* holder = pixel_layer(c, QDRect{0, 0, 6, 8}, kTransparentFill);
  put(holder, 0 - holder->origin_h, 0 - holder->origin_v, 0x00336699u);
  layer* piece = pixel_layer(holder, QDRect{0, 0, 1, 3}, kTransparentFill);
  // Over (0, 0): weight 0 (fully transparent); over (1, 0): a transparent
  // holder pixel; over (2, 0) nothing in the piece.
  put(piece, 0 - piece->origin_h, 0 - piece->origin_v, 0xFF00FF00u);
  put(piece, 1 - piece->origin_h, 0 - piece->origin_v, 0x40ABCDEFu);
  c->current_floater = piece;
  ASSERT_TRUE(drop_layer(c, nullptr, false).value_or(false));
  EXPECT_EQ(layer_at(holder, 0, 0), 0x00336699u);
  EXPECT_EQ(layer_at(holder, 1, 0), 0x40ABCDEFu);
  EXPECT_TRUE(list_is_empty(&holder->children));
  EXPECT_EQ(c->current_floater, holder);
  // Undo puts the piece back.
  undo_command(false);
  EXPECT_EQ(floater_of(holder->children.next), piece);
  EXPECT_EQ(layer_at(holder, 1, 0), kTransparentFill);
}

TEST_F(FloatingSelectionTest, DropRefusesAPieceOfTheCanvas) {
  layer* top = pixel_layer(c, QDRect{0, 0, 2, 2}, 0x00112233u);
  c->current_floater = top;
  const uint32_t before = at(c, 0, 0);
  const Result<bool> canvas_piece = drop_layer(c, nullptr, false);
  ASSERT_TRUE(canvas_piece.ok());
  EXPECT_FALSE(canvas_piece.value());
  EXPECT_EQ(floater_of(c->children.next), top);
  // A piece whose rows cannot be had stays, its holder unchanged.
  layer* piece = pixel_layer(top, QDRect{0, 0, 1, 1}, 0x00445566u);
  selection_pixel_faults().row_buffers_before_refusal = 0;
  EXPECT_EQ(drop_layer(c, piece, false).status().message, kAlertOutOfMemory);
  EXPECT_EQ(floater_of(top->children.next), piece);
  EXPECT_EQ(layer_at(top, 0, 0), 0x00112233u);
  EXPECT_EQ(at(c, 0, 0), before);
  EXPECT_TRUE(list_is_empty(&c->undo_list));
}

TEST_F(FloatingSelectionTest, DropAndSelectSelectsTheDroppedPixels) {
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 6; ++y) put(c, x, y, 0xFF000000u);
  layer* holder = pixel_layer(c, QDRect{0, 0, 6, 8}, kTransparentFill);
  layer* piece = pixel_layer(holder, QDRect{2, 3, 4, 5}, 0x00445566u);
  layer_switches().drop_with_mask = 1;
  ASSERT_TRUE(drop_layer(c, piece, false).value_or(false));
  EXPECT_EQ(at(c, 3, 2) >> 24, 0u);
  EXPECT_EQ(at(c, 4, 3) >> 24, 0u);
  EXPECT_EQ(at(c, 2, 2) >> 24, 255u);
  EXPECT_EQ(at(c, 5, 3) >> 24, 255u);
  EXPECT_NE(c->has_marquee, 0);
}

TEST_F(FloatingSelectionTest, DropAndSelectDropsTheCurrentPiece) {
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 6; ++y) put(c, x, y, 0xFF000000u);
  layer* holder = pixel_layer(c, QDRect{0, 0, 6, 8}, kTransparentFill);
  layer* piece = pixel_layer(holder, QDRect{1, 1, 2, 2}, 0x00445566u);
  c->current_floater = piece;
  drop_and_select_command();
  EXPECT_TRUE(list_is_empty(&holder->children));
  EXPECT_EQ(layer_at(holder, 1, 1), 0x00445566u);
  EXPECT_EQ(at(c, 1, 1) >> 24, 0u);
  EXPECT_EQ(layer_switches().drop_with_mask, 0);
}

// The line reads into the float record, prints back the same, and plays a
// float of its rectangle; bad lines name their fault.
TEST_F(FloatingSelectionTest, TheScriptCommandReadsPrintsAndPlaysTheFloat) {
  reset_script_command_specs_for_tests();
  register_selection_script_commands();
  const ScriptCommandDecl* decl = script_command_decl_named("float_selection");
  ASSERT_NE(decl, nullptr);
  const std::string text = "float_selection top 1 left 2 bottom 3 right 5 option";
  ScriptLineContext line;
  line.line = text + "\r";
  line.cursor = 15;
  std::vector<uint8_t> record;
  ASSERT_TRUE(decl->entries.parse(&line, 0, &record));
  EXPECT_EQ(record, (std::vector<uint8_t>{0, 31, 0, 0, 0, 0, 0, 18, 0, 1, 0, 1, 0, 2, 0, 3, 0, 5}));
  std::vector<std::string> lines;
  ASSERT_TRUE(decl->entries.print(record.data(), record.size(), &lines));
  EXPECT_EQ(lines, std::vector<std::string>{text});
  c->rect_selection = 1;
  ASSERT_TRUE(decl->entries.play(record.data(), record.size(), ScriptPlayback{}));
  auto* l = dynamic_cast<layer*>(c->current_floater);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(layer_at(l, 4, 2), uint32_t(4 * 16 + 2));
  EXPECT_EQ(at(c, 4, 2), uint32_t(4 * 16 + 2));  // "option": a copy

  struct Bad {
    const char* line;
    ScriptTextError error;
  };
  for (const Bad& k :
       {Bad{"float_selection top 1 left 2", ScriptTextError::kLineEndedEarly},
        Bad{"float_selection left 1", ScriptTextError::kOtherKeyword},
        Bad{"float_selection top x", ScriptTextError::kNotANumber},
        Bad{"float_selection top 1 left 2 bottom 3 right 5 twice", ScriptTextError::kTextLeft}}) {
    ScriptLineContext bad;
    bad.line = k.line;
    bad.cursor = 15;
    std::vector<uint8_t> none;
    EXPECT_FALSE(decl->entries.parse(&bad, 0, &none)) << k.line;
    EXPECT_EQ(bad.error, int16_t(k.error)) << k.line;
  }
  // Sides beyond the 16-bit range are held to it.
  ScriptLineContext wide;
  wide.line = "float_selection top 40000 left -99999999999999999999 bottom -32768 right 32767";
  wide.cursor = 15;
  std::vector<uint8_t> held;
  ASSERT_TRUE(decl->entries.parse(&wide, 0, &held));
  std::vector<std::string> printed;
  ASSERT_TRUE(decl->entries.print(held.data(), held.size(), &printed));
  EXPECT_EQ(printed, std::vector<std::string>{
                         "float_selection top 32767 left -32767 bottom -32767 right 32767"});
  reset_script_command_specs_for_tests();
}

}  // namespace floating_selection_test
