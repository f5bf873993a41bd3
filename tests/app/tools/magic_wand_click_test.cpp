// The magic wand's click on real documents: contiguous and scattered
// selections, the combine styles, undo, the records it writes and their
// text forms, and the played click.
#include "app/tools/MagicWandClick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selectionops/MagicWand.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/tools/SelectionToolClasses.h"
#include "app/tools/tools_wiring.h"
#include "platform/os/endian.h"
#include "support/recorded_field_bytes.h"
#include "tool_fixture.h"

using namespace bw::scriptcore;

namespace magic_wand_click_test {

namespace tools = Quarn::Brushwerk::Tools;

constexpr int32_t kOne = 0x10000;
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kGrey = 0x808080;

std::vector<uint8_t>& recorded() {
  static std::vector<uint8_t> bytes;
  return bytes;
}
void record_field(const void* data, int32_t size, int16_t kind) {
  bwtest::AppendRecordedFieldBytes(&recorded(), data, size, kind);
}

class MagicWandClickTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    reset_magic_wand_for_tests();
    recorded().clear();
    install_seam_member(&DocumentScriptServices::write_script_field, &record_field);
  }
  void TearDown() override {
    reset_magic_wand_for_tests();
    reset_tools_for_tests();
    ToolFixture::TearDown();
  }
  // A 16 x 8 white canvas split by a black column at x = 8, with a grey
  // pixel at (12, 2); nothing selected.
  canvas* Split() {
    canvas* c = Document(16, 8);
    for (int y = 0; y < 8; ++y) Set(c, 8, y, kBlack);
    Set(c, 12, 2, kGrey);
    return c;
  }
  static uint32_t Mask(canvas* c, int x, int y) {
    return GetPicturePixel(colour_plane_of(c), int16_t(y), int16_t(x)) >> 24;
  }
  static void Set(picture* p, int x, int y, uint32_t v, uint32_t mask = 0xFF) {
    const uint32_t pixel = (mask << 24) | v;
    ASSERT_TRUE(WritePictureRow(colour_plane_of(p), y, x, 1, &pixel));
  }
  // A played click at a picture point with the combine style.
  static bool Click(canvas* c, int x, int y, int16_t style) {
    DocEventContext event;
    event.document = c;
    event.where = {int16_t(y), int16_t(x)};
    event.flags = kToolEventPlayback;
    return tools::magic_wand_select(event, style, true);
  }
  // The selected (mask below 128) pixels as rows of '#' and '.'.
  static std::string Selected(canvas* c) {
    std::string out;
    for (int y = 0; y < c->height; ++y) {
      for (int x = 0; x < c->width; ++x) out += Mask(c, x, y) < 128 ? '#' : '.';
      out += '\n';
    }
    return out;
  }
};

TEST_F(MagicWandClickTest, ContiguousSelectsTheConnectedRegionAndUndoPutsItBack) {
  canvas* c = Split();
  ASSERT_TRUE(Click(c, 2, 3, kWandStyleNew));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(Mask(c, x, y), x < 8 ? 0u : 255u) << x << "," << y;
  EXPECT_EQ(c->selection_active, 1);
  EXPECT_EQ(c->marquee_rect.right, 8);
  EXPECT_EQ(c->marquee_rect.bottom, 8);
  // The colours stay.
  EXPECT_EQ(GetPicturePixel(colour_plane_of(c), 0, 8) & 0xFFFFFF, kBlack);
  undo_command(false);
  for (int x = 0; x < 16; ++x) ASSERT_EQ(Mask(c, x, 3), 255u) << x;
}

