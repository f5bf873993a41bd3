// The text script commands: each record written, read back from its text
// form, and played back to the same layer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextErrors.h"
#include "app/services/Alerts.h"
#include "app/text/TextScriptRecords.h"
#include "app/text/TextSnapshots.h"
#include "platform/os/endian.h"
#include "support/described_fields.h"
#include "text_tool_fixture.h"

using namespace bw::scriptcore;

namespace text_script_records_test {
namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using text_tool_fixture::captured;
using text_tool_fixture::captured_records;
using text_tool_fixture::record_type;
using text_tool_fixture::TextToolTest;

const ScriptCommandEntries& entries(const char* name) {
  const ScriptCommandDecl* d = script_command_decl_named(name);
  EXPECT_NE(d, nullptr) << name;
  static const ScriptCommandEntries none;
  return d != nullptr ? d->entries : none;
}

// The lines (the first the command's) parsed into records; the error
// when one fails.
struct Parsed {
  bool ok = false;
  int16_t error = 0;
  std::vector<uint8_t> record;
};
Parsed parse(const std::vector<std::string>& lines) {
  Parsed out;
  ScriptLineContext line;
  line.line = lines[0];
  line.cursor = lines[0].find(' ');
  if (line.cursor == std::string::npos) line.cursor = lines[0].size();
  size_t next = 1;
  line.next_line = [&](std::string* l) {
    if (next >= lines.size()) return false;
    *l = lines[next++];
    return true;
  };
  const std::string name = lines[0].substr(0, lines[0].find(' '));
  auto p = entries(name.c_str()).parse;
  if (p == nullptr) return out;
  out.ok = p(&line, 0, &out.record);
  out.error = line.error;
  return out;
}
std::vector<std::string> print(const std::vector<uint8_t>& record) {
  std::vector<std::string> lines;
  const ScriptCommandDecl* d = script_command_decl_of_type(record_type(record));
  EXPECT_NE(d, nullptr);
  if (d == nullptr || d->entries.print == nullptr) return lines;
  EXPECT_TRUE(d->entries.print(record.data(), record.size(), &lines));
  return lines;
}
bool play(const std::vector<uint8_t>& record) {
  const ScriptCommandDecl* d = script_command_decl_of_type(record_type(record));
  if (d == nullptr || d->entries.play == nullptr) return false;
  return d->entries.play(record.data(), record.size(), ScriptPlayback{});
}

using TextScriptRecordsTest = TextToolTest;

TEST_F(TextScriptRecordsTest, LinesParseIntoTheirRecords) {
  struct Case {
    std::vector<std::string> lines;
    int16_t type;
    uint32_t length;
    std::vector<uint32_t> words;  // the payload's leading fields (16-bit ones as such)
  };
  const Case cases[] = {
      // Held to the picture's 0..16382.
      {{"text_create x 20000 y -5"}, kRecordTextCreate, 16, {16382u << 16, 0}},
      {{"text_char start 3 end 5 ch 65"}, kRecordTextChar, 16, {3, 5}},
      {{"text_delete start 2 end 2000"}, kRecordTextDelete, 12, {2, 1024}},
      {{"text_cut start 1 end 4"}, kRecordTextCut, 12, {1, 4}},
      {{"text_clear start 0 end 1"}, kRecordTextClear, 12, {0, 1}},
      {{"text_paste start 0 end 0 text \"abcd\""}, kRecordTextPaste, 20, {0, 0, 4}},
      {{"text_paste start 0 end 0 text \"abcde\""}, kRecordTextPaste, 20, {0, 0, 5}},
      {{"text_curve_change origin x 1.00 y 2.00 n_beziers 0 angle 0.00 centering 0.00"},
       kRecordTextCurveChange,
       32,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    const Parsed p = parse(c.lines);
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.record.size(), c.length);
    EXPECT_EQ(record_type(p.record), c.type);
    EXPECT_EQ(LoadBE32(p.record.data() + 4), c.length);
    size_t at = 8;
    for (uint32_t w : c.words) {
      if (c.type == kRecordTextCreate) {
        EXPECT_EQ(LoadBE32(p.record.data() + at), w);
        at += 4;
      } else {
        EXPECT_EQ(LoadBE16(p.record.data() + at), w);
        at += 2;
      }
    }
    // Printed back, the lines read into the same record.
    const Parsed again = parse(print(p.record));
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.record, p.record);
  }
  // s = 12 for no segments.
  const Parsed curve = parse(cases[7].lines);
  EXPECT_EQ(LoadBE32(curve.record.data() + 16), 12u);
}

