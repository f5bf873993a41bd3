// The variant script commands: text lines and stored records both ways,
// the hex data lines of embedded bodies, the bounds of untrusted records,
// and playing "method" and "variant".
#include "app/brushes/VariantScripts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushLibrary.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/MethodPopups.h"
#include "app/brushes/VariantComparison.h"
#include "app/brushes/VariantFiles.h"
#include "app/brushes/VariantXml.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Status.h"
#include "brush_tree.h"
#include "platform/os/endian.h"
#include "support/described_fields.h"

using namespace bw::scriptcore;

namespace {

using brushtest::BrushTree;

// The variant commands' lines and records go through their declarations,
// as the script engine runs them.
using NextVariantScriptLine = ScriptNextLine;

const ScriptCommandDecl* variant_decl_of(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < 8) return nullptr;
  const auto type = static_cast<int16_t>(bw::platform::LoadBE16(bytes));
  if (type == kRecordParameter) return script_decl_in(variant_field_commands(), "method");
  return script_decl_of_type_in(variant_field_commands(), type);
}

// The record replaces `record` only when the line reads.
VariantScriptError parse_variant_script_line(const std::string& line,
                                             const NextVariantScriptLine& next,
                                             std::vector<uint8_t>* record) {
  const ScriptCommandDecl* decl =
      script_decl_in(variant_field_commands(), line.substr(0, line.find_first_of(" \t")));
  if (decl == nullptr) return VariantScriptError::kUnknownCommand;
  std::vector<uint8_t> out;
  const VariantScriptError e = parse_script_fields(*decl, line, next, &out);
  if (e == VariantScriptError::kNone) *record = out;
  return e;
}

