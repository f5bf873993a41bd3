#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/colour/ColourScriptCommands.h"
#include "app/document/model/ColourRecords.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "rip/PackedColour.h"

using namespace bw::scriptcore;

namespace {

class ColourCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_host_for_tests();
    reset_script_command_specs_for_tests();
    register_colour_script_commands();
  }
  void TearDown() override {
    reset_script_command_specs_for_tests();
    reset_engine_host_for_tests();
  }
  static const ScriptCommandDecl& Decl(const char* name) {
    const ScriptCommandDecl* d = script_command_decl_named(name);
    EXPECT_NE(d, nullptr) << name;
    return *d;
  }
  static std::vector<uint8_t> Parse(const std::string& line, ScriptTextError* error) {
    std::vector<uint8_t> record;
    *error = parse_script_fields(Decl(line.substr(0, line.find(' ')).c_str()), line, &record);
    return record;
  }
};

// Both names read, print and play; the strokes that follow paint with the
// colour played (the dab state), in both of its forms.
TEST_F(ColourCommands, ReadPrintAndPlayIntoTheColoursStrokesPaintWith) {
  struct Case {
    const char* line;
    bool current;
    uint32_t rgb;
  } cases[] = {{"color red 200 green 30 blue 10", true, 0x00C81E0A},
               {"background_color red 1 green 2 blue 255", false, 0x000102FF}};
  for (const Case& c : cases) {
    ScriptTextError e{};
    const std::vector<uint8_t> record = Parse(c.line, &e);
    ASSERT_EQ(e, ScriptTextError::kNone) << c.line;
    EXPECT_EQ(record, encode_colour_record(c.current, c.rgb)) << c.line;
    std::string printed;
    ASSERT_TRUE(print_script_fields(Decl("color"), record.data(), record.size(), &printed));
    EXPECT_EQ(printed, c.line);
    ASSERT_NE(Decl("color").entries.play, nullptr);
    ASSERT_TRUE(Decl("color").entries.play(record.data(), record.size(), {})) << c.line;
  }
  uint32_t main = 0, background = 0;
  current_colours(&main, &background);
  EXPECT_EQ(main, 0x00C81E0Au);
  EXPECT_EQ(background, 0x000102FFu);
  const engine_host_variables& h = engine_host_store();
  EXPECT_EQ(h.dab.dab_colour, 0x00C81E0Au);
  EXPECT_EQ(h.dab.dab_second_colour, 0x000102FFu);
  EXPECT_EQ(h.current_colour_hls, rgb_to_hls(0x00C81E0A));
}

TEST_F(ColourCommands, BadLinesAndRecordsChangeNothing) {
  for (const char* line :
       {"color red 256 green 0 blue 0", "color red 1 green 2", "color green 1 red 2 blue 3",
        "color red 1 green 2 blue 3 more", "background_color red -1 green 0 blue 0"}) {
    ScriptTextError e{};
    EXPECT_TRUE(Parse(line, &e).empty()) << line;
    EXPECT_NE(e, ScriptTextError::kNone) << line;
  }
  set_current_colours(0x00123456, 0x00FFFFFF);
  std::vector<uint8_t> short_record = encode_colour_record(true, 0x00FF0000);
  short_record.pop_back();
  std::vector<uint8_t> wide = encode_colour_record(true, 0);
  wide[8] = 0x01;  // a colour beyond 0x00FFFFFF
  for (const auto& r : {short_record, wide})
    EXPECT_FALSE(Decl("color").entries.play(r.data(), r.size(), {}));
  EXPECT_EQ(engine_host_store().dab.dab_colour, 0x00123456u);
}

}  // namespace
