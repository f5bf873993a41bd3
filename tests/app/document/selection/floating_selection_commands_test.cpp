#include "app/document/selection/FloatingSelectionCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptCommands.h"
#include "rip/PicDB.h"
#include "support/recorded_field_bytes.h"

using namespace bw::scriptcore;

namespace floating_selection_commands_test {

std::vector<uint8_t>& recorded() {
  static std::vector<uint8_t> bytes;
  return bytes;
}

// Parses a line through the registered command of its first word.
bool parse(const std::string& text, std::vector<uint8_t>* out, int16_t* error = nullptr) {
  const std::string name = text.substr(0, text.find(' '));
  const ScriptCommandDecl* decl = script_command_decl_named(name);
  if (decl == nullptr) return false;
  ScriptLineContext line;
  line.line = text;
  line.cursor = name.size();
  const int16_t variant =
      name == decl->name ? (decl->variant ? 1 : 0) : (decl->second_variant ? 1 : 0);
  const bool ok = decl->entries.parse(&line, variant, out);
  if (error != nullptr) *error = line.error;
  return ok;
}

std::string print(const std::vector<uint8_t>& bytes) {
  const ScriptCommandDecl* decl =
      script_command_decl_of_type(int16_t(bw::platform::LoadBE16(bytes.data())));
  std::vector<std::string> lines;
  if (decl == nullptr || !decl->entries.print(bytes.data(), bytes.size(), &lines)) return "?";
  return lines.back();
}

// An 8 x 6 canvas of colour x * 16 + y, mask byte 10 * x + y; a 4 x 2 layer
// over (2, 1)..(6, 3) whose left half is opaque red and right half
// transparent blue, current and selected.
bool SameRect(const QDRect& a, const QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

class FloatingCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_floating_selection_script_commands();
    c = d.doc;
    c->width = 8;
    c->height = 6;
    c->bounds = QDRect{0, 0, 6, 8};
    ASSERT_TRUE(c->colour_plane.Create(c, 8, 6, 0, kPixelARGB, 0, 0.0, 0.0));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) put(c, x, y, (uint32_t(10 * x + y) << 24) | uint32_t(x * 16 + y));
    l = new_layer_for_rect(c, QDRect{1, 2, 3, 6}, 0xFF0000FFu);
    ASSERT_NE(l, nullptr);
    l->bounds = QDRect{1, 2, 3, 6};
    append_child(c, l);
    // The layer's pixel (x, y) lies on the canvas at (x + origin_h, y + origin_v).
    for (int y = 1; y < 3; ++y)
      for (int x = 2; x < 4; ++x) put(l, x - l->origin_h, y - l->origin_v, 0x00FF0000u);
    l->selected = 1;
    c->current_floater = l;
    recorded().clear();
    install_seam_member(&DocumentScriptServices::write_script_field,
                        [](const void* data, int32_t size, int16_t kind) {
                          bwtest::AppendRecordedFieldBytes(&recorded(), data, size, kind);
                        });
  }
  static void put(picture* p, int x, int y, uint32_t v) {
    ASSERT_TRUE(PutPictureRow(p->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &v));
  }
  uint32_t at(int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x));
  }
  doctest::Document d;
  canvas* c = nullptr;
  layer* l = nullptr;
};

TEST_F(FloatingCommandsTest, LinesAndRecordsMatchByteForByte) {
  struct Case {
    const char* line;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"drop_floating_selection masked", {0, 0x22, 0, 0, 0, 0, 0, 0x0A, 0, 1}},
      {"drop_floating_selection", {0, 0x22, 0, 0, 0, 0, 0, 0x0A, 0, 0}},
      {"float_move_delta x 3 y -4", {0, 0x20, 0, 0, 0, 0, 0, 12, 0, 3, 0xFF, 0xFC}},
      {"float_move top 1 left 2 bottom 3 right 4",
       {0, 0x20, 0, 0, 0, 0, 0, 16, 0, 1, 0, 2, 0, 3, 0, 4}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(parse(k.line, &bytes));
    EXPECT_EQ(bytes, k.bytes);
    EXPECT_EQ(print(bytes), k.line);
  }
  for (const char* bad : {"drop_floating_selection unmasked", "drop_floating_selection masked x",
                          "float_move_delta x 3", "float_move_delta y 3 x 4",
                          "float_move top 1 left 2 bottom 3 right 4 more"}) {
    SCOPED_TRACE(bad);
    std::vector<uint8_t> bytes;
    int16_t error = 0;
    EXPECT_FALSE(parse(bad, &bytes, &error));
    EXPECT_NE(error, 0);
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(parse("float_move_delta x 40000 y -40000", &bytes));
  EXPECT_EQ(print(bytes), "float_move_delta x 32767 y -32767");
}

TEST_F(FloatingCommandsTest, AnUnmaskedDropTakesEveryColourAndKeepsTheMask) {
  ASSERT_TRUE(drop_floating_selection_into_canvas(c, false));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t mask = uint32_t(10 * x + y) << 24;
      uint32_t colour = uint32_t(x * 16 + y);
      if (y >= 1 && y < 3 && x >= 2 && x < 6) colour = x < 4 ? 0xFF0000u : 0x0000FFu;
      ASSERT_EQ(at(x, y), mask | colour) << x << "," << y;
    }
  EXPECT_EQ(recorded(), (std::vector<uint8_t>{0, 0x22, 0, 0, 0, 0, 0, 0x0A, 0, 0}));
  // The layer stays; undo puts the canvas back.
  EXPECT_EQ(c->current_floater, l);
  undo_command(false);
  EXPECT_EQ(at(4, 1), (uint32_t(41) << 24) | uint32_t(4 * 16 + 1));
}

