#include "app/shapes/ShapeAttributeScripts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/document/layers/LayerScripts.h"
#include "app/document/model/Picture.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePreferences.h"
#include "platform/os/endian.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"
#include "support/described_fields.h"

using namespace bw::scriptcore;

namespace shapes_test {
namespace {

ShapeAttributeFlags flags_of(std::initializer_list<ShapeAttribute> on) {
  ShapeAttributeFlags f{};
  for (ShapeAttribute a : on) f[size_t(a)] = true;
  return f;
}

const ScriptCommandDecl& command() {
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordSetShapeAttributes);
  EXPECT_NE(decl, nullptr);
  return *decl;
}

std::vector<std::string> print(const std::vector<uint8_t>& record) {
  std::vector<std::string> lines;
  EXPECT_TRUE(command().entries.print(record.data(), record.size(), &lines));
  return lines;
}

// Parses the lines as a script's text import hands them over.
bool parse(const std::vector<std::string>& lines, std::vector<uint8_t>* record, int16_t* error) {
  return parse_command_lines(command(), "set_shape_attr", lines, record, error);
}

class ShapeAttributeScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    register_shape_layer_kind();
    register_shape_attribute_commands();
    write_script_fields_big_endian();
    PendingShapeAttributes& p = pending_shape_attributes();
    p.stroked = 1;
    p.stroke_colour = 0x102030;
    p.stroke_width = px(2.5);
    p.stroke_opacity = 0xFFFF;
    p.cap = 2;
    p.flatness = 3 << 16;
    p.name = "ab";
  }
  void TearDown() override {
    reset_shape_attributes_for_tests();
    reset_script_command_specs_for_tests();
    reset_shape_defaults_for_tests();
  }
  shape* add() {
    shape* s = polygon({{10, 10}, {30, 10}, {30, 30}}, false).release();
    s->selected = 1;
    s->name.AssignUTF8("old");
    append_child(c, s);
    compute_shape_bounds(s);
    return s;
  }

  doctest::Document d;
  canvas* c = nullptr;
};

TEST_F(ShapeAttributeScripts, TheRecordCarriesOnlyThePresentValuesAndPrintsThem) {
  const ShapeAttributeFlags present =
      flags_of({kAttrStroked, kAttrStrokeColour, kAttrStrokeWidth, kAttrStrokeOpacity, kAttrCap,
                kAttrFlatness, kAttrName});
  record_shape_attributes(present);
  const std::vector<uint8_t> record = encode_shape_attributes_record(present);
  EXPECT_EQ(written(), record);
  // 34, then 2 + 4 + 4 + 4 + 2 + 4, then the name: length byte, "ab", one
  // zero byte of padding.
  ASSERT_EQ(record.size(), 34u + 20u + 4u);
  EXPECT_EQ(bw::platform::LoadBE32(record.data() + 4), record.size());
  EXPECT_EQ(record.back(), 0);
  const std::vector<std::string> expected = {"set_shape_attr recordlist 1 1 1 1 1 0 0 0 0 0 0 1 1",
                                             "stroke 1",
                                             "stroke_color red 16 green 32 blue 48",
                                             "stroke_width  2.5",
                                             "stroke_opacity 1.000",
                                             "cap 2",
                                             "flatness  3.0",
                                             "shape_name \"ab\"",
                                             "end_shape_attributes"};
  EXPECT_EQ(print(record), expected);
  pending_shape_attributes().name = "abc";
  EXPECT_EQ(encode_shape_attributes_record(flags_of({kAttrName})).size(), 34u + 4u);
}

