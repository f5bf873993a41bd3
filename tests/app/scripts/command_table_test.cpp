#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/document/model/ScriptCommands.h"
#include "app/scripts/RecordStream.h"
#include "app/scripts/ScriptRegistry.h"
#include "app/scripts/ScriptText.h"
#include "platform/endian.h"
#include "support/script_engine.h"
#include "support/test_env.h"

namespace {

class CommandSpecs : public ::testing::Test {
 protected:
  void SetUp() override { bwtest::InstallScriptEngine(); }

  // The text of stored records; false when the export stops at a record.
  static bool Print(const std::vector<uint8_t>& bytes, std::string* text) {
    record_stream* r = open_memory_record_stream(bytes);
    const bool complete = export_script_as_text(r, text, false);
    delete r;
    return complete;
  }
  // The records of a text script; false when a line is refused.
  static bool Parse(const std::string& text, std::vector<uint8_t>* bytes) {
    record_stream* w = create_record_stream(StreamMedium::kMemory);
    const bool ok = import_text_script_bytes(w, std::vector<uint8_t>(text.begin(), text.end()));
    finish_record_stream(w);
    *bytes = record_stream_bytes(w);
    close_record_stream(w);
    delete w;
    return ok;
  }
  // Printed, then parsed back: the same bytes.
  static void ExpectRoundTrip(const std::vector<uint8_t>& bytes, const std::string& what) {
    std::string text;
    ASSERT_TRUE(Print(bytes, &text)) << what;
    std::vector<uint8_t> again;
    ASSERT_TRUE(Parse(text, &again)) << what << ": " << text;
    EXPECT_EQ(again, bytes) << what << ": " << text;
  }
};

std::vector<uint8_t> header_only(int16_t type, uint16_t flags) {
  std::vector<uint8_t> r(8, 0);
  bw::platform::StoreBE16(r.data(), static_cast<uint16_t>(type));
  bw::platform::StoreBE16(r.data() + 2, flags);
  bw::platform::StoreBE32(r.data() + 4, 8);
  return r;
}

TEST_F(CommandSpecs, OrdersNamesTypesAndParametersAreEachTakenOnce) {
  std::set<int32_t> orders;
  std::map<std::string, int> names;
  std::set<int16_t> types, parameters;
  for (const ScriptCommandSpec& s : script_command_specs()) {
    EXPECT_TRUE(orders.insert(s.order).second) << s.order;
    if (s.name != nullptr) ++names[s.name];
    if (s.second_name != nullptr) ++names[s.second_name];
    if (s.type >= 0)
      EXPECT_TRUE(types.insert(s.type).second) << s.type;
    else
      EXPECT_TRUE(parameters.insert(s.parameter).second) << s.parameter;
  }
  // The table's places: 483 rows and Copy Merged after them.
  EXPECT_EQ(orders.size(), 484u);
  EXPECT_EQ(*orders.begin(), 0);
  EXPECT_EQ(*orders.rbegin(), 483);
  // Two names the table has always given twice: the playback point and its
  // mode record, and a slider of two parameters; the first one read wins.
  std::map<std::string, int> twice;
  for (const auto& [name, count] : names)
    if (count > 1) twice[name] = count;
  EXPECT_EQ(twice, (std::map<std::string, int>{{"n_multi_slider", 2}, {"stroke_playback", 2}}));
}

TEST_F(CommandSpecs, HeaderOnlyCommandsPrintTheirNameAndReadItBack) {
  int round_trips = 0;
  for (const ScriptCommandSpec& s : script_command_specs()) {
    if (s.entries.play == nullptr || s.name == nullptr || s.type < 0) continue;
    // The playback-mode record's name reads as the playback point, which
    // was registered first.
    if (script_command_spec_named(s.name) != &s) continue;
    // A pair keeps 1 in the flags for its first name, 0 for the second.
    const std::vector<uint16_t> flag_sets =
        s.second_name != nullptr ? std::vector<uint16_t>{1, 0} : std::vector<uint16_t>{0};
    for (uint16_t flags : flag_sets) {
      const std::vector<uint8_t> record = header_only(s.type, flags);
      std::string text;
      // A command whose record has a payload refuses the bare header.
      if (!Print(record, &text) || text.empty()) continue;
      // What the line reads as (a command may keep a flag of its own in
      // the header) prints the same line and reads back the same.
      std::vector<uint8_t> read;
      ASSERT_TRUE(Parse(text, &read)) << s.name << ": " << text;
      std::string again;
      ASSERT_TRUE(Print(read, &again)) << s.name;
      EXPECT_EQ(again, text) << s.name;
      ExpectRoundTrip(read, s.name);
      ++round_trips;
    }
  }
  // Watercolour, transforms, undo, the tool modes and the session markers
  // among them.
  EXPECT_GE(round_trips, 15);
}

TEST_F(CommandSpecs, EveryFamilyReadsBackWhatItPrints) {
  // One script a family's lines at a time, as each family prints them.
  const std::vector<std::string> scripts = {
      "thinness_slider 50 percent\nbuild\n",
      "stroke_start\npnt x   10.00 y   20.50 time 3 prs 0.50 tlt 0.00 brg 0.00 whl 0.00 rot "
      "0.00\nstroke_end\n",
      "variant \"Oils\" \"Brushes\" \"Round\"\nrestore_current_variant\nmethod 5\n",
      "new_tool 30\nsub_tool tool 16 subindex 4\n",
      "paint_bucket_limit_rect top 0 left 0 bottom 10 right 10\npaint_bucket_click_3 x 3 y 4\n",
      "dry_water_color_layer\ncreate_new_liquid_ink_layer\n",
      "trim\nfloating_select \"Layer 1\"\n",
      "cut\npaste\nundo\nredo\n",
      "create_floater x 1 y 2 width 30 height 40\nconvert_to_floater\nfree_transform\n",
  };
  for (const std::string& script : scripts) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Parse(script, &bytes)) << script;
    ExpectRoundTrip(bytes, script);
  }
}

TEST_F(CommandSpecs, ACommandNotInTheBuildIsRefusedAndItsRecordsPassedOver) {
  const ScriptCommandSpec* blur = script_command_spec_named("motion_blur");
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->entries.play, nullptr);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(Parse("motion_blur\n", &bytes));
  EXPECT_EQ(last_script_import_error().code, kScriptCommandUnavailable);
  std::string text;
  EXPECT_TRUE(Print(header_only(blur->type, 0), &text));
  EXPECT_EQ(text, "");
}

// A switch whose owner is not built reads and prints through the engine's
// own check-state form, and its record plays as not available: passed over.
TEST_F(CommandSpecs, AnUnbuiltSwitchKeepsItsLinesAndIsPassedOverInPlay) {
  const ScriptCommandSpec* spec = script_command_spec_named("grain_inverted");
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(spec->entries.play, nullptr);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Parse("grain_inverted checked\ndirectional_grain unchecked\n", &bytes));
  ExpectRoundTrip(bytes, "switches");
  record_stream* r = open_memory_record_stream(bytes);
  ScriptRecordHeader h;
  ASSERT_EQ(session_get_bytes(r, &h, kScriptRecordHeaderBytes, kSwapHeader), 0);
  const ParameterEntry* entry = parameter_entry(4);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->handler(kScriptPlay, r, &h, nullptr, 0));
  // The whole record was passed over: the next one follows.
  ASSERT_EQ(session_get_bytes(r, &h, kScriptRecordHeaderBytes, kSwapHeader), 0);
  EXPECT_EQ(h.flags & 0xFF, 151);
  delete r;
}

}  // namespace
