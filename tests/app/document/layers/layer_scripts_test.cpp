#include "app/document/document_wiring.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/undo/UndoStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/document/layers/CommitCollapse.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/ReferenceScripts.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "support/data_source_log.h"
#include "support/described_fields.h"

using namespace bw::scriptcore;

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

// --- Stored records to text and back ---

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// A layer-family record: the command's header, then the payload.
std::vector<uint8_t> layer_record(const char* name, int16_t flags,
                                  const std::vector<uint8_t>& payload) {
  for (const LayerScriptCommand& c : layer_script_commands()) {
    if (std::string(c.name) != name) continue;
    std::vector<uint8_t> r;
    append_record_int16(&r, c.type);
    append_record_int16(&r, c.type == kRecordParameter ? c.parameter : flags);
    append_record_int32(&r, static_cast<int32_t>(8 + payload.size()));
    r.insert(r.end(), payload.begin(), payload.end());
    return r;
  }
  ADD_FAILURE() << name;
  return {};
}
std::vector<uint8_t> i16(int16_t v) {
  std::vector<uint8_t> r;
  append_record_int16(&r, v);
  return r;
}
std::vector<uint8_t> i32(int32_t v) {
  std::vector<uint8_t> r;
  append_record_int32(&r, v);
  return r;
}
std::vector<uint8_t> floats(float a, float b) {
  std::vector<uint8_t> r = i32(static_cast<int32_t>(std::bit_cast<uint32_t>(a)));
  const std::vector<uint8_t> second = i32(static_cast<int32_t>(std::bit_cast<uint32_t>(b)));
  r.insert(r.end(), second.begin(), second.end());
  return r;
}
std::vector<uint8_t> name_options(const std::string& name, int16_t top, int16_t left,
                                  int16_t algorithm) {
  std::vector<uint8_t> r;
  for (int16_t v : {top, left, algorithm}) append_record_int16(&r, v);
  append_record_counted(&r, name);
  return r;
}
std::vector<uint8_t> counted(const std::string& name) {
  std::vector<uint8_t> r;
  append_record_counted(&r, name);
  return r;
}
std::vector<uint8_t> bytes_of(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Prints a stored record and parses the text back to its stored form; false
// when printing or parsing refuses.
using RoundTrip = std::function<bool(const std::vector<uint8_t>&, std::vector<uint8_t>*)>;

const RoundTrip kLayerFamily = [](const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
  std::vector<std::string> lines;
  if (!print_layer_script_record(in.data(), in.size(), &lines)) return false;
  return parse(lines, out) == LayerScriptError::kNone;
};
const RoundTrip kCreateFloater = [](const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
  CreateFloaterRecord r, back;
  if (!decode_create_floater(in.data(), in.size(), &r)) return false;
  if (parse_create_floater_line(print_create_floater(r), &back) != ScriptLineError::kNone)
    return false;
  out->resize(kCreateFloaterRecordBytes);
  encode_create_floater(back, out->data());
  return true;
};
const RoundTrip kSetTransform = [](const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
  SetTransformRecord r, back;
  if (!decode_set_transform(in.data(), in.size(), &r)) return false;
  if (parse_set_transform(text_lines(print_set_transform(r)), &back) != ScriptLineError::kNone)
    return false;
  *out = encode_set_transform(back);
  return true;
};
const RoundTrip kPlace = [](const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
  PlaceRecord r, back;
  if (!decode_place(in.data(), in.size(), &r)) return false;
  if (parse_place(text_lines(print_place(r)), &back) != ScriptLineError::kNone) return false;
  *out = encode_place(back);
  return true;
};
const RoundTrip kDuplicate = [](const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
  DuplicateTransformRecord r, back;
  if (!decode_set_duplicate_transform(in.data(), in.size(), &r)) return false;
  const std::string text = print_set_duplicate_transform(r);
  if (parse_set_duplicate_transform(text_lines(text)[0], &back) != ScriptLineError::kNone)
    return false;
  *out = encode_set_duplicate_transform(back);
  return true;
};

layer_transform words_with_negatives() {
  layer_transform t;
  const int32_t words[12] = {-1, -32768, -65535, -98305,    0x10000,   -3,
                             1,  32767,  -7,     INT32_MIN, INT32_MAX, -123457};
  for (int i = 0; i < 12; ++i) t.words[i] = words[i];
  return t;
}

// Every record printed as text reads back to the same bytes: names with
// quotes, floats five decimals cannot hold, negative 16.16 words, doubles
// beyond two decimals, across every record type of the layer and reference
// families.
TEST(LayerScripts, EveryPrintedRecordReadsBackToTheSameBytes) {
  SetTransformRecord set;
  set.retain_mask = 1;
  set.interpolation = 2;
  set.transform = words_with_negatives();
  PlaceRecord place;
  place.pyramid = 1;
  place.transform = words_with_negatives();
  place.path = "/pics/the \"best\" sky.tif";
  DuplicateTransformRecord dup{-1.0 / 3, 1e-7, 0x10001, 656, -89.999999, 359.123456789};
  std::vector<uint8_t> create(kCreateFloaterRecordBytes);
  encode_create_floater(CreateFloaterRecord{true, -200, 300, 32000, 5}, create.data());

  const struct {
    const char* what;
    std::vector<uint8_t> record;
    const RoundTrip& trip;
  } cases[] = {
      {"masking", layer_record("floating_item_masking", 0, i16(3)), kLayerFamily},
      {"group", layer_record("floating_group_items", 1, {}), kLayerFamily},
      {"ungroup", layer_record("floating_group_items", 0, {}), kLayerFamily},
      {"drop", layer_record("drop_command", 0, {}), kLayerFamily},
      {"drop all", layer_record("drop_all", 0, {}), kLayerFamily},
      {"front", layer_record("floating_bring_to_front", 1, {}), kLayerFamily},
      {"backward", layer_record("floating_forward_one", 0, {}), kLayerFamily},
      {"frisket", layer_record("floating_restore_frisket", 0, {}), kLayerFamily},
      {"trim", layer_record("trim", 0, {}), kLayerFamily},
      {"collapse", layer_record("collapse", 0, {}), kLayerFamily},
      {"drop with mask", layer_record("drop_with_mask", 0, i16(1)), kLayerFamily},
      {"marquee", layer_record("show_selection_marquee", 0, i16(0)), kLayerFamily},
      {"shape fill", layer_record("shape_fill", 0, i16(1)), kLayerFamily},
      {"liquid ink", layer_record("liquid_ink_options", 0, floats(0.1f, 9.999999f)), kLayerFamily},
      {"liquid ink tiny", layer_record("liquid_ink_options", 0, floats(-1e-30f, 1e-7f)),
       kLayerFamily},
      {"liquid ink zero", layer_record("liquid_ink_options", 0, floats(-0.0f, 0.0f)), kLayerFamily},
      {"opacity", layer_record("floating_opacity", 0, i32(0x8001)), kLayerFamily},
      {"composite", layer_record("compositing_method", 0, i16(26)), kLayerFamily},
      {"depth", layer_record("depth_compositing_method", 0, i16(4)), kLayerFamily},
      {"feather", layer_record("floating_feather", 0, i32(50 * 65536 - 1)), kLayerFamily},
      {"select", layer_record("floating_select", 0, counted("say \"hi\" \"\"")), kLayerFamily},
      {"select empty", layer_record("floating_select", 0, counted("")), kLayerFamily},
      {"name", layer_record("floating_name_and_options", 0, name_options("\"", -32767, 32767, 5)),
       kLayerFamily},
      {"long name",
       layer_record("floating_name_and_options", 0, name_options(std::string(255, '"'), 1, 2, 0)),
       kLayerFamily},
      {"open group", layer_record("floating_open_group", 1, {}), kLayerFamily},
      {"close group", layer_record("floating_open_group", 0, {}), kLayerFamily},
      {"line width", layer_record("shape_linewidth", 0, i32(100 * 65536)), kLayerFamily},
      {"auto select", layer_record("auto_select_layer", 0, i16(1)), kLayerFamily},
      {"preserve", layer_record("preserve_transparency", 0, i16(0)), kLayerFamily},
      {"pick up", layer_record("pick_up_underlying_color", 0, i16(1)), kLayerFamily},
      {"create floater", create, kCreateFloater},
      {"free transform", encode_simple_reference_record(kRecordFreeTransform), nullptr},
      {"set transform", encode_set_transform(set), kSetTransform},
      {"place", encode_place(place), kPlace},
      {"duplicate", encode_set_duplicate_transform(dup), kDuplicate},
  };
  std::vector<uint8_t> move, list;
  record_floater_move(&move, bytes_of("\"(0)~\xC3\xA9"), bytes_of(std::string(130, '@')));
  record_list_attributes(&list, bytes_of("^~"), true, false);
  std::vector<std::pair<const char*, std::vector<uint8_t>>> blocks = {{"move", move},
                                                                      {"list", list}};
  std::set<int32_t> types;
  const auto check = [&](const char* what, const std::vector<uint8_t>& record,
                         const RoundTrip& trip) {
    SCOPED_TRACE(what);
    ASSERT_GE(record.size(), 8u);
    const int32_t type = int32_t(record[0]) << 8 | record[1];
    types.insert(type << 16 | (type == kRecordParameter ? int32_t(record[2]) << 8 | record[3] : 0));
    if (!trip) return;  // header alone: nothing to print
    std::vector<uint8_t> back;
    ASSERT_TRUE(trip(record, &back));
    EXPECT_EQ(back, record);
  };
  for (const auto& c : cases) check(c.what, c.record, c.trip);
  for (const auto& [what, record] : blocks) check(what, record, kLayerFamily);
  // Every layer command's record type (and parameter) is covered.
  for (const LayerScriptCommand& c : layer_script_commands())
    EXPECT_TRUE(types.count(int32_t(c.type) << 16 | (c.type == kRecordParameter ? c.parameter : 0)))
        << c.name;
}

// A record no line can give is not printed (its text would read back
// changed), and one holding a value that is no number is malformed.
TEST(LayerScripts, RecordsWhoseTextWouldNotReadBackAreNotPrinted) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::vector<uint8_t>> refused = {
      layer_record("liquid_ink_options", 0, floats(nan, 1.0f)),
      layer_record("liquid_ink_options", 0, floats(0.5f, std::numeric_limits<float>::infinity())),
      layer_record("liquid_ink_options", 0, floats(2.5f, 1.0f)),
      layer_record("floating_opacity", 0, i32(-1)),
      layer_record("compositing_method", 0, i16(27)),
      layer_record("trim", 3, {}),
      layer_record("floating_group_items", 2, {}),
      layer_record("floating_select", 0, counted("two\nlines")),
      layer_record("floating_name_and_options", 0, name_options("a", -32768, 0, 0)),
  };
  std::vector<uint8_t> pad = layer_record("floating_select", 0, counted("ab"));
  pad.back() = 'x';  // the pad byte after a name of even length
  refused.push_back(pad);
  for (const std::vector<uint8_t>& r : refused) {
    std::vector<std::string> lines;
    EXPECT_FALSE(print_layer_script_record(r.data(), r.size(), &lines));
    EXPECT_TRUE(lines.empty());
  }
  EXPECT_FALSE(play_layer_script_record(refused[0].data(), refused[0].size(), {}));
  // A check state of any value other than 0 is "checked".
  const std::vector<uint8_t> two = layer_record("drop_with_mask", 0, i16(2));
  std::vector<std::string> lines;
  ASSERT_TRUE(print_layer_script_record(two.data(), two.size(), &lines));
  EXPECT_EQ(lines, std::vector<std::string>{"drop_with_mask checked"});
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
  // The largest 32-bit number is still held to the field's range.
  ASSERT_EQ(parse({"floating_item_masking 2147483647"}, &r), LayerScriptError::kNone);
  EXPECT_EQ(r, (std::vector<uint8_t>{0, 99, 0, 1, 0, 0, 0, 10, 0, 3}));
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
      // A name no printed line could carry back.
      {{"floating_select \"a\x01b\""}, LayerScriptError::kControlCharacter},
      {{"floating_select \"a\tb\""}, LayerScriptError::kControlCharacter},
      {{"floating_name_and_options \"\x1f\" top 0 left 0 algorithm 0"},
       LayerScriptError::kControlCharacter},
      // Whole numbers beyond 32 bits are refused, not held to the range.
      {{"floating_item_masking 4294967297"}, LayerScriptError::kOutOfRange},
      {{"floating_name_and_options \"a\" top 0 left 99999999999 algorithm 0"},
       LayerScriptError::kOutOfRange},
      {{"shape_fill is_on -2147483649"}, LayerScriptError::kOutOfRange},
      {{"floater_list_attributes open 2147483648 visible 1 item_size 1", "  string_data  ^"},
       LayerScriptError::kOutOfRange},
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
  bwtest::capture_described_fields([](const ScriptFieldDescription& f) { seen.push_back(f); });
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
    bwtest::data_source_log_for_test().on_call = [](const bwtest::DataSourceLog::Call& c) {
      if (c.kind == 'v') values[c.id] = c.value;
    };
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
  static int writes = 0;
  writes = 0;
  cruiser_group* g = add_group(d.doc, "g", true);
  add_layer(g, "a");
  undo_stack_faults().pushes_before_failure = 0;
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

// A played drop that fails stops the script: the record fails with the
// drop's reason, kept for the player's caller, which shows it once.
TEST(LayerScripts, AFailedDropStopsThePlaybackWithItsReasonShownOnce) {
  Document d;
  PlayFakes::install();
  static std::vector<int16_t> shown;
  shown.clear();
  set_shown_message_watcher([](int16_t n) { shown.push_back(n); });
  layer* holder = new_layer_for_rect(d.doc, QDRect{0, 0, 4, 4}, kTransparentFill);
  holder->bounds = QDRect{0, 0, 4, 4};
  append_child(d.doc, holder);
  layer* piece = new_layer_for_rect(d.doc, QDRect{1, 1, 2, 2}, 0x00445566u);
  piece->bounds = QDRect{1, 1, 2, 2};
  append_child(holder, piece);
  d.doc->current_floater = piece;
  std::vector<uint8_t> r;
  ASSERT_EQ(parse({"drop_command"}, &r), LayerScriptError::kNone);
  undo_stack_faults().pushes_before_failure = 0;
  {
    FailureScope playback;
    EXPECT_FALSE(play_layer_script_record(r.data(), r.size(), LayerScriptPlayback{}));
    EXPECT_EQ(playback.status().message, kAlertUndoFailed);
    EXPECT_TRUE(shown.empty());
    playback.pass_on();
  }
  undo_stack_faults() = UndoStackFaults{};
  EXPECT_EQ(shown, std::vector<int16_t>{kAlertUndoFailed});
  EXPECT_EQ(floater_of(holder->children.next), piece);
  set_shown_message_watcher(nullptr);
}

// A played layer command publishes the same layer controls as the user's
// command, and asks the palettes to draw them with their next update
// instead of drawing each at once.
TEST(LayerScripts, APlayedDropPublishesWhatTheUsersDropDoesForTheNextUpdate) {
  std::vector<uint8_t> r;
  ASSERT_EQ(parse({"drop_all"}, &r), LayerScriptError::kNone);
  std::vector<bwtest::DataSourceLog::Call> by_user, played;
  for (const bool play : {false, true}) {
    Document d;
    PlayFakes::install();
    d.doc->current_floater = add_layer(d.doc, "a");
    bwtest::DataSourceLog& log = bwtest::data_source_log_for_test();
    log.clear();
    if (play)
      ASSERT_TRUE(play_layer_script_record(r.data(), r.size(), LayerScriptPlayback{}));
    else
      drop_all_layers();
    EXPECT_EQ(d.doc->current_floater, nullptr) << play;
    (play ? played : by_user) = log.calls;
  }
  ASSERT_FALSE(by_user.empty());
  EXPECT_TRUE(std::any_of(by_user.begin(), by_user.end(), [](const auto& c) { return c.now; }));
  ASSERT_EQ(played.size(), by_user.size());
  for (size_t i = 0; i < played.size(); ++i) {
    EXPECT_FALSE(played[i].now) << i;
    auto at_once = by_user[i];
    at_once.now = false;
    EXPECT_EQ(played[i], at_once) << i;
  }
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