TEST_F(ShapeAttributeScripts, TextReadsBackToTheSameRecordAndHoldsValuesToTheirRanges) {
  pending_shape_attributes().stroke_opacity = 0x8000;
  for (const ShapeAttributeFlags& present :
       {ShapeAttributeFlags{}, flags_of({kAttrFillColour, kAttrEvenOdd}),
        flags_of({kAttrStroked, kAttrStrokeWidth, kAttrStrokeOpacity, kAttrName})}) {
    const std::vector<uint8_t> record = encode_shape_attributes_record(present);
    std::vector<uint8_t> parsed;
    int16_t error = 0;
    EXPECT_TRUE(parse(print(record), &parsed, &error));
    EXPECT_EQ(parsed, record);
  }
  std::vector<uint8_t> held;
  int16_t error = 0;
  ASSERT_TRUE(parse({"set_shape_attr recordlist 0 0 1 0 1 0 0 0 0 0 0 0 0", "stroke_width 80",
                     "cap 3", "end_shape_attributes"},
                    &held, &error));
  EXPECT_EQ(print(held)[1], "stroke_width 50.0");
  EXPECT_EQ(print(held)[2], "cap 2");
  // A stored opacity of 65535 prints as 1.000, which reads back as 1.0.
  std::vector<uint8_t> full;
  ASSERT_TRUE(parse({"set_shape_attr recordlist 0 0 0 1 0 0 0 0 0 0 0 0 0", "stroke_opacity 1.000",
                     "end_shape_attributes"},
                    &full, &error));
  EXPECT_EQ(bw::platform::LoadBE32(full.data() + 34), 0x10000u);
}

TEST_F(ShapeAttributeScripts, ABadLineWritesNothing) {
  const char* const first = "set_shape_attr recordlist 1 0 0 0 0 0 0 0 0 0 0 0 0";
  const std::vector<std::vector<std::string>> cases = {
      {first, "stroke 1"},
      {first, "fill 1", "end_shape_attributes"},
      {first, "stroke x", "end_shape_attributes"},
      {first, "stroke 1 2", "end_shape_attributes"},
      {"set_shape_attr recordlist 1 0", "stroke 1", "end_shape_attributes"},
      {"set_shape_attr 1 0 0 0 0 0 0 0 0 0 0 0 0", "stroke 1", "end_shape_attributes"},
  };
  for (const auto& lines : cases) {
    std::vector<uint8_t> record;
    int16_t error = 0;
    EXPECT_FALSE(parse(lines, &record, &error)) << lines[1];
    EXPECT_NE(error, 0) << lines[1];
    EXPECT_TRUE(record.empty()) << lines[1];
  }
}

TEST_F(ShapeAttributeScripts, PlayingSetsTheSelectedShapesUndoablyAndRecordsItAgain) {
  shape* a = add();
  shape* b = add();
  PendingShapeAttributes& p = pending_shape_attributes();
  p.stroke_width = px(7);
  p.name = std::string(40, 'n');
  const std::vector<uint8_t> record =
      encode_shape_attributes_record(flags_of({kAttrStrokeWidth, kAttrName}));
  reset_shape_attributes_for_tests();
  written().clear();
  ASSERT_TRUE(command().entries.play(record.data(), record.size(), ScriptPlayback{}));
  for (shape* s : {a, b}) {
    EXPECT_EQ(s->stroke_width, px(7));
    EXPECT_EQ(std::string(s->name.UTF8CString()), std::string(32, 'n'));
  }
  EXPECT_EQ(written().size(), record.size() - 8);
  undo_stack_entry* entry = top_undo_entry(c);
  ASSERT_NE(entry, nullptr);
  entry->exchange();
  EXPECT_EQ(a->stroke_width, 0);
  EXPECT_EQ(std::string(b->name.UTF8CString()), "old");
  // A short record stops after what it holds; no flags still makes an entry.
  EXPECT_FALSE(command().entries.play(record.data(), record.size() - 2, ScriptPlayback{}));
  EXPECT_EQ(a->stroke_width, px(7));
  const std::vector<uint8_t> none = encode_shape_attributes_record({});
  written().clear();
  undo_stack_entry* before = top_undo_entry(c);
  ASSERT_TRUE(command().entries.play(none.data(), none.size(), ScriptPlayback{}));
  EXPECT_NE(top_undo_entry(c), before);
  EXPECT_EQ(written(), none);
}