bool print_variant_script_record(const uint8_t* bytes, size_t size,
                                 std::vector<std::string>* lines) {
  const ScriptCommandDecl* decl = variant_decl_of(bytes, size);
  std::string text;
  if (decl == nullptr || !print_script_fields(*decl, bytes, size, &text)) return false;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    lines->push_back(text.substr(start, end - start));
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool describe_variant_script_record(const uint8_t* bytes, size_t size, int32_t base_position) {
  const ScriptCommandDecl* decl = variant_decl_of(bytes, size);
  return decl != nullptr && describe_script_fields(*decl, bytes, size, base_position);
}

// Lines after the first, served to the parser.
NextVariantScriptLine lines_of(std::vector<std::string> more) {
  auto rest = std::make_shared<std::vector<std::string>>(std::move(more));
  auto at = std::make_shared<size_t>(0);
  return [rest, at](std::string* line) {
    if (*at >= rest->size()) return false;
    *line = (*rest)[(*at)++];
    return true;
  };
}

std::vector<std::string> print(const std::vector<uint8_t>& record) {
  std::vector<std::string> out;
  EXPECT_TRUE(print_variant_script_record(record.data(), record.size(), &out));
  return out;
}

TEST(VariantScriptText, EveryCommandPrintsParsesAndPrintsTheSame) {
  const std::string odd = "say \"hi\"\nthen \\n back\\slash\r";
  std::vector<VariantScriptRecord> records(6);
  records[0].type = kRecordRestoreCurrentVariant;
  records[1].type = kRecordVariant;
  records[1].library = "Oils";
  records[1].category = odd;
  records[1].variant = "a/b";
  records[2].type = kRecordVariantBody;
  records[2].library = odd;
  records[2].category = "C";
  records[2].variant = "";
  for (int i = 0; i < 130; ++i) records[2].body.push_back(uint8_t(i * 7));
  records[3].type = kRecordPluginMethod;
  records[3].name = odd;
  records[4].type = kRecordParameter;
  records[4].value = 33;
  records[5].type = kRecordVariantBody;  // an empty body prints no data line
  for (const VariantScriptRecord& r : records) {
    const std::vector<uint8_t> stored = encode_variant_script_record(r);
    const std::vector<std::string> text = print(stored);
    ASSERT_FALSE(text.empty());
    std::vector<uint8_t> again;
    ASSERT_EQ(parse_variant_script_line(text[0], lines_of({text.begin() + 1, text.end()}), &again),
              VariantScriptError::kNone)
        << text[0];
    EXPECT_EQ(again, stored) << text[0];
    EXPECT_EQ(print(again), text);
  }
  const auto body = print(encode_variant_script_record(records[2]));
  ASSERT_EQ(body.size(), 4u);  // 64, 64 and 2 bytes
  EXPECT_EQ(body[1].size(), 12u + 128u);
  EXPECT_EQ(body[3], "  hex_data  8087");
  EXPECT_EQ(print(encode_variant_script_record(records[5])).size(), 1u);
  EXPECT_EQ(print(encode_variant_script_record(records[4]))[0], "method 33");
  EXPECT_EQ(print(encode_variant_script_record(records[1]))[0],
            "variant \"Oils\" \"say \"\"hi\"\"\\nthen \\\\n back\\\\slash\\r\" \"a/b\"");
}

TEST(VariantScriptText, BadLinesAreRefusedAndSizesClamped) {
  struct Case {
    const char* line;
    std::vector<std::string> more;
    VariantScriptError error;
  } cases[] = {
      {"variant \"a\" \"b\"", {}, VariantScriptError::kLineEndedEarly},
      {"variant \"a\" \"b\" \"c\" extra", {}, VariantScriptError::kTextLeft},
      {"variant \"a\" \"b\" \"c", {}, VariantScriptError::kLineEndedEarly},
      {"restore_current_variant now", {}, VariantScriptError::kTextLeft},
      {"method x", {}, VariantScriptError::kNotANumber},
      {"variant_body \"a\" \"b\" \"c\" bytes 2", {}, VariantScriptError::kWrongKeyword},
      {"variant_body \"a\" \"b\" \"c\" size 2", {}, VariantScriptError::kScriptEnded},
      {"variant_body \"a\" \"b\" \"c\" size 2",
       {"  hex_data  0G"},
       VariantScriptError::kBadHexDigit},
      {"variant_body \"a\" \"b\" \"c\" size 2",
       {"  data  0000"},
       VariantScriptError::kWrongKeyword},
      {"variant_body \"a\" \"b\" \"c\" size 2",
       {"  hex_data  00 11 22"},
       VariantScriptError::kTextLeft},
      {"variant_body \"a\" \"b\" \"c\" size 2",
       {"  hex_data  00 1"},
       VariantScriptError::kBadHexDigit},
      // An odd body would make a record of odd length, which a stored
      // script refuses as damaged: the line is refused before its bytes.
      {"variant_body \"a\" \"b\" \"c\" size 3",
       {"  hex_data  00 11 22"},
       VariantScriptError::kOutOfRange},
      {"variant_body \"a\" \"b\" \"c\" size 1",
       {"  hex_data  00"},
       VariantScriptError::kOutOfRange},
      {"paint", {}, VariantScriptError::kUnknownCommand},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record = {1, 2, 3};
    EXPECT_EQ(parse_variant_script_line(c.line, lines_of(c.more), &record), c.error) << c.line;
    EXPECT_EQ(record, (std::vector<uint8_t>{1, 2, 3})) << c.line;
  }
  // Bytes may be split across lines with blanks between them.
  std::vector<uint8_t> record;
  ASSERT_EQ(parse_variant_script_line("variant_body \"a\" \"b\" \"c\" size 4",
                                      lines_of({"  hex_data  0A 0b", "hex_data ff 00"}), &record),
            VariantScriptError::kNone);
  EXPECT_EQ(record.size() % 2, 0u);
  VariantScriptRecord r;
  ASSERT_TRUE(decode_variant_script_record(record.data(), record.size(), &r));
  EXPECT_EQ(r.body, (std::vector<uint8_t>{0x0A, 0x0B, 0xFF, 0x00}));
  // A size above the largest body reads as the largest.
  EXPECT_EQ(parse_variant_script_line("variant_body \"a\" \"b\" \"c\" size 2000000", lines_of({}),
                                      &record),
            VariantScriptError::kScriptEnded);
  std::vector<std::string> hex(kMaxVariantBodyBytes / 64 + 1,
                               "  hex_data  " + std::string(128, '0'));
  hex.back() = "  hex_data  " + std::string(2 * (kMaxVariantBodyBytes % 64), '0');
  ASSERT_EQ(parse_variant_script_line("variant_body \"a\" \"b\" \"c\" size 2000000", lines_of(hex),
                                      &record),
            VariantScriptError::kNone);
  ASSERT_TRUE(decode_variant_script_record(record.data(), record.size(), &r));
  EXPECT_EQ(r.body.size(), size_t(kMaxVariantBodyBytes));
}

TEST(VariantScriptRecords, CorruptRecordsAreRefused) {
  VariantScriptRecord body;
  body.type = kRecordVariantBody;
  body.library = "L";
  body.category = "C";
  body.variant = "V";
  body.body = {1, 2, 3, 4};
  const std::vector<uint8_t> good = encode_variant_script_record(body);
  auto with = [&](size_t at, uint16_t v) {
    std::vector<uint8_t> r = good;
    bw::platform::StoreBE16(r.data() + at, v);
    return r;
  };
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  const std::vector<std::vector<uint8_t>> bad = {
      truncated,                    // total length disagrees with the size
      with(8, 0xFFFF),              // negative name bytes
      with(8, 200),                 // names longer than the record
      with(8, 4),                   // names end inside a name
      with(10, 0x3F43),             // a name's length past the names
      {0, 4, 0, 0, 0, 0, 0, 9, 3},  // a short header's total
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    VariantScriptRecord r;
    EXPECT_FALSE(decode_variant_script_record(bad[i].data(), bad[i].size(), &r)) << i;
    std::vector<std::string> lines;
    EXPECT_FALSE(print_variant_script_record(bad[i].data(), bad[i].size(), &lines)) << i;
    EXPECT_FALSE(play_variant_script_record(bad[i].data(), bad[i].size(), nullptr)) << i;
  }
}

class VariantPlayback : public BrushTree {
 protected:
  void SetUp() override {
    BrushTree::SetUp();
    reset_method_popups_for_tests();
    saved_ = current_brush_variant();
    touch(app / "Lib" / "a-b" / "c.xml");
    touch(app / "Lib" / "Pens" / "Flat.xml");
    touch(app / "Ver 5" / "Pens" / "Old Pen.xml");
    touch(app / "Lib" / "Pens" / "Old Pen.xml");
    ASSERT_TRUE(open_brush_library_by_name("Lib", false).ok());
  }
  void TearDown() override {
    current_brush_variant() = saved_;
    reset_method_popups_for_tests();
    BrushTree::TearDown();
  }
  bool play(const VariantScriptRecord& r, VariantScriptPlayback* state) {
    const std::vector<uint8_t> stored = encode_variant_script_record(r);
    return play_variant_script_record(stored.data(), stored.size(), state);
  }
  VariantScriptRecord variant(const char* lib, const char* cat, const char* var) {
    VariantScriptRecord r;
    r.type = kRecordVariant;
    r.library = lib;
    r.category = cat;
    r.variant = var;
    return r;
  }
  // Gives "Flat" a definition of that radius in the user location.
  void WriteUserFlat(float radius) {
    brush_variant file = current_brush_variant();
    file.radius = radius;
    std::filesystem::create_directories(user / "Lib" / "Pens");
    ASSERT_TRUE(WriteVariantXml(&file, (user / "Lib" / "Pens" / "Flat.xml").string()));
  }
  brush_variant saved_;
};

TEST_F(VariantPlayback, SlashesReadAsHyphensAndOldScriptsLookInOldLibraries) {
  VariantScriptPlayback state;
  state.version = 7;
  ASSERT_TRUE(play(variant("Lib", "a/b", "c"), &state));
  EXPECT_EQ(current_brush_category_name(), "a-b");
  EXPECT_EQ(current_variant_name(), "c");
  state.version = 6;
  ASSERT_TRUE(play(variant("Lib", "Pens", "Old Pen"), &state));
  EXPECT_EQ(current_library_folder_name(), "Ver 5");
  EXPECT_FALSE(state.aborted);
  // Missing, with nobody to ask: playback stops.
  state.version = 7;
  EXPECT_FALSE(play(variant("Nowhere", "Pens", "Flat"), &state));
  EXPECT_TRUE(state.aborted);
}

// A cloning variant with no clone source stops the playback with alert
// 114 as its reason: the script player keeps it and shows it once.
TEST_F(VariantPlayback, ACloningVariantWithoutASourceIsThePlaybacksReason) {
  picture_globals().clone_source = nullptr;
  brush_variant file = current_brush_variant();
  file.clone_sample = 1;
  // Every variant of the category is a readable file, so that only the
  // missing source fails.
  for (const char* name : {"Cloner", "Flat", "Old Pen"})
    ASSERT_TRUE(
        WriteVariantXml(&file, (app / "Lib" / "Pens" / (std::string(name) + ".xml")).string()));
  VariantScriptPlayback state;
  state.version = 7;
  record().alerts.clear();
  {
    FailureScope playback;
    EXPECT_FALSE(play(variant("Lib", "Pens", "Cloner"), &state));
    EXPECT_TRUE(state.aborted);
    EXPECT_EQ(playback.status().message, kAlertVariantNeedsCloneSource);
    EXPECT_TRUE(record().alerts.empty());
    playback.pass_on();
  }
  EXPECT_EQ(alert_numbers(), std::vector<int16_t>{kAlertVariantNeedsCloneSource});

  // With a source the same variant plays.
  canvas* source = NewPicture(4, 4, "/docs/art/clone-source.rif", 0xFFFFFFFFu, false);
  ASSERT_NE(source, nullptr);
  picture_globals().clone_source = source;
  VariantScriptPlayback again;
  again.version = 7;
  EXPECT_TRUE(play(variant("Lib", "Pens", "Cloner"), &again));
  EXPECT_FALSE(again.aborted);
  release_picture(source);
  EXPECT_EQ(static_cast<picture*>(picture_globals().clone_source), nullptr);
}

TEST_F(VariantPlayback, MethodSetsThePenTypeAndPopups) {
  VariantScriptRecord r;
  r.type = kRecordParameter;
  r.value = 26;
  ASSERT_TRUE(play(r, nullptr));
  EXPECT_EQ(current_brush_variant().pen_type, 26);
  EXPECT_EQ(method_category(), 3);
  EXPECT_EQ(method_subcategory(), 1);
  // A plug-in method nobody registered plays as method 2; quotes dropped.
  r = VariantScriptRecord{};
  r.type = kRecordPluginMethod;
  r.name = "\"Sparkle\"";
  ASSERT_TRUE(play(r, nullptr));
  EXPECT_EQ(method_category(), 1);
  EXPECT_EQ(method_subcategory(), 1);
}

TEST_F(VariantPlayback, EmbeddedVariantsNeverLeaveTheLibraryOrOverwrite) {
  const std::vector<uint8_t> body = {1, 2, 3};
  // An existing variant is kept as it is.
  EXPECT_TRUE(install_embedded_variant("Lib", "Pens", "Flat", body));
  for (auto names : std::vector<std::array<const char*, 3>>{
           {"..", "Pens", "X"}, {"Lib", "..", "X"}, {"Lib", "Pens", ".."}, {"", "Pens", "X"}}) {
    EXPECT_FALSE(install_embedded_variant(names[0], names[1], names[2], body)) << names[0];
  }
  EXPECT_FALSE(std::filesystem::exists(user / "X.xml"));
}

TEST_F(VariantPlayback, AnEmbeddedOlderRecordBecomesTheUsersVariantFile) {
  std::vector<uint8_t> body(kLegacyVariantRecordSize, 0);
  bw::platform::StoreBE16(&body[114], 6);       // a float record
  bw::platform::StoreBEFloat(&body[6], 12.5f);  // radius
  bw::platform::StoreBEFloat(&body[82], 0.5f);  // factor
  bw::platform::StoreBE16(&body[116], 2);       // pen-type
  bw::platform::StoreBE16(&body[54], 3);        // profile
  ASSERT_TRUE(install_embedded_variant("New Lib", "Inks", "Fine/Line", body));
  const std::filesystem::path file = user / "New Lib" / "Inks" / "Fine-Line.xml";
  ASSERT_TRUE(std::filesystem::exists(file));
  brush_variant read;
  std::ifstream in(file);
  std::vector<int16_t> errors;
  ASSERT_TRUE(ParseVariantXml(&read, in, "Fine-Line", &errors));
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_NEAR(read.radius, 12.5f, 0.001f);  // as the file writes it
  EXPECT_FLOAT_EQ(read.factor, 0.5f);
  // A body too short to be a record writes nothing.
  body.resize(kLegacyVariantRecordSize - 1);
  EXPECT_FALSE(install_embedded_variant("New Lib", "Inks", "Short", body));
  EXPECT_FALSE(std::filesystem::exists(user / "New Lib" / "Inks" / "Short.xml"));
}

// A played "variant" into a scaled destination multiplies the chosen
// variant's size by the scale; a scale that is not positive leaves it.
TEST_F(VariantPlayback, ScaledPlaybackScalesTheChosenVariantsSize) {
  VariantScriptPlayback state;
  state.version = 7;
  ASSERT_TRUE(play(variant("Lib", "Pens", "Flat"), &state));
  WriteUserFlat(12.0f);
  ASSERT_TRUE(play(variant("Lib", "Pens", "Flat"), &state));
  const float plain = current_brush_variant().radius;
  ASSERT_NEAR(plain, 12.0f, 0.01f);
  struct {
    int32_t scale;
    float factor;
  } cases[] = {{0x20000, 2.0f}, {0x8000, 0.5f}, {0, 1.0f}, {-0x10000, 1.0f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(play(variant("Lib", "Pens", "Flat"), &state));
    state.scale_sizes = true;
    state.scale_factor = c.scale;
    ASSERT_TRUE(play(variant("Lib", "Pens", "Flat"), &state)) << c.scale;
    state.scale_sizes = false;
    EXPECT_NEAR(current_brush_variant().radius, plain * c.factor, 0.02f * plain) << c.scale;
  }
}

std::vector<ScriptFieldDescription> described;

// The records of a stream, each as (type, flags, payload).
struct StreamRecord {
  int16_t type, flags;
  std::vector<uint8_t> payload;
};
std::vector<StreamRecord> split(const std::vector<uint8_t>& stream) {
  std::vector<StreamRecord> out;
  for (size_t at = 0; at + 8 <= stream.size();) {
    const uint32_t total = bw::platform::LoadBE32(&stream[at + 4]);
    EXPECT_GE(total, 8u);
    if (total < 8 || at + total > stream.size()) break;
    out.push_back(
        {int16_t(bw::platform::LoadBE16(&stream[at])),
         int16_t(bw::platform::LoadBE16(&stream[at + 2])),
         {stream.begin() + std::ptrdiff_t(at + 8), stream.begin() + std::ptrdiff_t(at + total)}});
    at += total;
  }
  return out;
}

// The current brush goes into a script as its "variant" record and one
// record per setting that differs from the variant's file; a brush as its
// file says writes the "variant" record alone.
TEST_F(VariantPlayback, TheCurrentBrushIsWrittenWithItsDifferencesFromItsFile) {
  VariantScriptPlayback state;
  state.version = 7;
  ASSERT_TRUE(play(variant("Lib", "Pens", "Flat"), &state));
  WriteUserFlat(10.0f);
  ASSERT_TRUE(play(variant("Lib", "Pens", "Flat"), &state));

  std::vector<uint8_t> stream;
  write_current_brush_to_stream(&stream);
  std::vector<StreamRecord> records = split(stream);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, kRecordVariant);

  current_brush_variant().radius = 20.0f;
  stream.clear();
  write_current_brush_to_stream(&stream);
  records = split(stream);
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[0].type, kRecordVariant);
  // The size's own record among the parameter records that follow.
  size_t sizes = 0;
  for (size_t i = 1; i < records.size(); ++i) {
    EXPECT_TRUE(records[i].type == kRecordParameter32 || records[i].type == kRecordParameter)
        << records[i].type;
    if (records[i].type != kRecordParameter32 || records[i].flags != 105) continue;
    ++sizes;
    ASSERT_EQ(records[i].payload.size(), 4u);
    EXPECT_EQ(int32_t(bw::platform::LoadBE32(records[i].payload.data())), 20 << 16);
  }
  EXPECT_EQ(sizes, 1u);
  // Each record reads back through its own command's parser.
  std::vector<std::string> lines;
  EXPECT_TRUE(print_variant_script_record(stream.data(), 8 + records[0].payload.size(), &lines));
}

