#include "app/document/layers/ReferenceScripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/document/DocumentScriptCommands.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/EditCommands.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "support/test_env.h"

using namespace bw::scriptcore;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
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

class ReferenceScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_reference_scripts_for_tests(); }
  void TearDown() override { reset_reference_scripts_for_tests(); }
};

TEST_F(ReferenceScriptsTest, SetTransformTextAndRecordRoundTrip) {
  SetTransformRecord r;
  r.retain_mask = 1;
  r.interpolation = 7;
  for (int i = 0; i < 12; ++i) r.transform.words[i] = (i - 5) * 0x18000;
  const std::string text = print_set_transform(r);
  EXPECT_EQ(text.rfind("set_transform retain_mask 1 interpolation 7 source_x -7.50000", 0), 0u);
  SetTransformRecord back;
  ASSERT_EQ(parse_set_transform(lines_of(text), &back), ScriptLineError::kNone);
  // Reals become value * 65536 + 0.5 truncated: negatives come back 1 up.
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(back.transform.words[i], r.transform.words[i], 1) << i;
  const std::vector<uint8_t> bytes = encode_set_transform(r);
  ASSERT_EQ(bytes.size(), kSetTransformRecordBytes);
  EXPECT_EQ(bytes[1], 183);
  EXPECT_EQ(bytes[7], 60);
  SetTransformRecord decoded;
  ASSERT_TRUE(decode_set_transform(bytes.data(), bytes.size(), &decoded));
  EXPECT_EQ(decoded.interpolation, 7);
  EXPECT_EQ(decoded.transform.words[11], r.transform.words[11]);
  EXPECT_FALSE(decode_set_transform(bytes.data(), 40, &decoded));
}

TEST_F(ReferenceScriptsTest, SetTransformParsingClampsAndRejects) {
  SetTransformRecord r;
  std::vector<std::string> lines = lines_of(print_set_transform(r));
  lines[0].replace(lines[0].find("retain_mask 0"), 13, "retain_mask 5");
  ASSERT_EQ(parse_set_transform(lines, &r), ScriptLineError::kNone);
  EXPECT_EQ(r.retain_mask, 1);
  struct Case {
    int line;
    std::string from, to;
    ScriptLineError want;
  } cases[] = {
      {1, "settransform2", "settransformX", ScriptLineError::kWrongKeyword},
      {2, "dest_y  0.00000", "dest_y  0.00000 more", ScriptLineError::kTextLeft},
      {2, "dest_y  0.00000", "dest_y", ScriptLineError::kLineEndedEarly},
      {0, "source_x  0.00000", "source_x abc", ScriptLineError::kNotANumber},
  };
  for (const Case& c : cases) {
    std::vector<std::string> l = lines_of(print_set_transform(SetTransformRecord{}));
    const size_t at = l[size_t(c.line)].find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    l[size_t(c.line)].replace(at, c.from.size(), c.to);
    EXPECT_EQ(parse_set_transform(l, &r), c.want) << c.to;
  }
  EXPECT_EQ(parse_set_transform({"set_transform retain_mask 0"}, &r),
            ScriptLineError::kLineEndedEarly);
}

TEST_F(ReferenceScriptsTest, PlaceRecordsPadThePathToAnEvenLength) {
  PlaceRecord r;
  r.path = "/a/bc";  // 5 characters: 6 bytes with the length, no pad
  r.pyramid = 1;
  std::vector<uint8_t> odd = encode_place(r);
  EXPECT_EQ(odd.size(), 66u);
  EXPECT_EQ(odd[7], 66);
  EXPECT_EQ(odd[61], ':');
  r.path = "/a/b";  // 4 characters: padded with one zero
  std::vector<uint8_t> even = encode_place(r);
  EXPECT_EQ(even.size(), 66u);
  EXPECT_EQ(even.back(), 0);
  PlaceRecord back;
  ASSERT_TRUE(decode_place(even.data(), even.size(), &back));
  EXPECT_EQ(back.path, "/a/b");
  EXPECT_EQ(back.pyramid, 1);
  even[60] = 200;  // a length beyond the record
  EXPECT_FALSE(decode_place(even.data(), even.size(), &back));

  r.path = "/Users/me/My Pictures/cat.png";
  r.retain_mask = 1;
  PlaceRecord parsed;
  ASSERT_EQ(parse_place(lines_of(print_place(r)), &parsed), ScriptLineError::kNone);
  EXPECT_EQ(parsed.path, r.path);
  EXPECT_EQ(parsed.retain_mask, 1);
}

