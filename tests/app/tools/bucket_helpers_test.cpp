// The paint bucket's helpers: its options published to the data sources,
// the Fill Selector's cell by fill source, and the custom-tile record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/tools/CustomTileRecord.h"
#include "app/tools/FillSelector.h"
#include "app/tools/PaintBucket.h"
#include "app/tools/ToolScriptCommands.h"
#include "app/tools/tools_wiring.h"
#include "platform/os/endian.h"
#include "support/data_source_log.h"

using namespace bw::scriptcore;

namespace bucket_helpers_test {

namespace tools = Quarn::Brushwerk::Tools;

struct Calls {
  std::vector<std::string> made;
  std::vector<uint8_t> written;
};
Calls& calls() {
  static Calls c;
  return c;
}

class BucketHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls() = Calls{};
    install_tools_services();
  }
  void TearDown() override {
    reset_tools_for_tests();
    bw::seams::install(DocumentScriptServices{});
  }
  // The selectors of the areas above the tools, as they would register.
  static void InstallSelectors() {
    tools::register_fill_selector_source(tools::kFillWithGradient,
                                         {[](const QDRect&, int32_t, uint16_t) -> int16_t {
                                            calls().made.push_back("gradient draw");
                                            return 7;
                                          },
                                          [](const QDRect&) -> int16_t {
                                            calls().made.push_back("gradient click");
                                            return 7;
                                          }});
    tools::register_fill_selector_source(tools::kFillWithWeave,
                                         {[](const QDRect&, int32_t, uint16_t) -> int16_t {
                                            calls().made.push_back("weave draw");
                                            return 5;
                                          },
                                          [](const QDRect&) -> int16_t {
                                            calls().made.push_back("weave click");
                                            return 5;
                                          }});
    tools::register_fill_selector_source(
        tools::kFillWithColour,
        {[](const QDRect& r, int32_t data, uint16_t flags) -> int16_t {
           calls().made.push_back("swatch draw " + std::to_string(r.right) + " " +
                                  std::to_string(data) + " " + std::to_string(flags));
           return 3;
         },
         [](const QDRect&) -> int16_t {
           calls().made.push_back("swatch click " + tools::fill_selector_state().swatch_title);
           return 1;
         }});
  }
};

TEST_F(BucketHelpersTest, PublishingSendsTheOptionsAsFixedValuesAndTheSwitchAsAState) {
  bwtest::DataSourceLog log;
  tools::PaintBucketState& s = tools::paint_bucket_state();
  s.feather = 3;
  s.tolerance = 40;
  s.antialias = 7;
  for (int pass = 0; pass < 2; ++pass) {
    tools::fill_tool_publish_options();
    EXPECT_EQ(log.cells[tools::kSourceBucketFeather], 196608) << pass;
    EXPECT_EQ(log.cells[tools::kSourceBucketTolerance], 40 * 65536) << pass;
    EXPECT_TRUE(log.states[tools::kSourceBucketAntialias]) << pass;
  }
  EXPECT_EQ(s.feather_fixed, 196608);
  EXPECT_EQ(s.tolerance_fixed, 40 * 65536);
  s.antialias = 0;
  tools::fill_tool_publish_options();
  EXPECT_FALSE(log.states[tools::kSourceBucketAntialias]);
}