TEST_F(TextScriptRecordsTest, TypedBlocksPrintSixtyFourBytesALine) {
  for (size_t n : {size_t(0), size_t(64), size_t(65)}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> r = {0, 178, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(n)};
    r[7] = uint8_t(12 + n);
    for (size_t i = 0; i < n; ++i) r.push_back(uint8_t(i * 7));
    const std::vector<std::string> lines = print(r);
    ASSERT_EQ(lines.size(), 1 + (n + 63) / 64);
    EXPECT_EQ(lines[0], "type_text_character size " + std::to_string(n));
    if (n >= 64) {
      std::string hex;
      char pair[3];
      for (size_t i = 0; i < 64; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", r[12 + i]);
        hex += pair;
      }
      EXPECT_EQ(lines[1], "  hex_data  " + hex);
    }
    if (n == 65) {
      EXPECT_EQ(lines[2].size(), 12u + 2u);
    }
    const Parsed p = parse(lines);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.record, r);
  }
  // n_shapes is 0 or 1, not a count.
  const Parsed d = parse({"delete_text_character n_shapes 5"});
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.record, (std::vector<uint8_t>{0, 177, 0, 0, 0, 0, 0, 10, 0, 1}));
}

TEST_F(TextScriptRecordsTest, APlayedDeletionRemovesTheFirstLayerUndoably) {
  cruiser* first = first_child(doc_.get());
  ASSERT_EQ(first, layer_);
  captured().clear();
  ASSERT_TRUE(play({0, 177, 0, 0, 0, 0, 0, 10, 0, 1}));
  EXPECT_NE(first_child(doc_.get()), first);
  // Re-recorded for a session recording the playback.
  ASSERT_EQ(captured_records().size(), 1u);
  EXPECT_EQ(captured_records()[0], (std::vector<uint8_t>{0, 177, 0, 0, 0, 0, 0, 10, 0, 1}));
  undo_command(false);
  EXPECT_EQ(first_child(doc_.get()), first);
}

std::vector<ScriptFieldDescription>& described() {
  static std::vector<ScriptFieldDescription> fields;
  return fields;
}

TEST_F(TextScriptRecordsTest, RecordsDescribeTheirFieldsInOrder) {
  bwtest::capture_described_fields(
      [](const ScriptFieldDescription& f) { described().push_back(f); });
  struct Case {
    std::vector<uint8_t> record;
    std::vector<int16_t> labels;
  };
  const Parsed curve = parse({"text_curve_change origin x 1 y 2 n_beziers 1 angle 0 centering 0",
                              " control_point_1 x 1 y 2 control_point_2 x 3 y 4 end_point x 5 y 6 "
                              "bezier_type 1"});
  ASSERT_TRUE(curve.ok) << curve.error;
  const Case cases[] = {
      {text_char_record(1, 2, 65), {83, 85, 350}},
      {text_paste_record(0, 0, "abc"), {83, 85, 349, 350}},
      {text_parameters_record(layer_),
       {322, 323, 350, 299, 51,  83, 55, 371, 174, 175, 185, 299, 134, 65,
        62,  227, 416, 299, 320, 65, 62, 227, 416, 299, 320, 259, 260}},
      {curve.record, {322, 323, 51, 289, 251, 380, 345, 346, 347, 348, 331, 332, 299}},
  };
  for (const Case& c : cases) {
    described().clear();
    ASSERT_TRUE(entries(script_command_decl_of_type(record_type(c.record))->name)
                    .describe(c.record.data(), c.record.size(), 100));
    std::vector<int16_t> labels;
    int32_t end = 108;
    for (const ScriptFieldDescription& f : described()) {
      labels.push_back(f.label);
      EXPECT_EQ(f.position, end);
      end += f.size;
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(end, 100 + int32_t(c.record.size()));
  }
  bwtest::capture_described_fields(nullptr);
}

TEST_F(TextScriptRecordsTest, BadLinesFailWithTheReadersErrors) {
  struct Case {
    std::vector<std::string> lines;
    int16_t error;
  };
  const Case cases[] = {
      {{"text_char start 1 end 2"}, 17},
      {{"text_char start 1 end 2 ch"}, 6},
      {{"text_char start 1 finish 2 ch 3"}, 18},
      {{"text_cut start 1 end 2 extra"}, 12},
      {{"text_char start x end 2 ch 3"}, 7},
      // No font name the record's 64 bytes could hold.
      {{"text_parameter_change origin x 1 y 2 font \"" + std::string(70, 'f') +
        "\" justification 0 point_size 12"},
       13},
      // A segment line missing.
      {{"text_curve_change origin x 1 y 2 n_beziers 1 angle 0 centering 0"}, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    const Parsed p = parse(c.lines);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, c.error);
  }
}

// A typed block whose room cannot be had fails its line for want of memory,
// with no alert of its own: the import shows its error once.
TEST_F(TextScriptRecordsTest, ATypedBlockShortOfMemoryFailsForWantOfMemory) {
  static std::vector<int16_t> shown;
  shown.clear();
  set_shown_message_watcher([](int16_t n) { shown.push_back(n); });
  text_script_faults().typed_block_refused = true;
  const Parsed p = parse({"type_text_character size 2", "  data 0102"});
  text_script_faults() = TextScriptFaults{};
  set_shown_message_watcher(nullptr);
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.error, script_text_error_code(ScriptTextError::kNoMemory));
  EXPECT_TRUE(shown.empty());
}