TEST_F(MagicWandClickTest, ScatteredFillAndTheCombineStyles) {
  canvas* c = Split();
  set_wand_contiguous(false);
  ASSERT_TRUE(Click(c, 2, 3, kWandStyleNew));
  // Every white pixel on both sides; the black column and the grey pixel
  // stay out.
  EXPECT_EQ(Mask(c, 14, 5), 0u);
  EXPECT_EQ(Mask(c, 8, 5), 255u);
  EXPECT_EQ(Mask(c, 12, 2), 255u);
  // Adding the black column keeps the white.
  set_wand_contiguous(true);
  ASSERT_TRUE(Click(c, 8, 0, kWandStyleAdd));
  EXPECT_EQ(Mask(c, 8, 7), 0u);
  EXPECT_EQ(Mask(c, 3, 3), 0u);
  // Subtracting the left white region unselects it, and only it.
  ASSERT_TRUE(Click(c, 0, 0, kWandStyleSubtract));
  EXPECT_EQ(Mask(c, 3, 3), 255u);
  EXPECT_EQ(Mask(c, 8, 7), 0u);
  EXPECT_EQ(Mask(c, 14, 5), 0u);
  // A new click replaces the whole selection: the grey pixel is sampled with
  // its white neighbours, so the right region is selected and the rest not.
  ASSERT_TRUE(Click(c, 12, 2, kWandStyleNew));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(Mask(c, x, y), x > 8 ? 0u : 255u) << x << "," << y;
}

TEST_F(MagicWandClickTest, ToleranceAndTheClickNeighboursWidenTheMatch) {
  canvas* c = Document(8, 2);
  for (int x = 0; x < 8; ++x) Set(c, x, 0, uint32_t(x * 24) << 16);
  for (int x = 0; x < 8; ++x) Set(c, x, 1, kWhite);
  // The click samples red 0, its neighbours red 24 and white; tolerance 32
  // reaches 8 red cells (32 levels) beyond each, so red 48 matches and red
  // 72 does not.
  set_wand_tolerance(32 * kOne);
  ASSERT_TRUE(Click(c, 0, 0, kWandStyleNew));
  EXPECT_EQ(Selected(c), "###.....\n########\n");
}

TEST_F(MagicWandClickTest, OutsideTheTargetNothingHappensOrIsRecorded) {
  canvas* c = Split();
  EXPECT_FALSE(Click(c, 16, 2, kWandStyleNew));
  EXPECT_FALSE(Click(c, -1, 2, kWandStyleNew));
  EXPECT_TRUE(recorded().empty());
  EXPECT_EQ(top_undo_entry(c), nullptr);
  // A re-run without a click before it has nothing to select.
  DocEventContext event;
  event.document = c;
  EXPECT_FALSE(tools::magic_wand_select(event, kWandStyleNew, false));
}

TEST_F(MagicWandClickTest, AClickRecordsItsOptionsAndPoint) {
  canvas* c = Split();
  set_wand_tolerance(0x8000);
  set_wand_feather(3 * kOne);
  set_wand_antialias(true);
  ASSERT_TRUE(Click(c, 2, 5, kWandStyleAdd));
  const std::vector<uint8_t> want = {
      0x01, 0x0C, 0,    0, 0, 0, 0, 20,                            // magic_wand_options
      0,    0,    0x80, 0,                                         // tolerance 0.5
      0,    3,    0,    0,                                         // feather 3
      0,    3,                                                     // antialias + 2 x contiguous
      0,    1,                                                     // sel_style
      0x01, 0x0B, 0,    0, 0, 0, 0, 16,                            // magic_wand_down
      0,    0,    0,    2, 0, 0, 0, 5,  0, 28, 0, 0, 0, 0, 0, 10,  // frisket_draw_mode: inside
      0,    2,
  };
  EXPECT_EQ(recorded(), want);
  std::vector<std::string> lines;
  const ScriptCommandDecl* options = script_command_decl_of_type(kRecordMagicWandOptions);
  ASSERT_NE(options, nullptr);
  ASSERT_TRUE(options->entries.print(want.data(), 20, &lines));
  // 0.5 prints rounded half up.
  EXPECT_EQ(lines.back(), "magic_wand_options tolerance 1 feather 3 antialias 3 sel_style 1");
  const ScriptCommandDecl* down = script_command_decl_of_type(kRecordMagicWandDown);
  ASSERT_NE(down, nullptr);
  std::string text;
  ASSERT_TRUE(print_script_fields(*down, want.data() + 20, 16, &text));
  EXPECT_EQ(text, "magic_wand_down h 2 v 5");
}