// Operation 4 lists the names under their labels at their stream positions.
TEST(VariantScriptRecords, DescribeListsTheNamesAndTheMethod) {
  bwtest::capture_described_fields([](const ScriptFieldDescription& f) { described.push_back(f); });
  VariantScriptRecord r;
  r.type = kRecordVariantBody;
  r.library = "Lib";     // 4 bytes padded
  r.category = "Pens2";  // 6
  r.variant = "Flat";    // 6 (5 + pad)
  r.body = {1, 2, 3};
  std::vector<uint8_t> stored = encode_variant_script_record(r);
  described.clear();
  ASSERT_TRUE(describe_variant_script_record(stored.data(), stored.size(), 100));
  ASSERT_EQ(described.size(), 3u);
  const int32_t positions[] = {110, 114, 120}, labels[] = {36, 37, 38}, sizes[] = {4, 6, 6};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(described[i].kind, kFieldString);
    EXPECT_EQ(described[i].label, labels[i]);
    EXPECT_EQ(described[i].position, positions[i]);
    EXPECT_EQ(described[i].size, sizes[i]);
  }
  r = VariantScriptRecord{};
  r.type = kRecordParameter;
  r.value = 26;
  stored = encode_variant_script_record(r);
  described.clear();
  ASSERT_TRUE(describe_variant_script_record(stored.data(), stored.size(), 0));
  ASSERT_EQ(described.size(), 1u);
  EXPECT_EQ(described[0].label, 250);
  EXPECT_EQ(described[0].position, 8);
  // Nothing for a record without fields; false for a broken one.
  r = VariantScriptRecord{};
  r.type = kRecordRestoreCurrentVariant;
  stored = encode_variant_script_record(r);
  described.clear();
  EXPECT_TRUE(describe_variant_script_record(stored.data(), stored.size(), 0));
  EXPECT_TRUE(described.empty());
  stored.pop_back();
  EXPECT_FALSE(describe_variant_script_record(stored.data(), stored.size(), 0));
  bw::seams::install(DocumentScriptServices{});
}

}  // namespace
