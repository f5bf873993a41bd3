#include "app/document/commands/LayerScripts.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ApplicationSeams.h"
#include "app/document/seams/ModelSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/wiring.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/document/commands/LayerAttributes.h"
#include "app/document/commands/LayerControls.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"

using namespace doctest;

namespace {

// Parses lines[0], taking continuation lines from the rest.
LayerScriptError parse(const std::vector<std::string>& lines, std::vector<uint8_t>* record) {
  size_t at = 1;
  return parse_layer_script_line(
      lines[0],
      [&](std::string* line) {
        if (at >= lines.size()) return false;
        *line = lines[at++];
        return true;
      },
      record);
}

std::vector<std::string> print(const std::vector<uint8_t>& record) {
  std::vector<std::string> lines;
  EXPECT_TRUE(print_layer_script_record(record.data(), record.size(), &lines));
  return lines;
}

TEST(LayerScripts, EveryCommandRoundTripsThroughItsText) {
  const std::vector<std::vector<std::string>> cases = {
      {"floating_item_masking 2"},
      {"floating_background_masking 3"},
      {"floating_group_items"},
      {"floating_ungroup_items"},
      {"drop_command"},
      {"drop_all"},
      {"floating_bring_to_front"},
      {"floating_send_to_back"},
      {"floating_forward_one"},
      {"floating_backward_one"},
      {"floating_restore_frisket"},
      {"trim"},
      {"collapse"},
      {"drop_with_mask checked"},
      {"show_selection_marquee unchecked"},
      {"shape_fill is_on 1"},
      {"liquid_ink_options threshold 0.50000 amount 1.25000"},
      {"floating_opacity 0.25"},
      {"compositing_method 12"},
      {"depth_compositing_method 2"},
      {"floating_feather 3.5"},
      {"floating_select \"Sky\""},
      {"floating_name_and_options \"Layer 2\" top -4 left 7 algorithm 3"},
      {"floating_open_group"},
      {"floating_close_group"},
      {"shape_linewidth 12.75"},
      {"floater_move item_size 4", "  string_data  (0)~", "  floater_move2 to_size 2",
       "  string_data  @~"},
      {"floater_list_attributes open 1 visible 0 item_size 2", "  string_data  ^~"},
      {"auto_select_layer checked"},
      {"preserve_transparency unchecked"},
      {"pick_up_underlying_color checked"},
  };
  std::set<std::string> names;
  for (const auto& lines : cases) {
    SCOPED_TRACE(lines[0]);
    names.insert(lines[0].substr(0, lines[0].find(' ')));
    std::vector<uint8_t> record;
    ASSERT_EQ(parse(lines, &record), LayerScriptError::kNone);
    const std::vector<std::string> printed = print(record);
    std::vector<uint8_t> again;
    ASSERT_EQ(parse(printed, &again), LayerScriptError::kNone);
    EXPECT_EQ(again, record);
  }
  // Every registered name is covered.
  for (const LayerScriptCommand& c : layer_script_commands()) {
    EXPECT_TRUE(names.count(c.name)) << c.name;
    if (c.second_name != nullptr) {
      EXPECT_TRUE(names.count(c.second_name)) << c.second_name;
    }
  }
  EXPECT_EQ(layer_script_commands().size(), 26u);
}

TEST(LayerScripts, StoredForms) {
  std::vector<uint8_t> r;
  ASSERT_EQ(parse({"floating_select \"Tree\""}, &r), LayerScriptError::kNone);
  EXPECT_EQ(r, (std::vector<uint8_t>{0, 90, 0, 0, 0, 0, 0, 14, 4, 'T', 'r', 'e', 'e', 0}));
  ASSERT_EQ(parse({"floating_opacity 1.5"}, &r), LayerScriptError::kNone);
  EXPECT_EQ(r, (std::vector<uint8_t>{0, 98, 0, 0, 0, 0, 0, 12, 0, 1, 0, 0}));
  ASSERT_EQ(parse({"floating_feather -3"}, &r), LayerScriptError::kNone);
  EXPECT_EQ(r, (std::vector<uint8_t>{0, 97, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0}));
  ASSERT_EQ(parse({"drop_with_mask checked"}, &r), LayerScriptError::kNone);
  EXPECT_EQ(r, (std::vector<uint8_t>{0, 6, 0, 66, 0, 0, 0, 10, 0, 1}));
  ASSERT_EQ(parse({"floating_send_to_back"}, &r), LayerScriptError::kNone);
  EXPECT_EQ(r, (std::vector<uint8_t>{0, 94, 0, 0, 0, 0, 0, 8}));
}

TEST(LayerScripts, LongPathPrintsInPiecesOf64) {
  const std::string path(130, '7');
  std::vector<std::string> lines = {"floater_list_attributes open 0 visible 1 item_size 130",
                                    "  string_data  " + path.substr(0, 64),
                                    "  string_data  " + path.substr(64, 64),
                                    "  string_data  " + path.substr(128)};
  std::vector<uint8_t> r;
  ASSERT_EQ(parse(lines, &r), LayerScriptError::kNone);
  const std::vector<std::string> printed = print(r);
  ASSERT_EQ(printed.size(), 4u);
  EXPECT_EQ(printed[1], "  string_data  " + path.substr(0, 64));
  EXPECT_EQ(printed[3], "  string_data  77");
}

TEST(LayerScripts, BadLinesFailWithTheirErrorAndWriteNothing) {
  struct Case {
    std::vector<std::string> lines;
    LayerScriptError error;
  } cases[] = {
      {{"drop_with_mask maybe"}, LayerScriptError::kNotAChoice},
      {{"floating_opacity"}, LayerScriptError::kLineEndedEarly},
      {{"floating_opacity half"}, LayerScriptError::kNotANumber},
      {{"trim now"}, LayerScriptError::kTextLeft},
      {{"shape_fill on 1"}, LayerScriptError::kWrongKeyword},
      {{"floater_list_attributes open 1 visible 1 item_size 4"}, LayerScriptError::kScriptEnded},
      {{"floater_list_attributes open 1 visible 1 item_size 4", "  other  abcd"},
       LayerScriptError::kWrongKeyword},
      {{"floater_list_attributes open 1 visible 1 item_size 2", "  string_data  a\x01"},
       LayerScriptError::kControlCharacter},
      {{"floater_list_attributes open 1 visible 1 item_size 2", "  string_data  abc"},
       LayerScriptError::kTextLeft},
      // A block far larger than any layer path is refused before anything
      // is reserved for it.
      {{"floater_move item_size 100000000"}, LayerScriptError::kOutOfRange},
      {{"floating_frobnicate"}, LayerScriptError::kUnknownCommand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    std::vector<uint8_t> r = {9};
    EXPECT_EQ(parse(c.lines, &r), c.error);
    EXPECT_EQ(r, std::vector<uint8_t>{9});
  }
}

// Operation 4: one description per labelled field, placed in the stream
// from the record's start; commands without labels describe nothing.
TEST(LayerScripts, ListDescribesEachLabelledField) {
  static std::vector<ScriptFieldDescription> seen;
  install_seam_member(&DocumentScriptServices::describe_field,
                      [](const ScriptFieldDescription& f) { seen.push_back(f); });
  struct Field {
    int16_t kind, label;
    int32_t offset, size, minimum, maximum, step;
    int16_t menu, items;
  };
  struct Case {
    std::string line;
    std::vector<Field> fields;
  } cases[] = {
      {"floating_item_masking 2", {{kFieldInteger16, 114, 8, 2, 1, 3, 0, 0, 0}}},
      {"drop_with_mask checked", {{kFieldBoolean16, 117, 8, 2, 0, 0, 0, 0, 0}}},
      {"show_selection_marquee checked", {{kFieldBoolean16, 118, 8, 2, 0, 0, 0, 0, 0}}},
      {"shape_fill is_on 1", {{kFieldBoolean16, 106, 8, 2, 0, 0, 0, 0, 0}}},
      {"floating_opacity 0.5", {{kFieldFixedStep, 119, 8, 4, 0, 65536, 256, 0, 0}}},
      {"compositing_method 3", {{kFieldMenuItem, 0, 8, 2, 0, 0, 0, 132, 26}}},
      {"depth_compositing_method 1", {{kFieldMenuItem, 0, 8, 2, 0, 0, 0, 212, 4}}},
      {"floating_feather 2", {{kFieldFixedStep, 120, 8, 4, 0, 50 * 65536, 6554, 0, 0}}},
      {"shape_linewidth 2", {{kFieldFixedStep, 120, 8, 4, 0, 50 * 65536, 6554, 0, 0}}},
      {"floating_select \"Tree\"", {{kFieldString, 121, 8, 6, 0, 0, 0, 0, 0}}},
      {"floating_name_and_options \"Sky\" top 1 left 2 algorithm 3",
       {{kFieldInteger16, 122, 8, 2, -32767, 32767, 0, 0, 0},
        {kFieldInteger16, 123, 10, 2, -32767, 32767, 0, 0, 0},
        {kFieldMenuItem, 0, 12, 2, 0, 0, 0, 132, 26},
        {kFieldString, 124, 14, 4, 0, 0, 0, 0, 0}}},
      {"auto_select_layer checked", {{kFieldBoolean16, 438, 8, 2, 0, 0, 0, 0, 0}}},
      {"preserve_transparency checked", {{kFieldBoolean16, 439, 8, 2, 0, 0, 0, 0, 0}}},
      {"pick_up_underlying_color checked", {{kFieldBoolean16, 483, 8, 2, 0, 0, 0, 0, 0}}},
      {"drop_all", {}},
      {"liquid_ink_options threshold 0.5 amount 1", {}},
      {"floater_list_attributes open 1 visible 0 item_size 2", {}},
  };
  constexpr int32_t kBase = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> lines = {c.line};
    if (c.line.starts_with("floater_list")) lines.push_back("  string_data  ^~");
    std::vector<uint8_t> r;
    ASSERT_EQ(parse(lines, &r), LayerScriptError::kNone);
    seen.clear();
    EXPECT_TRUE(list_layer_script_record(r.data(), r.size(), kBase));
    ASSERT_EQ(seen.size(), c.fields.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      const Field& w = c.fields[i];
      const ScriptFieldDescription& f = seen[i];
      EXPECT_EQ(f.kind, w.kind) << i;
      EXPECT_EQ(f.label, w.label) << i;
      EXPECT_EQ(f.position, kBase + w.offset) << i;
      EXPECT_LE(f.position - kBase + f.size, static_cast<int32_t>(r.size())) << i;
      EXPECT_EQ(f.size, w.size) << i;
      EXPECT_EQ(f.minimum, w.minimum) << i;
      EXPECT_EQ(f.maximum, w.maximum) << i;
      EXPECT_EQ(f.step, w.step) << i;
      EXPECT_EQ(f.menu_id, w.menu) << i;
      EXPECT_EQ(f.item_count, w.items) << i;
    }
  }
  // A malformed record describes nothing.
  const std::vector<uint8_t> short_length = {0, 98, 0, 0, 0, 0, 0, 10, 0, 1};
  seen.clear();
  EXPECT_FALSE(list_layer_script_record(short_length.data(), short_length.size(), 0));
  EXPECT_TRUE(seen.empty());
  reset_document_seams_for_tests();
}

struct PlayFakes {
  static inline std::map<int32_t, int32_t> values;
  static void install() {
    values.clear();
    reset_layer_control_values_for_tests();
    install_seam_member(&DocumentApplicationServices::set_data_source_value,
                        [](int32_t id, int32_t v, bool) { values[id] = v; });
    install_seam_member(&DocumentModelServices::push_undo_entry,
                        [](canvas*, int16_t, int16_t, uint8_t) -> base_undo_stack_entry* {
                          static undo_stack_entry entry;
                          return &entry;
                        });
  }
};

TEST(LayerScripts, CompositingMethodPlaysByScriptVersion) {
  Document d;
  PlayFakes::install();
  layer* l = add_layer(d.doc, "a");
  d.doc->current_floater = l;
  std::vector<uint8_t> r;
  ASSERT_EQ(parse({"compositing_method 26"}, &r), LayerScriptError::kNone);
  EXPECT_TRUE(play_layer_script_record(r.data(), r.size(), LayerScriptPlayback{0}));
  EXPECT_EQ(l->composite_method, 25);
  l->composite_method = 4;
  EXPECT_FALSE(play_layer_script_record(r.data(), r.size(), LayerScriptPlayback{5}));
  EXPECT_EQ(l->composite_method, 4);

  // A refused depth method changes nothing.
  l->depth_method = 1;
  ASSERT_EQ(parse({"depth_compositing_method 4"}, &r), LayerScriptError::kNone);
  EXPECT_FALSE(play_layer_script_record(r.data(), r.size(), LayerScriptPlayback{}));
  EXPECT_EQ(l->depth_method, 1);
}

// A group whose visibility cannot be changed (no undo entry) fails the
// record, which is not recorded again.
TEST(LayerScripts, RefusedGroupVisibilityFailsAndIsNotRecorded) {
  Document d;
  PlayFakes::install();
  static cruiser* target = nullptr;
  static int writes = 0;
  writes = 0;
  cruiser_group* g = add_group(d.doc, "g", true);
  add_layer(g, "a");
  target = g;
  install_seam_member(
      &DocumentModelServices::push_undo_entry,
      [](canvas*, int16_t, int16_t, uint8_t) -> base_undo_stack_entry* { return nullptr; });
  install_seam_member(&DocumentScriptServices::resolve_layer_path,
                      [](const uint8_t*, size_t, bool*, int16_t*) { return target; });
  install_seam_member(&DocumentScriptServices::write_script_field,
                      [](const void*, int32_t, int16_t) { ++writes; });
  std::vector<uint8_t> r;
  ASSERT_EQ(
      parse({"floater_list_attributes open 1 visible 0 item_size 4", "  string_data  (0)~"}, &r),
      LayerScriptError::kNone);
  EXPECT_FALSE(play_layer_script_record(r.data(), r.size(), LayerScriptPlayback{}));
  EXPECT_EQ(g->flags & kFloaterHidden, 0u);
  EXPECT_EQ(writes, 0);
}

TEST(LayerScripts, MalformedRecordsAreRefused) {
  const std::vector<uint8_t> short_length = {0, 98, 0, 0, 0, 0, 0, 10, 0, 1};
  const std::vector<uint8_t> huge_block = {0, 1, 0, 2, 0, 0, 0, 16, 1, 1, 0x7F, 0, 0, 0, 0, 0};
  std::vector<std::string> lines;
  EXPECT_FALSE(print_layer_script_record(short_length.data(), short_length.size(), &lines));
  EXPECT_FALSE(print_layer_script_record(huge_block.data(), huge_block.size(), &lines));
  EXPECT_FALSE(play_layer_script_record(short_length.data(), 4, LayerScriptPlayback{}));
  EXPECT_TRUE(lines.empty());
}

}  // namespace