TEST_F(MagicWandClickTest, OptionLinesParseClampAndRefuseTrailingText) {
  const ScriptCommandDecl* options = script_command_decl_named("magic_wand_options");
  ASSERT_NE(options, nullptr);
  struct Case {
    const char* line;
    bool ok;
    int32_t tolerance = 0, feather = 0;
    int16_t bits = 0, style = 0;
  };
  const Case cases[] = {
      {"magic_wand_options tolerance 12.5 feather 0 antialias 2 sel_style 1", true,
       12 * kOne + 0x8000, 0, 2, 1},
      {"magic_wand_options tolerance 300 feather -4 antialias 9 sel_style 7", true, 255 * kOne, 0,
       3, 2},
      {"magic_wand_options tolerance 1 feather 1 antialias 1 sel_style 0 more", false},
      {"magic_wand_options tolerance 1 feather 1 antialias 1", false},
      {"magic_wand_options feather 1 tolerance 1 antialias 1 sel_style 0", false},
      {"magic_wand_options tolerance x feather 1 antialias 1 sel_style 0", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    ScriptLineContext line;
    line.line = k.line;
    line.cursor = std::string("magic_wand_options").size();
    std::vector<uint8_t> bytes;
    ASSERT_EQ(options->entries.parse(&line, 0, &bytes), k.ok);
    if (!k.ok) {
      EXPECT_NE(line.error, 0);
      continue;
    }
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(int32_t(bw::platform::LoadBE32(bytes.data() + 8)), k.tolerance);
    EXPECT_EQ(int32_t(bw::platform::LoadBE32(bytes.data() + 12)), k.feather);
    EXPECT_EQ(int16_t(bw::platform::LoadBE16(bytes.data() + 16)), k.bits);
    EXPECT_EQ(int16_t(bw::platform::LoadBE16(bytes.data() + 18)), k.style);
  }
  const ScriptCommandDecl* down = script_command_decl_named("magic_wand_down");
  std::vector<uint8_t> bytes;
  ASSERT_EQ(parse_script_fields(*down, "magic_wand_down h -4 v 200000000", &bytes),
            ScriptTextError::kNone);
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(bw::platform::LoadBE32(bytes.data() + 8), 0u);
  EXPECT_EQ(bw::platform::LoadBE32(bytes.data() + 12), 100000000u);
}

TEST_F(MagicWandClickTest, PlayedRecordsSetTheOptionsAndClick) {
  canvas* c = Split();
  EditArea view;
  view.document = c;
  c->edit_area = &view;
  set_current_edit_area(&view);
  const ScriptCommandDecl* options = script_command_decl_of_type(kRecordMagicWandOptions);
  const ScriptCommandDecl* down = script_command_decl_of_type(kRecordMagicWandDown);
  const uint8_t set[20] = {0x01, 0x0C, 0, 0, 0, 0, 0, 20, 0, 0,
                           0,    0,    0, 0, 0, 0, 0, 0,  0, 0};  // scattered, new
  ASSERT_TRUE(options->entries.play(set, sizeof set, ScriptPlayback{}));
  EXPECT_EQ(wand_options().contiguous, 0);
  const uint8_t click[16] = {0x01, 0x0B, 0, 0, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 1};
  ASSERT_TRUE(down->entries.play(click, sizeof click, ScriptPlayback{}));
  EXPECT_EQ(Mask(c, 1, 1), 0u);
  EXPECT_EQ(Mask(c, 14, 1), 0u);
  EXPECT_EQ(Mask(c, 8, 1), 255u);
  // The played click is recorded again with the options it ran with, and
  // the drawing mode it leaves.
  ASSERT_EQ(recorded().size(), 46u);
  // Option bits: scattered, no antialias.
  EXPECT_EQ(bw::platform::LoadBE16(recorded().data() + 16), 0u);
  set_current_edit_area(&edit_area_stand_in());
  c->edit_area = nullptr;
}

TEST_F(MagicWandClickTest, AntialiasSoftensOnlyTheEdge) {
  canvas* c = Split();
  set_wand_antialias(true);
  ASSERT_TRUE(Click(c, 2, 3, kWandStyleNew));
  // Inside the region and away from its edges the pixel stays selected;
  // next to the black column it is partly selected.
  EXPECT_EQ(Mask(c, 3, 3), 0u);
  const uint32_t edge = Mask(c, 7, 3);
  EXPECT_GT(edge, 0u);
  EXPECT_LT(edge, 255u);
  EXPECT_EQ(Mask(c, 9, 3), 255u);
}

}  // namespace magic_wand_click_test