TEST_F(ShapeAttributeScripts, TheDefaultsTravelOnFourLinesAndBecomeTheDefaultsWhenPlayed) {
  PendingShapeAttributes& p = pending_shape_attributes();
  p.filled = 1;
  p.fill_colour = 0xFF8000;
  p.fill_opacity = 0x8000;
  p.even_odd = 1;
  p.miter_limit = px(7);
  record_default_shape_attributes();
  const std::vector<uint8_t> record = encode_default_shape_attributes_record();
  ASSERT_EQ(record.size(), 46u);
  EXPECT_EQ(written(), record);
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordSetDefaultShapeAttributes);
  ASSERT_NE(decl, nullptr);
  std::vector<std::string> lines;
  ASSERT_TRUE(decl->entries.print(record.data(), record.size(), &lines));
  const std::vector<std::string> expected = {
      "set_def_shape_attr stroke 1 s_color red 16 green 32 blue 48",
      "set_def_shape_attr2 s_width  2.5 s_opacity 1.000 cap 2 join 0 m_limit  7.0 fill 1",
      "set_def_shape_attr3 f_color red 255 green 128 blue 0",
      "set_def_shape_attr4 f_opacity 0.500 eo_fill 1 flatness   3", "end_def_shape_attr"};
  EXPECT_EQ(lines, expected);
  std::deque<std::string> rest(lines.begin() + 1, lines.end());
  ScriptLineContext line;
  line.line = lines[0];
  line.cursor = std::strlen("set_def_shape_attr");
  line.next_line = [&rest](std::string* text) {
    if (rest.empty()) return false;
    *text = rest.front();
    rest.pop_front();
    return true;
  };
  std::vector<uint8_t> parsed;
  ASSERT_TRUE(decl->entries.parse(&line, 0, &parsed));
  // 1.000 reads back as 1.0, one above the stored 65535.
  ASSERT_EQ(parsed.size(), record.size());
  EXPECT_EQ(bw::platform::LoadBE32(parsed.data() + 18), 0x10000u);
  reset_shape_attributes_for_tests();
  written().clear();
  ASSERT_TRUE(decl->entries.play(parsed.data(), parsed.size(), ScriptPlayback{}));
  EXPECT_EQ(default_fill_colour(), 0xFF8000u);
  EXPECT_EQ(default_shape_attributes().values[3], -1);
  EXPECT_EQ(written(), record);
  EXPECT_FALSE(decl->entries.play(parsed.data(), 44, ScriptPlayback{}));
}

// The script editor is shown each value the record carries, at its place in
// the stream, labelled 358 plus the attribute's index; the flags that decide
// the layout are not offered for editing.
TEST_F(ShapeAttributeScripts, DescribingShowsEachCarriedValueWhereItLies) {
  static std::vector<ScriptFieldDescription> fields;
  fields.clear();
  bwtest::capture_described_fields([](const ScriptFieldDescription& f) { fields.push_back(f); });
  struct Want {
    int16_t kind, label;
    int32_t position, size, maximum;
  };
  const std::vector<uint8_t> some =
      encode_shape_attributes_record(flags_of({kAttrStrokeColour, kAttrCap, kAttrName}));
  ASSERT_TRUE(command().entries.describe(some.data(), some.size(), 100));
  const Want carried[] = {{kFieldColour, 359, 134, 4, 0},
                          {kFieldInteger16, 362, 138, 2, 2},
                          {kFieldString, 370, 140, 4, 0}};
  ASSERT_EQ(fields.size(), std::size(carried));
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].kind, carried[i].kind) << i;
    EXPECT_EQ(fields[i].label, carried[i].label) << i;
    EXPECT_EQ(fields[i].position, carried[i].position) << i;
    EXPECT_EQ(fields[i].size, carried[i].size) << i;
    EXPECT_EQ(fields[i].maximum, carried[i].maximum) << i;
  }
  // A record cut inside its values describes nothing.
  fields.clear();
  EXPECT_FALSE(command().entries.describe(some.data(), some.size() - 2, 100));
  EXPECT_TRUE(fields.empty());

  // The defaults: all twelve values but the name, in the record's order.
  const ScriptCommandDecl* defaults = script_command_decl_of_type(kRecordSetDefaultShapeAttributes);
  ASSERT_NE(defaults, nullptr);
  const std::vector<uint8_t> all = encode_default_shape_attributes_record();
  ASSERT_TRUE(defaults->entries.describe(all.data(), all.size(), 0));
  ASSERT_EQ(fields.size(), 12u);
  int32_t at = 8;
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].label, 358 + int(i)) << i;
    EXPECT_EQ(fields[i].position, at) << i;
    at += fields[i].size;
  }
  EXPECT_EQ(at, 46);
  EXPECT_EQ(fields[0].kind, kFieldBoolean16);
  EXPECT_EQ(fields[2].kind, kFieldFixed);
  EXPECT_EQ(fields[2].maximum, 50 << 16);
  EXPECT_EQ(fields[11].maximum, 100 << 16);
}

}  // namespace
}  // namespace shapes_test