TEST_F(ReferenceScriptsTest, DuplicateTransformClampsAndRefusesADegenerateSlant) {
  DuplicateTransformRecord r;
  ASSERT_EQ(parse_set_duplicate_transform(
                "set_duplicate_transform h_offset 3.5 v_offset -2 h_scale 20 v_scale 0.001 "
                "slant 90.5 angle -400",
                &r),
            ScriptLineError::kNone);
  EXPECT_DOUBLE_EQ(r.slant, 90);
  EXPECT_DOUBLE_EQ(r.angle, -360);
  EXPECT_EQ(r.h_scale, 10 << 16);
  EXPECT_EQ(r.v_scale, int32_t(0.01 * 65536 + 0.5));
  const layer_transform before = duplicate_transform();
  ASSERT_TRUE(play_set_duplicate_transform(r));
  EXPECT_EQ(duplicate_transform().words[kDestX], int32_t(3.5 * 65536));
  for (int i = kForwardsXX; i <= kBackwardsYY; ++i)
    EXPECT_EQ(duplicate_transform().words[i], before.words[i]);  // no matrix at 90 degrees
  r.slant = 0;
  r.angle = 0;
  r.h_scale = 2 << 16;
  r.v_scale = 1 << 16;
  ASSERT_TRUE(play_set_duplicate_transform(r));
  EXPECT_EQ(duplicate_transform().words[kForwardsXX], 2 << 16);
  EXPECT_EQ(duplicate_transform().words[kBackwardsXX], 0x8000);

  const std::vector<uint8_t> bytes = encode_set_duplicate_transform(r);
  ASSERT_EQ(bytes.size(), 48u);
  EXPECT_EQ(bytes[7], 48);
  DuplicateTransformRecord back;
  ASSERT_TRUE(decode_set_duplicate_transform(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.h_scale, r.h_scale);
  EXPECT_DOUBLE_EQ(back.h_offset, 3.5);
  EXPECT_EQ(parse_simple_reference_line("free_transform", "free_transform"),
            ScriptLineError::kNone);
  EXPECT_EQ(parse_simple_reference_line("free_transform x", "free_transform"),
            ScriptLineError::kTextLeft);
}

// A stored record prints only when its line reads back to it: the parser
// clamps scales, slant and angle, so a record beyond them is not printed.
TEST_F(ReferenceScriptsTest, DuplicateTransformPrintsOnlyWhatReadsBack) {
  register_document_script_commands();
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordSetDuplicateTransform);
  ASSERT_NE(decl, nullptr);
  EXPECT_EQ(decl->entries.print, nullptr);  // its fields print it
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    DuplicateTransformRecord r;
    bool printed;
  } cases[] = {
      {"least scales, right slant and angle", {1.5, -2, 655, 655, 90, -360}, true},
      {"most scales", {0, 0, 10 << 16, 10 << 16, -90, 360}, true},
      {"zero h_scale", {0, 0, 0, 1 << 16, 0, 0}, false},
      {"v_scale just below 0.01", {0, 0, 1 << 16, 654, 0, 0}, false},
      {"h_scale beyond 10", {0, 0, (10 << 16) + 1, 1 << 16, 0, 0}, false},
      {"negative scale", {0, 0, -(1 << 16), 1 << 16, 0, 0}, false},
      {"slant beyond 90", {0, 0, 1 << 16, 1 << 16, 90.5, 0}, false},
      {"angle beyond -360", {0, 0, 1 << 16, 1 << 16, 0, -360.25}, false},
      {"offset no number", {nan, 0, 1 << 16, 1 << 16, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = encode_set_duplicate_transform(c.r);
    std::string line;
    ASSERT_EQ(print_script_fields(*decl, bytes.data(), bytes.size(), &line), c.printed);
    if (!c.printed) continue;
    DuplicateTransformRecord back;
    ASSERT_EQ(parse_set_duplicate_transform(line, &back), ScriptLineError::kNone);
    EXPECT_EQ(encode_set_duplicate_transform(back), bytes);
  }
  // Older recorders declared 64 bytes for the 48 they meant: the 16 more
  // print as nothing, and any other length is no such record.
  std::vector<uint8_t> older = encode_set_duplicate_transform({1.5, -2, 655, 655, 90, -360});
  std::string line, older_line;
  ASSERT_TRUE(print_script_fields(*decl, older.data(), older.size(), &line));
  older.resize(64, 0xEE);
  older[7] = 64;
  ASSERT_TRUE(print_script_fields(*decl, older.data(), older.size(), &older_line));
  EXPECT_EQ(older_line, line);
  older.resize(56);
  older[7] = 56;
  EXPECT_FALSE(print_script_fields(*decl, older.data(), older.size(), &older_line));
  reset_script_command_specs_for_tests();
}

}  // namespace