TEST_F(BucketHelpersTest, TheFillSelectorFollowsTheFillSource) {
  InstallSelectors();
  tools::fill_selector_state().swatch_title = "Fill";
  const tools::FillSelectorCell cell{QDRect{0, 0, 20, 30}};
  const tools::FillSelectorItem item{9, 2};
  struct Case {
    int16_t source;
    int16_t drawn, clicked;
    std::vector<std::string> made;
  };
  const Case cases[] = {
      {tools::kFillWithColour, 3, 1, {"swatch draw 30 9 2", "swatch click Fill"}},
      {tools::kFillWithGradient, 7, 7, {"gradient draw", "gradient click"}},
      {tools::kFillWithCloneSource, 0, 0, {}},
      {tools::kFillWithWeave, 5, 5, {"weave draw", "weave click"}},
      {4, 0, 0, {}},
  };
  for (const Case& c : cases) {
    calls().made.clear();
    tools::paint_bucket_state().fill_source = c.source;
    EXPECT_EQ(tools::fill_selector_cell_draw(&cell, &item), c.drawn) << c.source;
    EXPECT_EQ(tools::fill_selector_cell_click(&cell, &item), c.clicked) << c.source;
    EXPECT_EQ(calls().made, c.made) << c.source;
    // No cell or item: nothing at all.
    EXPECT_EQ(tools::fill_selector_cell_draw(nullptr, &item), 0);
    EXPECT_EQ(tools::fill_selector_cell_click(&cell, nullptr), 0);
    EXPECT_EQ(calls().made, c.made) << c.source;
  }
  // Selectors not here: nothing drawn, no click taken.
  tools::reset_fill_selector_sources_for_tests();
  for (int16_t source : {0, 1, 3}) {
    tools::paint_bucket_state().fill_source = source;
    EXPECT_EQ(tools::fill_selector_cell_draw(&cell, &item), 0) << source;
    EXPECT_EQ(tools::fill_selector_cell_click(&cell, &item), 0) << source;
  }
}

// Each field as the recording's writer swaps it.
void write_big_endian(const void* data, int32_t size, int16_t kind) {
  const auto* p = static_cast<const uint8_t*>(data);
  auto put = [p](size_t width, size_t at) {
    for (size_t i = 0; i < width; ++i) calls().written.push_back(p[at + width - 1 - i]);
  };
  if (kind == 6) {
    put(2, 0);
    put(2, 2);
    put(4, 4);
    return;
  }
  const size_t width = kind == 1 ? 2 : 4;
  for (size_t at = 0; at < size_t(size); at += width) put(width, at);
}

TEST_F(BucketHelpersTest, TheCustomTileRecordIs36BytesWithItsSettingsRounded) {
  DocumentScriptServices scripts;
  scripts.write_script_field = &write_big_endian;
  bw::seams::install(scripts);
  tools::CustomTileSettings s;
  s.kind = 2;
  s.tile_colour = 0x00A0B0C0;
  s.byte_setting = 200;
  s.fixed_settings[0] = 0x18000;   // 1.5 -> 2
  s.fixed_settings[1] = 0x17FFF;   // just under -> 1
  s.fixed_settings[2] = -0x18000;  // -1.5 -> -1
  s.fixed_settings[3] = 10 << 16;
  s.fixed_settings[4] = 0;
  s.words[0] = -2;
  s.words[1] = 0x01020304;
  s.last_fixed_setting = 0x28000;  // 2.5 -> 3
  tools::custom_tile_record(s);
  const std::vector<uint8_t> expected{
      0x01, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24,              // 276, flags 0, 36
      0x00, 0x02, 0x00, 0xA0, 0xB0, 0xC0, 0x00, 0xC8,              // kind, colour, byte setting
      0x00, 0x02, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x0A, 0x00, 0x00,  // five rounded
      0xFF, 0xFF, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04,              // two words
      0x00, 0x03};
  EXPECT_EQ(calls().written, expected);
  ASSERT_EQ(expected.size(), size_t(tools::kCustomTileRecordLength));

  // Its line reads back to the same record.
  const ScriptCommandDecl* decl = nullptr;
  tools::register_custom_tile_script_command();
  decl = script_command_decl_of_type(tools::kRecordCustomTile);
  ASSERT_NE(decl, nullptr);
  EXPECT_EQ(decl->entries.play, nullptr);
  std::vector<std::string> lines;
  ASSERT_TRUE(decl->entries.print(expected.data(), expected.size(), &lines));
  ASSERT_EQ(lines.size(), 1u);
  ScriptLineContext line;
  line.line = lines[0];
  line.cursor = std::string("custom_tile").size();
  std::vector<uint8_t> again;
  ASSERT_TRUE(decl->entries.parse(&line, 0, &again)) << lines[0];
  EXPECT_EQ(again, expected) << lines[0];
  EXPECT_FALSE(decl->entries.print(expected.data(), expected.size() - 2, &lines));
}

}  // namespace bucket_helpers_test
