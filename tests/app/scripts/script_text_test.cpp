#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptText.h"
#include "app/scripts/scripts_wiring.h"
#include "app/services/Alerts.h"
#include "platform/os/seams.h"
#include "support/app_alerts.h"
#include "support/script_engine.h"
#include "support/test_env.h"

using namespace bw::scriptcore;

namespace {

std::vector<std::pair<int16_t, std::vector<int32_t>>> g_text_alerts;

class ScriptText : public ::testing::Test {
 protected:
  bwtest::AppAlerts alerts_{{kAlertScriptParseError}, false};
  void SetUp() override {
    g_text_alerts.clear();
    set_shown_message_watcher([](int16_t n) { g_text_alerts.push_back({n, {}}); });
    // The numbers an alert shows fill its parameters, the others stay empty.
    alerts_.answer_with = [](const bwtest::AppAlerts::Run& run) {
      std::vector<int32_t> numbers;
      for (const std::string& t : run.texts)
        if (!t.empty()) numbers.push_back(std::stoi(t));
      g_text_alerts.push_back({run.id, numbers});
      return int16_t(1);
    };
    bwtest::InstallScriptEngine();
  }
  void TearDown() override { bw::seams::install(DocumentScriptServices{}); }

  // The records a text imports to; `ok` is the import's result.
  static std::vector<uint8_t> Import(const std::string& text, bool* ok) {
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    *ok = import_text_script_bytes(s, std::vector<uint8_t>(text.begin(), text.end()));
    finish_record_stream(s);
    std::vector<uint8_t> bytes = record_stream_bytes(s);
    delete s;
    return bytes;
  }
  static std::vector<uint8_t> Records(void (*write)(record_stream*)) {
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    write(s);
    finish_record_stream(s);
    std::vector<uint8_t> bytes = record_stream_bytes(s);
    delete s;
    return bytes;
  }
  static std::string Export(const std::vector<uint8_t>& records, bool final_newline,
                            bool* complete) {
    record_stream* s = open_memory_record_stream(records);
    std::string text;
    *complete = export_script_as_text(s, &text, final_newline);
    close_record_stream(s);
    delete s;
    return text;
  }
};

TEST_F(ScriptText, CharacterClassesAndScanner) {
  const uint8_t* c = script_char_classes();
  EXPECT_EQ(c['\t'], kCharBlank);
  EXPECT_EQ(c['\r'], kCharOther);
  EXPECT_EQ(c['\0'], kCharOther);
  EXPECT_EQ(c['_'], kCharLetter);
  EXPECT_EQ(c['7'], kCharDigit);
  EXPECT_EQ(c['"'], kCharDoubleQuote);
  EXPECT_EQ(c[';'], kCharSemicolon);
  EXPECT_EQ(c[0xE9], kCharOther);

  // A word keeps 62 characters and passes over the rest.
  const std::string long_word = std::string(70, 'a') + " next";
  const char* p = long_word.c_str();
  char word[kScriptWordMax + 1];
  ASSERT_TRUE(scan_word(&p, word));
  EXPECT_EQ(std::strlen(word), 62u);
  EXPECT_STREQ(p, " next");
  p = "9abc";
  EXPECT_FALSE(scan_word(&p, word));

  struct IntCase {
    const char* text;
    ScanResult result;
    int32_t value;
  };
  for (const IntCase& k : std::vector<IntCase>{{"123", ScanResult::kOk, 123},
                                               {"-0x1F", ScanResult::kOk, -31},
                                               {"0XfFfFfFfF", ScanResult::kOk, -1},
                                               {"0178", ScanResult::kOk, 15},
                                               {"2147483648", ScanResult::kOutOfRange, 0},
                                               {"-2147483648", ScanResult::kOk, INT32_MIN},
                                               {"x1", ScanResult::kNoNumber, 0}}) {
    const char* q = k.text;
    int32_t v = 0;
    EXPECT_EQ(scan_int32(&q, &v), k.result) << k.text;
    if (k.result == ScanResult::kOk) {
      EXPECT_EQ(v, k.value) << k.text;
    }
  }
  const char* s = "\"a b\" rest";
  std::string text;
  ASSERT_TRUE(scan_quoted_string(&s, &text));
  EXPECT_EQ(text, "a b");
  s = "\"open\r";
  EXPECT_FALSE(scan_quoted_string(&s, &text));
}

TEST_F(ScriptText, RealsRoundSymmetricallyAndRefuseWhatTheyCannotHold) {
  struct Case {
    const char* text;
    bool ok;
    int32_t fixed;
  };
  for (const Case& k : std::vector<Case>{{"1.5", true, 98304},
                                         {"-1.0", true, -65536},
                                         {"-0.5e1", true, -327680},
                                         {".25", true, 16384},
                                         {"1e99", false, 0},
                                         {"40000", false, 0},
                                         {"-32768", true, INT32_MIN}}) {
    const char* p = k.text;
    int32_t v = 0;
    script_parse_state() = ScriptParseState{};
    EXPECT_EQ(read_number_arg(&p, nullptr, &v, 1, 0), k.ok) << k.text;
    if (k.ok) {
      EXPECT_EQ(v, k.fixed) << k.text;
    } else {
      EXPECT_EQ(script_parse_state().error, 13) << k.text;
    }
  }
  EXPECT_EQ(fixed_to_percent(percent_to_fixed(-30)), -30);
  EXPECT_EQ(fixed_to_degrees(degrees_to_fixed(-90)), -90);
  EXPECT_GT(degrees_to_fixed(32767), 0);  // no 32-bit overflow on the way
}

// Each line is read by the parameter readers; the record or the error code.
TEST_F(ScriptText, ParameterLinesGiveTheirRecordsAndErrors) {
  enum Reader { kCheck, kInt16, kPercent, kDegrees, kReal, kWhole };
  struct Case {
    Reader reader;
    const char* text;
    int16_t error;
    std::vector<uint8_t> record;
    const char* printed;
  };
  const std::vector<Case> cases = {
      {kCheck, " checked", 0, {0, 6, 0, 4, 0, 0, 0, 10, 0, 1}, "p checked\n"},
      {kCheck, " unchecked ", 0, {0, 6, 0, 4, 0, 0, 0, 10, 0, 0}, "p unchecked\n"},
      {kCheck, " maybe", 14, {}, nullptr},
      {kCheck, "", 14, {}, nullptr},
      {kInt16, " -12", 0, {0, 6, 0, 4, 0, 0, 0, 10, 0xFF, 0xF4}, "p -12\n"},
      {kInt16, " x", 7, {}, nullptr},
      {kPercent, " -5 percent", 13, {}, nullptr},
      {kPercent, " 50 percent", 0, {0, 5, 0, 4, 0, 0, 0, 12, 0, 0, 0x80, 0}, "p 50 percent\n"},
      {kPercent, " 50 per", 18, {}, nullptr},
      {kPercent, " 50", 17, {}, nullptr},
      {kPercent, "", 6, {}, nullptr},
      {kDegrees, " 90 degrees", 0, {0, 5, 0, 4, 0, 0, 0, 12, 0, 1, 0x92, 0x20}, "p 90 degrees\n"},
      {kReal, " 0.5", 0, {0, 5, 0, 4, 0, 0, 0, 12, 0, 0, 0x80, 0}, "p    0.50000\n"},
      {kWhole, " 50", 0, {0, 5, 0, 4, 0, 0, 0, 12, 0, 0x32, 0, 0}, "p 50\n"},
      {kWhole, " 50 extra", 12, {}, nullptr},
  };
  for (const Case& k : cases) {
    script_parse_state() = ScriptParseState{};
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    const std::string line = std::string(k.text) + "\r";
    const char* p = line.c_str();
    bool ok = false;
    switch (k.reader) {
      case kCheck:
        ok = parse_check_parameter(s, &p, 4);
        break;
      case kInt16:
        ok = parse_int16_parameter(s, &p, 4);
        break;
      case kPercent:
        ok = parse_unit_parameter(s, &p, 4, ScriptValueUnit::kPercent);
        break;
      case kDegrees:
        ok = parse_unit_parameter(s, &p, 4, ScriptValueUnit::kDegrees);
        break;
      case kReal:
        ok = parse_unit_parameter(s, &p, 4, ScriptValueUnit::kReal);
        break;
      case kWhole:
        ok = parse_unit_parameter(s, &p, 4, ScriptValueUnit::kWhole);
        break;
    }
    finish_record_stream(s);
    const std::vector<uint8_t> bytes = record_stream_bytes(s);
    delete s;
    EXPECT_EQ(ok, k.error == 0) << k.text;
    EXPECT_EQ(script_parse_state().error, k.error) << k.text;
    EXPECT_EQ(bytes, k.record) << k.text;
    if (k.printed == nullptr) continue;
    std::string out;
    set_script_output(&out);
    const int32_t value =
        bytes[1] == 5 ? int32_t(bytes[8] << 24 | bytes[9] << 16 | bytes[10] << 8 | bytes[11])
                      : int16_t(bytes[8] << 8 | bytes[9]);
    switch (k.reader) {
      case kCheck:
        write_check_state("p", static_cast<int16_t>(value));
        break;
      case kInt16:
        write_short_value("p", static_cast<int16_t>(value));
        break;
      case kPercent:
        write_unit_value("p", value, ScriptValueUnit::kPercent);
        break;
      case kDegrees:
        write_unit_value("p", value, ScriptValueUnit::kDegrees);
        break;
      case kReal:
        write_unit_value("p", value, ScriptValueUnit::kReal);
        break;
      case kWhole:
        write_unit_value("p", value, ScriptValueUnit::kWhole);
        break;
    }
    set_script_output(nullptr);
    EXPECT_EQ(out, k.printed) << k.text;
  }
  // A boost of 50 is 3,276,800.
  EXPECT_EQ(whole_to_fixed(50), 3276800);
}

TEST_F(ScriptText, KeywordReadersAndContinuationLines) {
  // "scale_selection xfactor <real> yfactor <real>" with a word after it.
  const char* p = " xfactor 1.0 yfactor 2 extra\r";
  int32_t x = 0, y = 0;
  ASSERT_TRUE(read_number_arg(&p, "xfactor", &x, 1, 0));
  ASSERT_TRUE(read_number_arg(&p, "yfactor", &y, 1, 0));
  EXPECT_EQ(y, 131072);
  EXPECT_FALSE(expect_end_of_line(&p));
  EXPECT_EQ(script_parse_state().error, 12);
  EXPECT_TRUE(script_parse_state().abort);

  script_parse_state() = ScriptParseState{};
  p = " yfactor 2\r";
  EXPECT_FALSE(read_number_arg(&p, "xfactor", &x, 1, 0));
  EXPECT_EQ(script_parse_state().error, 18);
  EXPECT_EQ(script_parse_state().parameter2, "xfactor");
  EXPECT_EQ(script_parse_state().parameter3, "yfactor");

  script_parse_state() = ScriptParseState{};
  p = " other\r";
  EXPECT_FALSE(optional_keyword(&p, "left"));
  EXPECT_STREQ(p, " other\r");
  EXPECT_EQ(script_parse_state().error, 0);

  char line[kScriptLineBuffer];
  EXPECT_FALSE(read_continuation_line(&p, line, "data"));
  EXPECT_EQ(script_parse_state().error, 23);
}

// The families' "keyword value" pairs keep their own codes.
TEST_F(ScriptText, FamilyKeywordValues) {
  struct Case {
    const char* text;
    ScriptTextError error;
    int32_t value;
  };
  for (const Case& k :
       std::vector<Case>{{" left 0x10", ScriptTextError::kNone, 16},
                         {" left -7 top", ScriptTextError::kNone, -7},
                         {" left 10abc", ScriptTextError::kNotANumber, 0},
                         {" left", ScriptTextError::kLineEndedEarly, 0},
                         {"", ScriptTextError::kLineEndedEarly, 0},
                         {" top 1", ScriptTextError::kWrongKeyword, 0},
                         {" left 99999999999", ScriptTextError::kOutOfRange, INT32_MAX}}) {
    const char* p = k.text;
    int32_t v = 0;
    EXPECT_EQ(read_keyword_int(&p, "left", &v), k.error) << k.text;
    EXPECT_EQ(v, k.value) << k.text;
  }
  EXPECT_EQ(script_parse_state().error, 0);  // the parse state is left alone
}

TEST_F(ScriptText, DateAndTimeReadBackWhatIsWritten) {
  ScriptDateTime d;
  d.year = 2026;
  d.month = 12;
  d.day = 17;
  d.hour = 21;
  d.minute = 5;
  d.day_of_week = 5;
  const std::string text = format_script_date_time(d) + "\r";
  const char* p = text.c_str();
  ScriptDateTime read;
  ASSERT_TRUE(read_date_time_arg(&p, &read));
  EXPECT_EQ(read.year, 2026);
  EXPECT_EQ(read.month, 12);
  EXPECT_EQ(read.day, 17);
  EXPECT_EQ(read.hour, 21);
  EXPECT_EQ(read.minute, 5);
  EXPECT_EQ(read.day_of_week, 5);  // a Thursday
  EXPECT_EQ(script_parse_state().error, 0);
}

TEST_F(ScriptText, LineEndsOfEveryKindImportTheSame) {
  bool ok = false;
  const std::vector<uint8_t> cr = Import("cut\r  paste left 10 top -40000\r\r undo\r", &ok);
  ASSERT_TRUE(ok) << last_script_import_error().code;
  ASSERT_FALSE(cr.empty());
  EXPECT_EQ(Import("cut\n  paste left 10 top -40000\n\n undo\n", &ok), cr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Import("cut\r\n  paste left 10 top -40000\r\n\r\n undo\r\n", &ok), cr);
  EXPECT_TRUE(ok);
  // A last line without its line end is not converted: the text may have
  // been cut there.
  const std::vector<uint8_t> without_undo = Import("cut\n  paste left 10 top -40000\n", &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Import("cut\n  paste left 10 top -40000\n\n undo", &ok), without_undo);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(Import("undo", &ok).empty());
  EXPECT_TRUE(ok);
  // 255 characters and the line end fit, at the end of the text too.
  const std::string padded = "cut" + std::string(252, ' ');
  EXPECT_EQ(Import(padded + "\n" + padded + "\n", &ok).size(), 16u);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(g_text_alerts.empty());
}

TEST_F(ScriptText, ImportErrorsNameTheirCodeAndLine) {
  struct Case {
    std::string text;
    int16_t code;
    int32_t line;
  };
  const std::vector<Case> cases = {
      {"cut\nCut\n", 2, 2},   {"cut\n\n5cut\n", 1, 3},
      {"\"cut\"\n", 1, 1},    {"frobnicate\n", 2, 1},
      {"cut extra\n", 12, 1}, {"cut\n" + std::string(300, 'a') + "\n", 24, 2},
  };
  for (const Case& k : cases) {
    g_text_alerts.clear();
    bool ok = true;
    Import(k.text, &ok);
    EXPECT_FALSE(ok) << k.text;
    EXPECT_EQ(last_script_import_error().code, k.code) << k.text;
    EXPECT_EQ(last_script_import_error().line, k.line) << k.text;
    ASSERT_EQ(g_text_alerts.size(), 1u) << k.text;
    EXPECT_EQ(g_text_alerts[0].first, kAlertScriptParseError);
    EXPECT_EQ(g_text_alerts[0].second, (std::vector<int32_t>{k.code, k.line}));
  }
}

TEST_F(ScriptText, ExportPrintsWhatImportReadsBack) {
  bool complete = false;
  EXPECT_EQ(Export({}, true, &complete), "\n");
  EXPECT_TRUE(complete);
  EXPECT_EQ(Export({}, false, &complete), "");

  bool ok = false;
  const std::vector<uint8_t> records =
      Import("cut\npaste left 10 top -40000\nfloating_opacity 1.5\nundo\n", &ok);
  ASSERT_TRUE(ok) << last_script_import_error().code;
  const std::string text = Export(records, false, &complete);
  EXPECT_TRUE(complete);
  EXPECT_NE(text.find("paste left 10 top -32000\n"), std::string::npos) << text;
  EXPECT_EQ(Import(text, &ok), records);
  EXPECT_TRUE(ok);

  // A record no handler prints ends the export after the lines before it.
  std::vector<uint8_t> broken = records;
  broken.insert(broken.end(), {0x01, 0x5C, 0, 0, 0, 0, 0, 8});  // type 348
  EXPECT_EQ(Export(broken, false, &complete), text);
  EXPECT_FALSE(complete);
}

// A real brush-control value turns through the text exactly, below zero as
// above it: import, export and import again give the same records.
TEST_F(ScriptText, RealSliderValuesTurnExactlyForBothSigns) {
  for (const char* line : {"jitter_slider -2.5\n", "jitter_slider 2.5\n",
                           "jitter_slider -0.00002\n", "advance_slider -1.3\n"}) {
    bool ok = false;
    const std::vector<uint8_t> records = Import(line, &ok);
    ASSERT_TRUE(ok) << line << ": " << last_script_import_error().code;
    bool complete = false;
    std::vector<uint8_t> turned = records;
    for (int turn = 0; turn < 3; ++turn) {
      const std::string text = Export(turned, false, &complete);
      ASSERT_TRUE(complete) << line;
      turned = Import(text, &ok);
      ASSERT_TRUE(ok) << text;
      EXPECT_EQ(turned, records) << line << " after " << turn + 1 << " turns: " << text;
    }
  }
  // The stored value is the nearest 16.16 step: -2.5 is -163840.
  bool ok = false;
  const std::vector<uint8_t> records = Import("jitter_slider -2.5\n", &ok);
  ASSERT_GE(records.size(), 12u);
  EXPECT_EQ(int32_t(uint32_t(records[8]) << 24 | records[9] << 16 | records[10] << 8 | records[11]),
            -163840);
}

// The document's commands through the engine: their records, their
// continuation lines counted as lines, and their errors.
TEST_F(ScriptText, DocumentCommandsImportThroughTheEngine) {
  bool ok = false;
  const std::string path(130, '7');
  const std::string text =
      "floating_select \"Tree\"\nfloating_feather -3\n"
      "floater_list_attributes open 0 visible 1 item_size 130\n"
      "  string_data  " +
      path.substr(0, 64) + "\n  string_data  " + path.substr(64, 64) + "\n  string_data  " +
      path.substr(128) + "\npaste\n";
  const std::vector<uint8_t> records = Import(text, &ok);
  ASSERT_TRUE(ok) << last_script_import_error().code << " line " << last_script_import_error().line;
  ASSERT_GE(records.size(), 26u);
  EXPECT_EQ(std::vector<uint8_t>(records.begin(), records.begin() + 14),
            (std::vector<uint8_t>{0, 90, 0, 0, 0, 0, 0, 14, 4, 'T', 'r', 'e', 'e', 0}));
  EXPECT_EQ(std::vector<uint8_t>(records.begin() + 14, records.begin() + 26),
            (std::vector<uint8_t>{0, 97, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0}));
  // "paste" alone: a header-only record at the end.
  EXPECT_EQ(std::vector<uint8_t>(records.end() - 8, records.end()),
            (std::vector<uint8_t>{0, 39, 0, 0, 0, 0, 0, 8}));
  bool complete = false;
  const std::string printed = Export(records, false, &complete);
  EXPECT_TRUE(complete);
  EXPECT_NE(printed.find("  string_data  77\n"), std::string::npos) << printed;
  EXPECT_EQ(Import(printed, &ok), records);

  Import("cut\ndrop_with_mask maybe\n", &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(last_script_import_error().code, 14);
  EXPECT_EQ(last_script_import_error().line, 2);
  // A name no line could print back, a number beyond 32 bits.
  for (const auto& [text, code] :
       {std::pair<std::string, int16_t>{"floating_select \"a\x01b\"", 22},
        {"floating_item_masking 4294967297", 13}}) {
    Import("cut\n" + text + "\n", &ok);
    EXPECT_FALSE(ok) << text;
    EXPECT_EQ(last_script_import_error().code, code) << text;
    EXPECT_EQ(last_script_import_error().line, 2) << text;
  }
  // A block whose data lines end early: the line count includes them.
  Import("floater_list_attributes open 0 visible 1 item_size 130\n  string_data  " +
             path.substr(0, 64) + "\n",
         &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(last_script_import_error().code, 19);
  EXPECT_EQ(last_script_import_error().line, 3);
  // A continuation line without its line end is one that cannot be read.
  Import("floater_list_attributes open 0 visible 1 item_size 130\n  string_data  " +
             path.substr(0, 64) + "\n  string_data  " + path.substr(64, 64) + "\n  string_data  " +
             path.substr(128),
         &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(last_script_import_error().code, 19);
  EXPECT_EQ(last_script_import_error().line, 4);
}

// Check-state lines of every family: "checked" or "unchecked", anything
// else or nothing is code 14, and a stored value other than 0 prints
// "checked".
TEST_F(ScriptText, CheckStateLinesFollowTheTextRules) {
  for (const char* name : {"drop_with_mask", "multiple_bristles"}) {
    SCOPED_TRACE(name);
    const std::string n = name;
    for (const char* rest : {"", " ", " maybe", " Checked", " 1"}) {
      bool ok = true;
      Import("cut\n" + n + rest + "\n", &ok);
      EXPECT_FALSE(ok) << rest;
      EXPECT_EQ(last_script_import_error().code, 14) << rest;
      EXPECT_EQ(last_script_import_error().line, 2) << rest;
    }
    bool ok = false;
    const std::vector<uint8_t> off = Import(n + " unchecked\n", &ok);
    ASSERT_TRUE(ok) << last_script_import_error().code;
    std::vector<uint8_t> on = Import(n + " checked\n", &ok);
    ASSERT_TRUE(ok) << last_script_import_error().code;
    ASSERT_FALSE(on.empty());
    EXPECT_EQ(on.back(), 1);
    bool complete = false;
    EXPECT_EQ(Export(off, false, &complete), n + " unchecked\n");
    EXPECT_TRUE(complete);
    on.back() = 2;
    EXPECT_EQ(Export(on, false, &complete), n + " checked\n");
    EXPECT_TRUE(complete);
  }
}

// A stroke's points, read twenty to a record, come back as the same lines.
TEST_F(ScriptText, StrokeLinesRoundTrip) {
  std::string text = "stroke_start\n";
  for (int i = 0; i < 25; ++i)
    text += "pnt x " + std::to_string(10 + i) + " y 20 time " + std::to_string(i) + "\n";
  text += "stroke_end\n";
  bool ok = false;
  const std::vector<uint8_t> records = Import(text, &ok);
  ASSERT_TRUE(ok) << last_script_import_error().code << " line " << last_script_import_error().line;
  bool complete = false;
  const std::string printed = Export(records, false, &complete);
  EXPECT_TRUE(complete);
  EXPECT_EQ(Import(printed, &ok), records);
  EXPECT_TRUE(ok);
  EXPECT_EQ(printed.substr(0, 13), "stroke_start\n");

  // A failed import's unstored points do not reach the next one.
  Import("stroke_start\npnt x 1 y 2 time 3\nCut\n", &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Import(text, &ok), records);
}

TEST_F(ScriptText, FilesImportAndExportThroughTheirPaths) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp != nullptr ? tmp : "/tmp";
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  // An unreadable file fails without a message.
  EXPECT_FALSE(import_text_script(s, dir + "/absent.txt"));
  EXPECT_TRUE(g_text_alerts.empty());
  {
    std::ofstream out(dir + "/script.txt", std::ios::binary);
    out << "cut\r\nundo\r\n";
  }
  ASSERT_TRUE(import_text_script(s, dir + "/script.txt"));
  finish_record_stream(s);
  record_stream* in = open_memory_record_stream(record_stream_bytes(s));
  delete s;
  ASSERT_TRUE(export_script_to_file(in, dir + "/back.txt", true));
  close_record_stream(in);
  delete in;
  std::ifstream back(dir + "/back.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "cut\nundo\n\n");
}

TEST_F(ScriptText, NameIndexFindsWhatTheRegistryHolds) {
  EXPECT_EQ(command_name_hash(""), 0);
  EXPECT_EQ(command_name_hash("ab"), ('a' << 3) + 'b');
  ASSERT_TRUE(build_command_name_index());
  for (int32_t i = 0; i < script_command_name_count(); ++i) {
    int32_t found = -1;
    ASSERT_TRUE(find_command_by_name(script_command_name(i), &found)) << script_command_name(i);
    EXPECT_STREQ(script_command_name(found), script_command_name(i));
    EXPECT_LE(found, i);
  }
  int32_t found = -1;
  EXPECT_FALSE(find_command_by_name("STROKE_START", &found));
  free_command_name_index();
}

}  // namespace