// The script records of tests/fixtures/bad/scripts/: a record shorter or
// longer than its declared length, or declaring a length it does not have,
// is refused and leaves the caller's record as it was; the sound ones read.
namespace {

std::vector<uint8_t> RecordFixture(const std::string& name) {
  const std::string s = bwtest::ReadFileBytes(bwtest::Fixture("bad/scripts/" + name));
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Decodes into a record filled with marks; on refusal the marks must stay.
template <class Record, class Decode>
bool DecodeKeepsMarks(const std::vector<uint8_t>& bytes, Decode decode, Record marked,
                      bool (*same)(const Record&, const Record&)) {
  Record r = marked;
  const bool ok = decode(bytes.data(), bytes.size(), &r);
  if (!ok) {
    EXPECT_TRUE(same(r, marked)) << "a refused record changed the caller's";
  }
  return ok;
}

}  // namespace

TEST_F(ReferenceScriptsTest, DamagedRecordFixtures) {
  CreateFloaterRecord floater_mark;
  floater_mark.x = -7;
  SetTransformRecord transform_mark;
  transform_mark.interpolation = -7;
  PlaceRecord place_mark;
  place_mark.path = "marked";
  DuplicateTransformRecord duplicate_mark;
  duplicate_mark.angle = -7;
  EditRecord edit_mark;
  edit_mark.left = -7;
  const auto floater = [&](const std::vector<uint8_t>& b) {
    return DecodeKeepsMarks<CreateFloaterRecord>(
        b, decode_create_floater, floater_mark,
        [](const CreateFloaterRecord& a, const CreateFloaterRecord& c) {
          return a.x == c.x && a.y == c.y && a.width == c.width && a.height == c.height;
        });
  };
  const auto transform = [&](const std::vector<uint8_t>& b) {
    return DecodeKeepsMarks<SetTransformRecord>(
        b, decode_set_transform, transform_mark,
        [](const SetTransformRecord& a, const SetTransformRecord& c) {
          return a.interpolation == c.interpolation && a.retain_mask == c.retain_mask;
        });
  };
  const auto place = [&](const std::vector<uint8_t>& b) {
    return DecodeKeepsMarks<PlaceRecord>(
        b, decode_place, place_mark,
        [](const PlaceRecord& a, const PlaceRecord& c) { return a.path == c.path; });
  };
  const auto duplicate = [&](const std::vector<uint8_t>& b) {
    return DecodeKeepsMarks<DuplicateTransformRecord>(
        b, decode_set_duplicate_transform, duplicate_mark,
        [](const DuplicateTransformRecord& a, const DuplicateTransformRecord& c) {
          return a.angle == c.angle && a.h_offset == c.h_offset;
        });
  };
  const auto edit = [&](const std::vector<uint8_t>& b) {
    return DecodeKeepsMarks<EditRecord>(
        b, decode_edit_record, edit_mark,
        [](const EditRecord& a, const EditRecord& c) { return a.left == c.left; });
  };
  const struct {
    const char* file;
    std::function<bool(const std::vector<uint8_t>&)> decode;
    bool sound;
  } cases[] = {
      {"create_floater_good.rec", floater, true},
      {"create_floater_short.rec", floater, false},
      {"create_floater_long.rec", floater, false},
      {"create_floater_length_lies.rec", floater, false},
      {"create_floater_header_only.rec", floater, false},
      {"set_transform_good.rec", transform, true},
      {"set_transform_short.rec", transform, false},
      {"set_transform_length_lies.rec", transform, false},
      {"set_transform_length_small.rec", transform, false},
      {"set_transform_length_long.rec", transform, false},
      {"place_good.rec", place, true},
      {"place_path_length_lies.rec", place, false},
      {"place_cut_in_path.rec", place, false},
      {"duplicate_transform_good.rec", duplicate, true},
      {"duplicate_transform_odd_length.rec", duplicate, false},
      {"duplicate_transform_short.rec", duplicate, false},
      {"duplicate_transform_out_of_range.rec", duplicate, true},  // refused at playback
      {"paste_good.rec", edit, true},
      {"paste_length_lies.rec", edit, false},
      {"cut_with_payload.rec", edit, false},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = RecordFixture(c.file);
    ASSERT_GE(bytes.size(), 6u) << c.file;
    EXPECT_EQ(c.decode(bytes), c.sound) << c.file;
  }
}

// Stored doubles a script line could never give: offsets beyond 16.16
// saturate, a value that is no number or an angle beyond a turn refuses the
// record, and nothing reaches an undefined conversion.
TEST_F(ReferenceScriptsTest, DuplicateTransformPlaybackOfOutOfRangeValues) {
  const layer_transform before = duplicate_transform();
  DuplicateTransformRecord r;
  const std::vector<uint8_t> bytes = RecordFixture("duplicate_transform_out_of_range.rec");
  ASSERT_TRUE(decode_set_duplicate_transform(bytes.data(), bytes.size(), &r));
  EXPECT_FALSE(play_set_duplicate_transform(r));
  for (double bad : {1e9, -400.0, std::numeric_limits<double>::infinity()}) {
    r.angle = bad;
    EXPECT_FALSE(play_set_duplicate_transform(r)) << bad;
  }
  for (int i = 0; i < 12; ++i) EXPECT_EQ(duplicate_transform().words[i], before.words[i]) << i;
  r.angle = 15.0;
  ASSERT_TRUE(play_set_duplicate_transform(r));
  EXPECT_EQ(duplicate_transform().words[kDestX], INT32_MAX);
  EXPECT_EQ(duplicate_transform().words[kDestY], INT32_MIN);
}