TEST_F(FloatingCommandsTest, AMaskedDropCompositesAndKeepsTheMask) {
  ASSERT_TRUE(drop_floating_selection_into_canvas(c, true));
  // Opaque red covers; transparent blue leaves the canvas colour.
  EXPECT_EQ(at(2, 1), (uint32_t(21) << 24) | 0xFF0000u);
  EXPECT_EQ(at(5, 2), (uint32_t(52) << 24) | uint32_t(5 * 16 + 2));
  EXPECT_EQ(recorded().back(), 1);
}

TEST_F(FloatingCommandsTest, WithoutALayerOverTheCanvasNothingDrops) {
  c->current_floater = nullptr;
  EXPECT_FALSE(drop_floating_selection_into_canvas(c, false));
  c->current_floater = l;
  l->bounds = QDRect{1, 9, 3, 13};
  EXPECT_FALSE(drop_floating_selection_into_canvas(c, false));
  EXPECT_TRUE(recorded().empty());
  EXPECT_EQ(at(2, 1), (uint32_t(21) << 24) | uint32_t(2 * 16 + 1));
}

TEST_F(FloatingCommandsTest, AMoveByItsRectangleTakesTheCornerLessTargetRect) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(parse("float_move top 10 left 20 bottom 30 right 40", &bytes));
  c->target_rect = QDRect{5, 5, 8, 8};
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordFloatMove);
  ASSERT_TRUE(decl->entries.play(bytes.data(), bytes.size(), ScriptPlayback{}));
  EXPECT_EQ(l->bounds.left, 2 + 15);
  EXPECT_EQ(l->bounds.top, 1 + 5);
  // Recorded in its delta form.
  EXPECT_EQ(recorded(), (std::vector<uint8_t>{0, 0x20, 0, 0, 0, 0, 0, 12, 0, 15, 0, 5}));
  undo_command(false);
  EXPECT_EQ(l->bounds.left, 2);
  EXPECT_EQ(l->bounds.top, 1);
  // Nothing selected: nothing moves, nothing is recorded.
  l->selected = 0;
  recorded().clear();
  EXPECT_FALSE(move_selected_layers_by(c, 3, 3));
  EXPECT_TRUE(recorded().empty());
}

TEST_F(FloatingCommandsTest, DeletingTheSelectedLayersIsOneStepAndOneRecord) {
  layer* second = new_layer_for_rect(c, QDRect{0, 0, 2, 2}, 0xFF000000u);
  ASSERT_NE(second, nullptr);
  second->bounds = QDRect{0, 0, 2, 2};
  second->selected = 1;
  append_child(c, second);
  ASSERT_TRUE(delete_selected_layers(c));
  EXPECT_TRUE(list_is_empty(&c->children));
  EXPECT_EQ(c->current_floater, nullptr);
  EXPECT_EQ(recorded(), (std::vector<uint8_t>{0, 33, 0, 0, 0, 0, 0, 8}));
  undo_command(false);
  EXPECT_EQ(doctest::children(c), (std::vector<cruiser*>{l, second}));
  // Nothing selected: nothing happens.
  l->selected = 0;
  second->selected = 0;
  recorded().clear();
  EXPECT_FALSE(delete_selected_layers(c));
  EXPECT_TRUE(recorded().empty());
}

TEST_F(FloatingCommandsTest, DuplicatingCopiesInPlaceAsOneStepAndOneRecord) {
  ASSERT_TRUE(duplicate_selected_layers(c));
  const std::vector<cruiser*> now = doctest::children(c);
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0], l);
  auto* copy = dynamic_cast<layer*>(now[1]);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(c->current_floater, copy);
  EXPECT_EQ(copy->selected, 1);
  EXPECT_EQ(l->selected, 0);
  EXPECT_TRUE(SameRect(copy->bounds, l->bounds));
  EXPECT_EQ(GetPicturePixel(copy->colour_plane.GetPicture(), int16_t(1 - copy->origin_v),
                            int16_t(2 - copy->origin_h)),
            0x00FF0000u);
  EXPECT_EQ(recorded(), (std::vector<uint8_t>{0, 96, 0, 0, 0, 0, 0, 8}));
  undo_command(false);
  EXPECT_EQ(doctest::children(c), std::vector<cruiser*>{l});
}

}  // namespace floating_selection_commands_test