TEST_F(TextScriptRecordsTest, AParameterRecordSurvivesItsTextForm) {
  TextAttributes* a = layer_->text_attributes;
  a->SetTextColor(0x00102030);
  a->SetShadowColor(0x00A0B0C0);
  a->SetShadowState(1);
  a->SetPointSize(36.0f);
  a->SetOpacity(0.5f);
  a->SetShadowCompositeMethod(3);
  record_text_parameters(layer_);
  const auto records = captured_records();
  ASSERT_EQ(records.size(), 1u);
  const std::vector<uint8_t>& r = records[0];
  ASSERT_EQ(r.size(), kTextParameterRecordBytes);
  EXPECT_EQ(r, text_parameters_record(layer_));
  const std::vector<std::string> lines = print(r);
  ASSERT_EQ(lines.size(), 7u);
  const Parsed p = parse(lines);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.record, r);
}

TEST_F(TextScriptRecordsTest, PastesWithQuotesAndLongTextsSurviveTheirTextForm) {
  for (const std::string& text : {std::string("say \"hi\""), std::string(600, 'x') + "\"end\""}) {
    const std::vector<uint8_t> r = text_paste_record(1, 2, text);
    const std::vector<std::string> lines = print(r);
    for (const std::string& l : lines) EXPECT_LT(l.size(), 256u);
    const Parsed p = parse(lines);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.record, r);
  }
  // The recorder keeps at most 2047 bytes.
  const std::vector<uint8_t> r = text_paste_record(0, 0, std::string(3000, 'y'));
  EXPECT_EQ(LoadBE16(r.data() + 12), 2047u);
}

TEST_F(TextScriptRecordsTest, ACurveRecordWhoseSegmentsOverrunItsBlockIsRefused) {
  // n says 3 segments, s holds room for none.
  const Parsed p = parse({"text_curve_change origin x 1 y 2 n_beziers 0 angle 0 centering 0"});
  ASSERT_TRUE(p.ok);
  std::vector<uint8_t> bad = p.record;
  bad[20 + 3] = 3;
  EXPECT_FALSE(play(bad));
  std::vector<std::string> lines;
  EXPECT_FALSE(entries("text_curve_change").print(bad.data(), bad.size(), &lines));
}

TEST_F(TextScriptRecordsTest, PlayingWithoutATextLayerSucceedsAndChangesNothing) {
  doc_->current_floater = nullptr;
  const std::string before = layer_->text_attributes->laidOutText.UTF8String();
  EXPECT_TRUE(play(text_char_record(0, 0, 'Q')));
  EXPECT_TRUE(play(text_paste_record(0, 0, "abc")));
  EXPECT_TRUE(play(text_parameters_record(layer_)));
  EXPECT_EQ(layer_->text_attributes->laidOutText.UTF8String(), before);
  EXPECT_TRUE(captured_records().empty());
}

TEST_F(TextScriptRecordsTest, RecordedChangesPlayBackToTheSameLayer) {
  // Recorded on one layer...
  TextAttributes* a = layer_->text_attributes;
  a->SetSelection(4, 4);
  a->InsertChar('!', true);  // typing records its own command
  set_text_point_size_setting(36 << 16);
  commit_text_point_size();
  set_text_curve_style_setting(1);
  a->SetCurveCentering(0.25f);
  record_text_curve(layer_);
  const auto records = captured_records();
  ASSERT_EQ(records.size(), 4u);

  // ...and played on another that starts as the first did.
  text_cruiser* other = AddLayer(50, 80, "Text");
  MakeCurrent(other);
  const int undo_before = UndoEntries();
  for (const auto& r : records) EXPECT_TRUE(play(r)) << record_type(r);
  EXPECT_EQ(other->text_attributes->laidOutText.UTF8String(), "Text!");
  const std::vector<uint8_t> played = text_parameters_record(other);
  const std::vector<uint8_t> recorded = text_parameters_record(layer_);
  ASSERT_EQ(played.size(), recorded.size());
  for (size_t i = 0; i < played.size(); ++i) EXPECT_EQ(played[i], recorded[i]) << "byte " << i;
  EXPECT_EQ(text_curve_record(other), text_curve_record(layer_));
  // The played attribute change is undoable.
  EXPECT_GT(UndoEntries(), undo_before);
  undo_command(false);
  EXPECT_NE(text_parameters_record(other), text_parameters_record(layer_));
}

TEST_F(TextScriptRecordsTest, APlayedCreationMakesAnUndoableTextLayer) {
  captured().clear();
  ASSERT_TRUE(play(text_create_record(LongPoint{30 << 16, 40 << 16})));
  text_cruiser* made = dynamic_cast<text_cruiser*>(doc_->current_floater);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, layer_);
  // Re-recorded for a session recording the playback.
  const auto records = captured_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], text_create_record(LongPoint{30 << 16, 40 << 16}));
}

}  // namespace
}  // namespace text_script_records_test
