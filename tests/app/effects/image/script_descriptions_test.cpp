// The script editor's view of the effects whose records have their own
// layout: each field described at its place in the stream, with its label
// and range, and a record that is none described not at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "support/described_fields.h"
#include "support/script_text_bytes.h"

namespace script_descriptions_test {
namespace {

namespace sc = bw::scriptcore;

struct Described {
  int16_t label;
  int32_t at;  // from the record's start
  int32_t minimum = 0, maximum = 0;
};

TEST(EffectScriptDescriptions, EachFieldIsDescribedAtItsPlace) {
  install_effectsimage_services();
  ASSERT_TRUE(InitScriptEngine());
  constexpr int32_t kBase = 1000;
  struct Case {
    int16_t type;
    std::string text;
    std::vector<Described> fields;
  };
  const std::vector<Case> cases = {
      {sc::kRecordCustomTile,
       "custom_tile using 3 red1 10 green1 20 blue1 30 use_grout 1 blur_radius 2 blur_passes 2 "
       "thickness 1 brick_width 12 brick_height 6 angle 45.0 scale 10.5 threshold 128\n",
       {{0, 8},  // the pattern, an item of menu 527
        {414, 10},
        {415, 14, 0, 1},
        {416, 16, 1, 20},
        {417, 18, 0, 5},
        {418, 20, 1, 20},
        {419, 22, 2, 100},
        {420, 24, 2, 100},
        {55, 26, 0, 180 << 16},
        {231, 30, 1 << 16, 100 << 16},
        {297, 34, 1, 255}}},
      {sc::kRecordPathBlur,
       "path_blur bias 0.5 size 8\n  hex_data  0000000100000002\n",
       {{134, 8}}},
      {sc::kRecordImageWarp,
       "image_warp fields 2\n"
       "  vector_field type 1 x 0.50000 y 0.50000 dx 0.10000 dy -0.05000 radius 0.25000\n"
       "  vector_field type 3 x 0.25000 y 0.75000 dx -0.20000 dy 0.00000 radius 1.50000\n"
       "end_image_warp\n",
       {{148, 8, 0, 32767},
        {149, 10, 0, 3},
        {152, 12, -(1 << 30), INT32_MAX},
        {153, 16, -(1 << 30), INT32_MAX},
        {154, 20, INT32_MIN, INT32_MAX},
        {155, 24, INT32_MIN, INT32_MAX},
        {156, 28, 0, INT32_MAX},
        {149, 32, 0, 3},
        {152, 34},
        {153, 38},
        {154, 42},
        {155, 46},
        {156, 50}}},
      {sc::kRecordCreateDropShadow,
       "create_drop_shadow dx 5 dy 7 collapse 0 opacity 0.625 radius 2.0 angle 2.0 thinness "
       "0.45\n",
       {{259, 8, 1, 0},
        {260, 10, 1, 0},
        {261, 12},
        {262, 14, 1, 0},
        {263, 16},
        {264, 20},
        {265, 24}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool ok = false;
    const std::vector<uint8_t> record = bwtest::ImportScriptText(c.text, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(int16_t(bw::platform::LoadBE16(record.data())), c.type);
    const sc::ScriptCommandDecl* decl = sc::script_command_decl_of_type(c.type);
    ASSERT_NE(decl, nullptr);
    ASSERT_NE(decl->entries.describe, nullptr);
    static std::vector<sc::ScriptFieldDescription> seen;
    seen.clear();
    bwtest::capture_described_fields(
        [](const sc::ScriptFieldDescription& f) { seen.push_back(f); });
    EXPECT_TRUE(decl->entries.describe(record.data(), record.size(), kBase));
    // Cut short, the record is none: nothing is described.
    const size_t described = seen.size();
    EXPECT_FALSE(decl->entries.describe(record.data(), record.size() - 2, kBase));
    bwtest::capture_described_fields(nullptr);
    EXPECT_EQ(seen.size(), described);
    ASSERT_EQ(described, c.fields.size());
    for (size_t i = 0; i < described; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(seen[i].label, c.fields[i].label);
      EXPECT_EQ(seen[i].position, kBase + c.fields[i].at);
      if (c.fields[i].minimum != 0 || c.fields[i].maximum != 0) {
        EXPECT_EQ(seen[i].minimum, c.fields[i].minimum);
        EXPECT_EQ(seen[i].maximum, c.fields[i].maximum);
      }
    }
    if (c.type == sc::kRecordCustomTile) {
      EXPECT_EQ(seen[0].menu_id, 527);
    }
  }
  reset_effectsimage_for_tests();
}

}  // namespace
}  // namespace script_descriptions_test
