#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/document/layers/LayerScripts.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FrisketText.h"
#include "app/document/selection/QzktBlock.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/scripts/ScriptText.h"
#include "app/scripts/SessionScriptCommands.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "support/described_fields.h"
#include "support/script_engine.h"
#include "support/test_env.h"

using namespace bw::scriptcore;

namespace {

class CommandDecls : public ::testing::Test {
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

// Without a registration the declarations are the command table's rows, none
// in this build; a registration takes its record type's (or parameter's)
// row whenever it comes, the last one of a type wins, and one the table does
// not list comes after the rows, in the order of first registration.
TEST(CommandDeclTable, RegistrationsTakeTheirRowsOfTheCommandTable) {
  reset_script_command_specs_for_tests();
  const std::span<const ScriptCommandDecl> list = script_command_list();
  auto names = [] {
    std::vector<std::string> out;
    for (const ScriptCommandDecl& s : script_command_decls())
      out.emplace_back(s.name != nullptr ? s.name : "-");
    return out;
  };
  const std::vector<std::string> rows = names();
  ASSERT_EQ(rows.size(), list.size());
  for (const ScriptCommandDecl& s : script_command_decls()) EXPECT_EQ(s.entries.play, nullptr);
  EXPECT_EQ(rows.front(), "adjust_dye_concentration");
  EXPECT_EQ(rows.back(), "transform");

  auto play = [](const uint8_t*, size_t, const ScriptPlayback&) { return true; };
  // Registered late in the table first, a parameter, a type twice, and two
  // the table does not list.
  register_script_command_decl({.name = "dirty", .parameter = 177, .entries = {.play = play}});
  register_script_command_decl({.name = "extra_b", .type = 347});
  register_script_command_decl({.name = "dye", .type = 17});
  register_script_command_decl({.name = "extra_a", .type = 343});
  register_script_command_decl({.name = "dye2", .type = 17, .entries = {.play = play}});
  std::vector<std::string> expected = rows;
  const auto row_of = [&](const ScriptCommandDecl& d) {
    const int32_t place = script_command_list_place(d);
    EXPECT_GE(place, 0);
    return size_t(place);
  };
  expected[row_of({.parameter = 177})] = "dirty";
  expected[row_of({.type = 17})] = "dye2";
  expected.push_back("extra_b");
  expected.push_back("extra_a");
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(script_command_decl_named("dye"), nullptr);
  EXPECT_EQ(script_command_decl_of_type(17)->entries.play, +play);
  EXPECT_EQ(script_command_decl_of_parameter(177),
            &script_command_decls()[row_of({.parameter = 177})]);

  // After the table was read: placed and replacing all the same.
  register_script_command_decl({.name = "extra_b2", .type = 347});
  register_script_command_decl({.name = "blob", .type = 60});
  expected[row_of({.type = 60})] = "blob";
  expected[expected.size() - 2] = "extra_b2";
  EXPECT_EQ(names(), expected);
  // The lookups follow: the replaced name is gone, the new one found.
  EXPECT_EQ(script_command_decl_named("extra_b"), nullptr);
  ASSERT_NE(script_command_decl_named("extra_b2"), nullptr);
  EXPECT_EQ(script_command_decl_named("extra_b2")->type, 347);
  EXPECT_STREQ(script_command_decl_of_type(60)->name, "blob");
  reset_script_command_specs_for_tests();
  EXPECT_EQ(names(), rows);
  EXPECT_EQ(script_command_decl_named("blob"), nullptr);
  EXPECT_EQ(script_command_decl_named("dirty"), nullptr);
}

// Every lookup answers the first row of the table that holds its key, as
// a walk of the rows would.
TEST_F(CommandDecls, LookupsAnswerTheFirstRowOfTheirKey) {
  const std::span<const ScriptCommandDecl> decls = script_command_decls();
  const auto first = [&](auto&& holds) -> const ScriptCommandDecl* {
    for (const ScriptCommandDecl& s : decls)
      if (holds(s)) return &s;
    return nullptr;
  };
  for (const ScriptCommandDecl& s : decls) {
    SCOPED_TRACE(s.name != nullptr ? s.name : "-");
    for (const char* name : {s.name, s.name != nullptr ? s.second_name : nullptr}) {
      if (name == nullptr) continue;
      const std::string wanted = name;
      EXPECT_EQ(script_command_decl_named(wanted), first([&](const ScriptCommandDecl& d) {
                  return d.name != nullptr && (wanted == d.name || (d.second_name != nullptr &&
                                                                    wanted == d.second_name));
                }));
    }
    if (s.type >= 0) {
      EXPECT_EQ(script_command_decl_of_type(s.type), &s);
    } else if (s.parameter >= 0) {
      EXPECT_EQ(script_command_decl_of_parameter(s.parameter), &s);
    }
  }
  EXPECT_EQ(script_command_decl_named("no_such_command"), nullptr);
  EXPECT_EQ(script_command_decl_of_type(-1), nullptr);
  EXPECT_EQ(script_command_decl_of_parameter(-1), nullptr);
}

TEST_F(CommandDecls, NamesTypesAndParametersAreEachTakenOnce) {
  std::map<std::string, int> names;
  std::set<int16_t> types, parameters;
  const std::span<const ScriptCommandDecl> decls = script_command_decls();
  for (size_t i = 0; i < decls.size(); ++i) {
    const ScriptCommandDecl& s = decls[i];
    // Each in its row of the table; Copy Merged, which the table does not
    // list, after them.
    EXPECT_EQ(script_command_list_place(s), i < script_command_list().size() ? int32_t(i) : -1)
        << i;
    if (s.name != nullptr) ++names[s.name];
    if (s.second_name != nullptr) ++names[s.second_name];
    if (s.type >= 0)
      EXPECT_TRUE(types.insert(s.type).second) << s.type;
    else
      EXPECT_TRUE(parameters.insert(s.parameter).second) << s.parameter;
  }
  EXPECT_EQ(decls.size(), 484u);
  EXPECT_STREQ(decls.back().name, "copy_merged");
  // One name the table gives twice: the playback point and its mode
  // record; the first one read wins.
  std::map<std::string, int> twice;
  for (const auto& [name, count] : names)
    if (count > 1) twice[name] = count;
  EXPECT_EQ(twice, (std::map<std::string, int>{{"stroke_playback", 2}}));
}

TEST_F(CommandDecls, HeaderOnlyCommandsPrintTheirNameAndReadItBack) {
  int round_trips = 0;
  for (const ScriptCommandDecl& s : script_command_decls()) {
    if (s.entries.play == nullptr || s.name == nullptr || s.type < 0) continue;
    // A name an earlier declaration holds too reads as that one's, unless
    // the earlier one has fields the bare name lacks (the playback mode's
    // "stroke_playback" beside the click playback's).
    const ScriptCommandDecl* first = script_command_decl_named(s.name);
    if (first != &s && first->fields.empty()) continue;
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

TEST_F(CommandDecls, EveryFamilyReadsBackWhatItPrints) {
  // One script a family's lines at a time, as each family prints them.
  const std::vector<std::string> scripts = {
      "thinness_slider 50 percent\nbuild\n",
      "stroke_start\npnt x   10.00 y   20.50 time 3 prs 0.50 tlt 0.00 brg 0.00 whl 0.00 rot "
      "0.00\nstroke_end\n",
      "stroke_playback\nstroke_playback x    1.00000 y  -20.50000 centered\nstroke_stop_playback\n",
      "variant \"Oils\" \"Brushes\" \"Round\"\nrestore_current_variant\nmethod 5\n",
      "new_tool 30\nsub_tool tool 16 subindex 4\n",
      "paint_bucket_limit_rect top 0 left 0 bottom 10 right 10\npaint_bucket_click_3 x 3 y 4\n",
      "dry_water_color_layer\ncreate_new_liquid_ink_layer\n",
      "clear_impasto\nimpasto_toggle visible 1\n",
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

// A record of the declaration with a value inside each field's range: its
// maximum, or the middle of it where a check across the fields may refuse
// the extremes.
std::vector<uint8_t> sample_record(const ScriptCommandDecl& s) {
  // A parameter command's index stands in the flags.
  std::vector<uint8_t> r = s.type < 0
                               ? header_only(s.wide ? 5 : 6, static_cast<uint16_t>(s.parameter))
                               : header_only(s.type, 0);
  int32_t last16 = 0;  // what a repeated group counts
  auto put16 = [&](int32_t v) {
    uint8_t b[2];
    last16 = v;
    bw::platform::StoreBE16(b, static_cast<uint16_t>(v));
    r.insert(r.end(), b, b + 2);
  };
  auto put32 = [&](int32_t v) {
    uint8_t b[4];
    bw::platform::StoreBE32(b, static_cast<uint32_t>(v));
    r.insert(r.end(), b, b + 4);
  };
  std::vector<size_t> field_at;  // where each top-level field starts
  std::function<void(const ScriptField&)> put_sample = [&](const ScriptField& f) {
    const bool ranged = !(f.maximum < f.minimum);
    const double top = s.entries.check != nullptr ? (f.minimum + f.maximum) / 2 : f.maximum;
    const int32_t v = ranged ? static_cast<int32_t>(top) : 3;
    switch (f.type) {
      case ScriptFieldType::kInt16:
      case ScriptFieldType::kKeyedInt16:
      case ScriptFieldType::kCheck:
        put16(f.type == ScriptFieldType::kCheck ? 1 : v);
        break;
      case ScriptFieldType::kFlaggedInt16:
        // Held by a record flagged to hold it.
        r[3] |= 1;
        put16(v);
        break;
      case ScriptFieldType::kExactEnd:
        break;
      case ScriptFieldType::kUnwrittenInt16:
        put16(0);
        break;
      case ScriptFieldType::kIgnoredTail:
      case ScriptFieldType::kUnreadRest:
      case ScriptFieldType::kContinuation:
        break;
      case ScriptFieldType::kByte:
        r.push_back(static_cast<uint8_t>(v));
        break;
      case ScriptFieldType::kByteLines: {
        // Bytes an even record holds, their count written over the sample
        // of its field.
        const std::string bytes = "a~";
        bw::platform::StoreBE32(r.data() + field_at[size_t(f.count_field)],
                                static_cast<uint32_t>(bytes.size()));
        r.insert(r.end(), bytes.begin(), bytes.end());
        break;
      }
      case ScriptFieldType::kRepeat:
        // The count before it is 0 or more: so many turns of its group.
        for (int32_t turn = 0, turns = last16; turn < turns; ++turn)
          for (size_t g = 0; g < f.group_size; ++g) put_sample(f.group[g]);
        break;
      case ScriptFieldType::kDouble: {
        uint8_t b[8];
        bw::platform::StoreBEDouble(b, v);
        r.insert(r.end(), b, b + 8);
        break;
      }
      case ScriptFieldType::kExtended: {
        uint8_t b[bw::platform::kExtendedBytes];
        bw::platform::double_to_extended(v, b);
        r.insert(r.end(), b, b + bw::platform::kExtendedBytes);
        break;
      }
      case ScriptFieldType::kDateTime:
        // Thursday 2 January 2020, 10:30: what the line reads back (no
        // seconds, the day of the week from the date).
        for (int32_t part : {2020, 1, 2, 10, 30, 0, 5}) put16(part);
        break;
      case ScriptFieldType::kPoint:
        put16(v), put16(ranged ? static_cast<int32_t>(f.minimum) : -3);
        break;
      case ScriptFieldType::kRect:
        for (int i = 0; i < 4; ++i) put16(v - i);
        break;
      case ScriptFieldType::kInt32:
        put32(v);
        break;
      case ScriptFieldType::kPercent:
        put32(percent_to_fixed(v));
        break;
      case ScriptFieldType::kDegrees:
        put32(degrees_to_fixed(v));
        break;
      case ScriptFieldType::kFixed:
        put32(v * 65536);
        break;
      case ScriptFieldType::kFloat: {
        uint8_t b[4];
        bw::platform::StoreBEFloat(b, static_cast<float>(v));
        r.insert(r.end(), b, b + 4);
        break;
      }
      case ScriptFieldType::kColour:
      case ScriptFieldType::kChannels:
        put32(0x102030);
        break;
      case ScriptFieldType::kString:
        r.insert(r.end(), {2, 'a', 'b', 0});
        break;
      case ScriptFieldType::kParameterCode:
        put16(v);
        break;
      case ScriptFieldType::kParameterFraction:
        put32(32768);  // 50 percent
        break;
      case ScriptFieldType::kParameterAngle:
        put32(102944);  // 90 degrees, as the readers store them
        break;
      case ScriptFieldType::kParameterReal:
      case ScriptFieldType::kParameterWhole:
        put32(3 * 65536);
        break;
      case ScriptFieldType::kSpanLength:
        put16(0);  // the length of what it measures, once that is written
        break;
      case ScriptFieldType::kHexLines:
        r.insert(r.end(), {0x00, 0x7F, 0xFF, 0x10});
        break;
      case ScriptFieldType::kBareWord:
        put16(1);
        break;
      case ScriptFieldType::kPackedItem:
      case ScriptFieldType::kPackingStart:
      case ScriptFieldType::kPackingEnd:
        break;
    }
  };
  for (const ScriptField& f : s.fields) {
    field_at.push_back(r.size());
    put_sample(f);
  }
  for (size_t i = 0; i < s.fields.size(); ++i) {
    if (s.fields[i].type != ScriptFieldType::kSpanLength) continue;
    const size_t last = i + s.fields[i].group_size;
    const size_t end = last + 1 < field_at.size() ? field_at[last + 1] : r.size();
    bw::platform::StoreBE16(r.data() + field_at[i], static_cast<uint16_t>(end - field_at[i] - 2));
  }
  bw::platform::StoreBE32(r.data() + 4, static_cast<uint32_t>(r.size()));
  return r;
}

std::vector<ScriptFieldDescription>& described() {
  static std::vector<ScriptFieldDescription> fields;
  return fields;
}

TEST_F(CommandDecls, EverySpecWithFieldsReadsBackWhatItPrintsAndDescribesItsFields) {
  bwtest::capture_described_fields(
      [](const ScriptFieldDescription& f) { described().push_back(f); });
  int decls = 0;
  for (const ScriptCommandDecl& s : script_command_decls()) {
    if (s.fields.empty() || s.entries.play == nullptr) continue;
    // A point's line makes no record of its own: its records are its
    // stroke's (the stroke records' tests read them back).
    if (s.fields.front().type == ScriptFieldType::kPackedItem) continue;
    ++decls;
    const std::vector<uint8_t> record = sample_record(s);
    // A name an earlier declaration holds too reads back as that
    // declaration's record.
    if (script_command_decl_named(s.name) == &s) ExpectRoundTrip(record, s.name);
    // Each part of a point or rectangle is one 16-bit item, labelled from
    // the field's label on.
    described().clear();
    ASSERT_TRUE(describe_script_fields(s, record.data(), record.size(), 100)) << s.name;
    size_t item = 0;
    int32_t counted = 0;  // the last 16-bit sample: the turns of a repeated group
    std::function<void(std::span<const ScriptField>)> expect_described =
        [&](std::span<const ScriptField> fields) {
          for (const ScriptField& f : fields) {
            if (f.type == ScriptFieldType::kRepeat) {
              for (int32_t turn = 0, turns = counted; turn < turns; ++turn)
                expect_described({f.group, f.group_size});
              continue;
            }
            if (f.type == ScriptFieldType::kInt16 || f.type == ScriptFieldType::kKeyedInt16)
              counted = f.maximum < f.minimum ? 3
                        : s.entries.check != nullptr
                            ? static_cast<int32_t>((f.minimum + f.maximum) / 2)
                            : static_cast<int32_t>(f.maximum);
            // A line's end is no value.
            if (f.shown == ScriptFieldShown::kHidden || f.type == ScriptFieldType::kContinuation)
              continue;
            const bool date = f.type == ScriptFieldType::kDateTime;
            const int parts = f.type == ScriptFieldType::kRect    ? 4
                              : f.type == ScriptFieldType::kPoint ? 2
                              : date                              ? 7
                                                                  : 1;
            // The editor's own range, where the field gives one.
            const bool own = !(f.shown_maximum < f.shown_minimum);
            const double low = own ? f.shown_minimum : f.minimum;
            const double high = own ? f.shown_maximum : f.maximum;
            for (int i = 0; i < parts; ++i, ++item) {
              ASSERT_LT(item, described().size()) << s.name;
              const ScriptFieldDescription& d = described()[item];
              // A date and time's parts have their own labels.
              EXPECT_EQ(d.label, date ? 800 + i : f.label + (f.label != 0 ? i : 0)) << s.name;
              if (date) continue;
              EXPECT_GE(d.position, 108) << s.name;
              if (f.type == ScriptFieldType::kFloat && f.shown == ScriptFieldShown::kRange && own) {
                EXPECT_EQ(d.real_minimum, low) << s.name;
                EXPECT_EQ(d.real_maximum, high) << s.name;
              }
              if (f.type != ScriptFieldType::kInt16 && f.type != ScriptFieldType::kKeyedInt16 &&
                  parts == 1)
                continue;
              // The menu's items are its range; a check box's its two states.
              if (f.shown == ScriptFieldShown::kMenu || f.shown == ScriptFieldShown::kCheckBox)
                continue;
              if (f.shown == ScriptFieldShown::kChoices) {
                EXPECT_EQ(d.minimum, 0) << s.name;
                EXPECT_EQ(d.maximum, f.choices - 1) << s.name;
              } else if (f.shown == ScriptFieldShown::kUnranged || high < low) {
                EXPECT_EQ(d.minimum, -32768) << s.name;
                EXPECT_EQ(d.maximum, 32767) << s.name;
              } else {
                EXPECT_EQ(d.minimum, low) << s.name;
                EXPECT_EQ(d.maximum, high) << s.name;
              }
            }
          }
        };
    expect_described(s.fields);
    EXPECT_EQ(item, described().size()) << s.name;
  }
  // The paint bucket's options, limit and clicks among them.
  EXPECT_GE(decls, 6);
}

// A parameter command's record is type 5 (wide) or 6 with its index in the
// flags; a record of the other width or of another index is not its own.
TEST_F(CommandDecls, ParameterFieldsStoreTheIndexInTheFlags) {
  constexpr ScriptField kShare[] = {{.type = ScriptFieldType::kParameterFraction}};
  constexpr ScriptField kOn[] = {{.type = ScriptFieldType::kCheck}};
  const ScriptCommandDecl wide{.name = "share", .parameter = 42, .wide = true, .fields = kShare};
  const ScriptCommandDecl narrow{.name = "on", .parameter = 43, .fields = kOn};
  std::vector<uint8_t> r;
  ASSERT_EQ(parse_script_fields(wide, "share 150 percent", &r), ScriptTextError::kNone);
  EXPECT_EQ(r, (std::vector<uint8_t>{0, 5, 0, 42, 0, 0, 0, 12, 0, 1, 0x80, 0}));
  std::string line;
  ASSERT_TRUE(print_script_fields(wide, r.data(), r.size(), &line));
  EXPECT_EQ(line, "share 150 percent");
  std::vector<uint8_t> other_index = r;
  other_index[3] = 41;
  EXPECT_FALSE(print_script_fields(wide, other_index.data(), other_index.size(), &line));
  // The display bits above the index's byte are no part of it.
  std::vector<uint8_t> shown = r;
  shown[2] = 0x80;
  EXPECT_TRUE(print_script_fields(wide, shown.data(), shown.size(), &line));

  r.clear();
  ASSERT_EQ(parse_script_fields(narrow, "on checked", &r), ScriptTextError::kNone);
  EXPECT_EQ(r, (std::vector<uint8_t>{0, 6, 0, 43, 0, 0, 0, 10, 0, 1}));
  EXPECT_FALSE(print_script_fields(wide, r.data(), r.size(), &line));

  // The parameter readers' errors: a line ending at the name lacks its
  // value whatever its form (a switch's missing word is no choice), a wrong
  // unit is the wrong keyword, a number beyond its form is none, and no
  // range holds a value.
  const struct {
    const ScriptCommandDecl* decl;
    const char* line;
    ScriptTextError error;
  } kCases[] = {
      {&wide, "share", ScriptTextError::kLineEndedEarly},
      {&narrow, "on  ", ScriptTextError::kNotAChoice},
      {&wide, "share 5 pints", ScriptTextError::kWrongKeyword},
      {&wide, "share -5 percent", ScriptTextError::kNegative},
      {&wide, "share 70000 percent", ScriptTextError::kNotANumber},
      {&wide, "share 5 percent more", ScriptTextError::kTextLeft},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> none;
    EXPECT_EQ(parse_script_fields(*c.decl, c.line, &none), c.error) << c.line;
    EXPECT_TRUE(none.empty()) << c.line;
  }
}

// The families whose lines, records and descriptions their fields give: each
// such command is played by its area and has no text entries of its own.
TEST_F(CommandDecls, FieldFamiliesHaveNoTextEntriesOfTheirOwn) {
  const char* const names[] = {
      "paint_bucket_options_5",
      "paint_bucket_click",
      "new_tool",
      "wind_direction",
      "artist_name",
      "playback_session",
      "instruction_string",
      "script_version_number",
      "change_file",
      "size_slider",
      "base_angle_slider",
      "boost_slider",
      "dab_type",
      "random_grain",
      "expression_palette_radius",
  };
  for (const char* name : names) {
    const ScriptCommandDecl* s = script_command_decl_named(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_FALSE(s->fields.empty()) << name;
    EXPECT_NE(s->entries.play, nullptr) << name;
    EXPECT_EQ(s->entries.parse, nullptr) << name;
    EXPECT_EQ(s->entries.print, nullptr) << name;
    EXPECT_EQ(s->entries.describe, nullptr) << name;
  }
  // And those that are their name alone.
  for (const char* name :
       {"clear_impasto", "dry_water_color_layer", "is_brushwerk_3", "close", "revert", "cut",
        "copy", "copy_merged", "clear", "paste_into_new_picture", "convert_to_floater",
        "free_transform", "commit_transform"}) {
    const ScriptCommandDecl* s = script_command_decl_named(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_TRUE(s->fields.empty()) << name;
    EXPECT_NE(s->entries.play, nullptr) << name;
    EXPECT_EQ(s->entries.parse, nullptr) << name;
    EXPECT_EQ(s->entries.print, nullptr) << name;
  }
}

constexpr const char* kPlaceLines =
    "place \"/pics/a \"\"b\"\".tif\" retain_mask 1 pyramid 0 source_x  0.00000 source_y  0.00000 "
    "forwards_xx  1.00000 forwards_xy  0.00000\n"
    "place2 forwards_yx  0.00000 forwards_yy  1.00000 backwards_xx  1.00000 backwards_xy  0.00000\n"
    "place3 backwards_yx  0.00000 backwards_yy  1.00000 dest_x -7.50000 dest_y 12.25000";

// The commands whose lines once had readers and printers of their own: each
// is now its fields alone, prints the line it reads byte for byte, and a bad
// line fails the import with its error and its line number.
TEST_F(CommandDecls, DeclaredCommandsReadPrintAndRefuseByTheirFields) {
  const struct {
    const char* good;
    const char* bad;
    ScriptTextError error;
    int line = 2;  // of the bad script, where the error is reported
  } kCases[] = {
      {"undo", "undo now", ScriptTextError::kTextLeft},
      {"redo", "redo ", ScriptTextError::kTextLeft},
      {"create_floater x -5 y 7 width 10 height 20", "create_floater x 1 y 2 width 0 height 4",
       ScriptTextError::kOutOfRange},
      {"create_water_color x 0 y 0 width 5 height 6", "create_water_color x 0 y 0 height 5",
       ScriptTextError::kWrongKeyword},
      // A rectangle no layer plane holds, refused by the check across fields.
      {"create_floater x 1 y 2 width 32539 height 4", "create_floater x 1 y 2 width 32540 height 4",
       ScriptTextError::kOutOfRange},
      {"impasto_toggle visible 1", "impasto_toggle visible", ScriptTextError::kLineEndedEarly},
      {"impasto_toggle visible 0", "impasto_toggle visible 1x", ScriptTextError::kNotANumber},
      // Paste's position may be left off, but not half of it.
      {"paste", "paste top 1 left 2", ScriptTextError::kWrongKeyword},
      {"paste left -10 top 20", "paste left 1", ScriptTextError::kLineEndedEarly},
      // Nothing after "build" is read, so no line of it fails.
      {"build", nullptr, ScriptTextError::kNone},
      // "4" is no word, so the keyword is missing rather than another.
      {"sub_tool tool 16 subindex 4", "sub_tool 4 subindex 1", ScriptTextError::kNoKeyword},
      {"sub_tool tool 1 subindex 9", "sub_tool tool 1 index 9", ScriptTextError::kOtherKeyword},
      // Two decimals, three for the scales, more where the value needs them.
      {"set_duplicate_transform h_offset 3.50 v_offset -0.125 h_scale    1.000 v_scale 0.50002 "
       "slant 0.00 angle 45.00",
       "set_duplicate_transform h_offset 1 v_offset 2 h_scale 1", ScriptTextError::kLineEndedEarly},
      // Nothing after "save" is read.
      {"save", nullptr, ScriptTextError::kNone},
      {"save_as \"out/a b.png\" type 3 flags -1", "save_as \"out/a.png\" kind 3 flags 0",
       ScriptTextError::kOtherKeyword},
      // Lines that go on over further lines, each beginning with its word.
      {"set_transform retain_mask 1 interpolation 7 source_x -7.50000 source_y -6.00000 "
       "forwards_xx -4.50000 forwards_xy -3.00000\n"
       "settransform2 forwards_yx -1.50000 forwards_yy  0.00000 backwards_xx  1.50000 "
       "backwards_xy  3.00000\n"
       "settransform3 backwards_yx  4.50000 backwards_yy  6.00000 dest_x  7.50000 dest_y  9.00000",
       "set_transform retain_mask 1 interpolation 7 source_x 0 source_y 0 forwards_xx 1 "
       "forwards_xy 0\nsettransform3 forwards_yx 0",
       ScriptTextError::kWrongKeyword, 3},
      {"impasto_lighting amount 150 picture 10 shine 40 refl 5 exposure  1.250 nlights 2\n"
       "light brightness  0.800 conc 4 dir_x  0.500 dir_y -0.500 dir_z  0.700 red  1.000 "
       "green  0.500 blue  0.250\n"
       "light brightness -1.000 conc 255 dir_x  0.000 dir_y  0.000 dir_z  1.000 red  0.000 "
       "green  0.000 blue  0.000\n"
       "end_impasto_lighting",
       "impasto_lighting amount 1 picture 1 shine 1 refl 1 exposure 1 nlights 2\n"
       "light brightness 1 conc 1 dir_x 0 dir_y 0 dir_z 1 red 1 green 1 blue 1\n"
       "end_impasto_lighting",
       ScriptTextError::kWrongKeyword, 4},
      // Words between blanks: a name written first and stored last, a real
      // read as a decimal word, a float in five decimals unless only its
      // shortest text reads back to it.
      {"floating_name_and_options \"Sky \"\"2\"\"\" top -4 left 7 algorithm 3",
       "floating_name_and_options \"Sky\" top 0x10 left 0 algorithm 0",
       ScriptTextError::kNotANumber},
      {"liquid_ink_options threshold 0.50000 amount 9.999999",
       "liquid_ink_options threshold 0.5 amount inf", ScriptTextError::kNotANumber},
      {"floating_opacity    0.25000", "floating_opacity \"half\"", ScriptTextError::kNotANumber},
      {"shape_fill is_on 1", "shape_fill on 1", ScriptTextError::kWrongKeyword},
      // Bytes on lines of their own, counted by a field before them; a
      // second count on a further line, stored before the first bytes.
      {"floater_list_attributes open 1 visible 0 item_size 2\n  string_data  ^~",
       "floater_list_attributes open 1 visible 0 item_size 4\n  string_data  ab\n  other  cd",
       ScriptTextError::kWrongKeyword, 4},
      {"floater_move item_size 4\n  string_data  (0)~\n  floater_move2 to_size 2\n"
       "  string_data  @~",
       "floater_move item_size 2\n  string_data  ab\n  floater_move3 to_size 0",
       ScriptTextError::kWrongKeyword, 4},
      {"floating_select \"Tree\"", "floating_select \"a\tb\"", ScriptTextError::kControlCharacter},
      // The path first on the line, last in the record.
      {kPlaceLines, "place retain_mask 1 pyramid 0", ScriptTextError::kWrongKeyword},
      // The paths answer only the name with the variant flag writes.
      {"brushwerk5_open convert_paths 2 \"HD:a b.rif\"", "brushwerk5_open convert_paths 3 \"x\"",
       ScriptTextError::kOutOfRange},
  };
  const auto check = [](const std::string& good, const char* bad, ScriptTextError error,
                        int line = 2) {
    SCOPED_TRACE(good);
    const std::string name = good.substr(0, good.find(' '));
    const ScriptCommandDecl* s = script_command_decl_named(name);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->fields.empty());
    EXPECT_NE(s->entries.play, nullptr);
    EXPECT_EQ(s->entries.parse, nullptr);
    EXPECT_EQ(s->entries.print, nullptr);
    EXPECT_EQ(s->entries.describe, nullptr);
    const std::string script = "cut\n" + good + "\n";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Parse(script, &bytes)) << last_script_import_error().code;
    std::string text;
    ASSERT_TRUE(Print(bytes, &text));
    EXPECT_EQ(text, script);
    if (bad == nullptr) return;
    EXPECT_FALSE(Parse(std::string("cut\n") + bad + "\n", &bytes)) << bad;
    EXPECT_EQ(last_script_import_error().code, script_text_error_code(error)) << bad;
    EXPECT_EQ(last_script_import_error().line, line) << bad;
  };
  for (const auto& c : kCases) check(c.good, c.bad, c.error, c.line);
  // The times are written in the user's date form, whatever it is.
  const std::string when = format_script_date_time({2020, 1, 2, 10, 30, 0, 5});
  check("end_time " + when, "end_time time 10:30", ScriptTextError::kOtherKeyword);
  check("start_time " + when, "start_time", ScriptTextError::kNoKeyword);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Parse("build 5 more\nsave as before\n", &bytes));
  std::string text;
  ASSERT_TRUE(Print(bytes, &text));
  EXPECT_EQ(text, "build\nsave\n");
  // A pair's header-only record prints the name its flags choose; where a
  // line gives no other flags, a record with others is not printed.
  ASSERT_TRUE(Parse("floating_group_items\nfloating_ungroup_items\n", &bytes));
  EXPECT_EQ(bytes[3], 1);
  EXPECT_EQ(bytes[11], 0);
  text.clear();
  ASSERT_TRUE(Print(bytes, &text));
  EXPECT_EQ(text, "floating_group_items\nfloating_ungroup_items\n");
  EXPECT_FALSE(Print(header_only(kRecordTrim, 3), &text));
  // A placed file's path is stored with colons for its slashes.
  ASSERT_TRUE(Parse(std::string(kPlaceLines) + "\n", &bytes));
  const std::string stored(bytes.begin() + 60, bytes.end());
  EXPECT_EQ(stored, std::string("\x0F:pics:a \"b\".tif"));
  EXPECT_FALSE(Print(header_only(kRecordGroupItems, 2), &text));
}

// One field of each type, read, stored, printed and read back as the
// script text writes them.
constexpr ScriptField kEveryType[] = {
    {.name = "n", .minimum = -5, .maximum = 5},
    {.name = "wide", .type = ScriptFieldType::kInt32},
    {.name = "real", .type = ScriptFieldType::kFixed},
    {.name = "share", .type = ScriptFieldType::kPercent, .minimum = 0, .maximum = 100},
    {.name = "turn", .type = ScriptFieldType::kDegrees},
    {.name = "f", .type = ScriptFieldType::kFloat, .minimum = 0, .maximum = 2, .refuse = true},
    {.name = "title", .type = ScriptFieldType::kString},
    {.name = "on", .type = ScriptFieldType::kCheck},
    {.name = "paper", .type = ScriptFieldType::kColour},
    {.type = ScriptFieldType::kPoint},
    {.type = ScriptFieldType::kRect, .minimum = 0, .maximum = 100},
};
constexpr ScriptCommandDecl kEveryTypeDecl{
    .name = "every", .variant = true, .second_name = "each", .type = 900, .fields = kEveryType};

// An optional field may be left off the line and the record; a slider's
// range is the editor's alone; a missing part of a rectangle is named.
TEST(ScriptFields, OptionalFieldsSlidersAndTheMissingPartOfARectangle) {
  static constexpr ScriptField kFields[] = {
      {.type = ScriptFieldType::kInt32,
       .minimum = 0,
       .maximum = 10,
       .label = 7,
       .shown = ScriptFieldShown::kSlider,
       .step = 3},
      {.type = ScriptFieldType::kInt32, .optional = true, .label = 8},
  };
  constexpr ScriptCommandDecl decl{.name = "spin", .type = 901, .fields = kFields};
  for (const char* text : {"spin 42", "spin 42 -7"}) {
    std::vector<uint8_t> r;
    ASSERT_EQ(parse_script_fields(decl, text, &r), ScriptTextError::kNone) << text;
    EXPECT_EQ(r.size(), std::string(text).size() > 7 ? 16u : 12u) << text;
    EXPECT_EQ(int32_t(bw::platform::LoadBE32(r.data() + 8)), 42) << "not held to the slider";
    std::string line;
    ASSERT_TRUE(print_script_fields(decl, r.data(), r.size(), &line));
    EXPECT_EQ(line, text);
  }
  std::vector<uint8_t> r;
  EXPECT_EQ(parse_script_fields(decl, "spin 1 2 3", &r), ScriptTextError::kTextLeft);
  ASSERT_EQ(parse_script_fields(decl, "spin 5", &r), ScriptTextError::kNone);
  std::vector<ScriptFieldDescription> shown;
  bwtest::capture_described_fields([&](const ScriptFieldDescription& f) { shown.push_back(f); });
  const bool described = describe_script_fields(decl, r.data(), r.size(), 0);
  bwtest::capture_described_fields(nullptr);
  ASSERT_TRUE(described);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, kFieldFixedStep);
  EXPECT_EQ(shown[0].minimum, 0);
  EXPECT_EQ(shown[0].maximum, 10);
  EXPECT_EQ(shown[0].step, 3);
  // A record cut inside the optional field is no record of the command.
  r.insert(r.end(), {0, 1});
  bw::platform::StoreBE32(r.data() + 4, uint32_t(r.size()));
  std::string line;
  EXPECT_FALSE(print_script_fields(decl, r.data(), r.size(), &line));

  static constexpr ScriptField kArea[] = {{.type = ScriptFieldType::kRect}};
  constexpr ScriptCommandDecl area{.name = "area", .type = 902, .fields = kArea};
  std::string missing;
  EXPECT_EQ(parse_script_fields(area, "area top 1 left 2", &r, &missing),
            ScriptTextError::kNoKeyword);
  EXPECT_EQ(missing, "bottom");
}

// A real stored as an extended real, and a colour whose channels may pass a
// byte and spill into the byte above: each reads back what it prints.
TEST(ScriptFields, ExtendedRealsAndChannelsThatSpillReadBackWhatTheyPrint) {
  static constexpr ScriptField kFields[] = {
      {.name = "resolution",
       .type = ScriptFieldType::kExtended,
       .minimum = 1,
       .maximum = 10000,
       .refuse = true,
       .form = "%10.5f",
       .keyword = ScriptKeyword::kLineWord},
      {.name = "paper",
       .type = ScriptFieldType::kChannels,
       .minimum = 0,
       .maximum = 32767,
       .refuse = true,
       .keyword = ScriptKeyword::kLineWord},
  };
  constexpr ScriptCommandDecl decl{.name = "sheet", .type = 903, .fields = kFields};
  const std::string text = "sheet resolution  300.50000 paper red 300 green 255 blue 7";
  std::vector<uint8_t> r;
  ASSERT_EQ(parse_script_fields(decl, text, &r), ScriptTextError::kNone);
  ASSERT_EQ(r.size(), 8u + 12u + 4u);
  EXPECT_EQ(bw::platform::extended_to_double(r.data() + 8), 300.5);
  EXPECT_EQ(bw::platform::LoadBE32(r.data() + 20), 300u * 65536u + 255u * 256u + 7u);
  std::string line;
  ASSERT_TRUE(print_script_fields(decl, r.data(), r.size(), &line));
  EXPECT_EQ(line, text);
  // A green past a byte spills into red: the line printed reads back to
  // the same colour.
  r.clear();
  ASSERT_EQ(parse_script_fields(decl, "sheet resolution 72 paper red 0 green 300 blue 0", &r),
            ScriptTextError::kNone);
  ASSERT_TRUE(print_script_fields(decl, r.data(), r.size(), &line));
  EXPECT_EQ(line, "sheet resolution   72.00000 paper red 1 green 44 blue 0");
  // A red beyond the range, as only a stored record holds it, is not printed.
  bw::platform::StoreBE32(r.data() + 20, 0x80000000u);
  EXPECT_FALSE(print_script_fields(decl, r.data(), r.size(), &line));
  const struct {
    const char* line;
    ScriptTextError error;
    const char* field;
  } kBad[] = {
      {"sheet resolution 0.5 paper red 0 green 0 blue 0", ScriptTextError::kOutOfRange,
       "resolution"},
      {"sheet resolution 72 paper red 0 green 32768 blue 0", ScriptTextError::kOutOfRange, "green"},
      {"sheet resolution 72 paper red 0 green 0", ScriptTextError::kLineEndedEarly, "blue"},
      {"sheet resolution 72 paper red 0 blue 0", ScriptTextError::kWrongKeyword, "green"},
      {"sheet resolution 72 paper red x1 green 0 blue 0", ScriptTextError::kNotANumber, "red"},
      {"sheet resolution 72 colour red 0", ScriptTextError::kWrongKeyword, "paper"},
  };
  for (const auto& c : kBad) {
    std::vector<uint8_t> none;
    std::string field;
    EXPECT_EQ(parse_script_fields(decl, c.line, &none, &field), c.error) << c.line;
    EXPECT_EQ(field, c.field) << c.line;
    EXPECT_TRUE(none.empty()) << c.line;
  }
}

TEST(ScriptFields, EachTypeReadsAndPrintsAsTheScriptTextWritesIt) {
  const std::string tail =
      " wide 0x10 real 1.5 share 50 percent turn 90 degrees f 0.5 title \"Oil 2\" on checked "
      "paper red 1 green 2 blue 255 x -4 y 7 top 0 left 200 bottom 5 right -1";
  std::vector<uint8_t> r;
  ASSERT_EQ(parse_script_fields(kEveryTypeDecl, "every n 9" + tail + "\r", &r),
            ScriptTextError::kNone);
  const std::vector<uint8_t> payload = {0,    5,                           // held to the range
                                        0,    0,    0,    16,              // hexadecimal
                                        0,    1,    0x80, 0,               // 16.16
                                        0,    0,    0x80, 0,               // 50 percent
                                        0,    1,    0x92, 0x20,            // 90 degrees, 102944
                                        0x3F, 0,    0,    0,               // 0.5f
                                        5,    'O',  'i',  'l',  ' ', '2',  // counted, already even
                                        0,    1,                           // checked
                                        0,    1,    2,    255,             // 0x00RRGGBB
                                        0xFF, 0xFC, 0,    7,               // the point
                                        0,    0,    0,    100,  0,   5,
                                        0,    0};  // the rectangle, held to 0..100
  ASSERT_EQ(r.size(), 8 + payload.size());
  EXPECT_EQ(bw::platform::LoadBE16(r.data()), 900);
  EXPECT_EQ(bw::platform::LoadBE16(r.data() + 2), 1);  // the variant name
  EXPECT_EQ(bw::platform::LoadBE32(r.data() + 4), r.size());
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 8, r.end()), payload);
  std::string line;
  ASSERT_TRUE(print_script_fields(kEveryTypeDecl, r.data(), r.size(), &line));
  EXPECT_EQ(line,
            "every n 5 wide 16 real    1.50000 share 50 percent turn 90 degrees f 0.500000 "
            "title \"Oil 2\" on checked paper red 1 green 2 blue 255 x -4 y 7 top 0 left 100 "
            "bottom 5 right 0");
  std::vector<uint8_t> again;
  ASSERT_EQ(parse_script_fields(kEveryTypeDecl, line, &again), ScriptTextError::kNone);
  EXPECT_EQ(again, r);
  // The pair name stores 0 in the flags and prints under its own name.
  std::vector<uint8_t> pair;
  ASSERT_EQ(parse_script_fields(kEveryTypeDecl, "each n 1" + tail, &pair), ScriptTextError::kNone);
  ASSERT_TRUE(print_script_fields(kEveryTypeDecl, pair.data(), pair.size(), &line));
  EXPECT_EQ(line.substr(0, 9), "each n 1 ");
  // A record whose length disagrees with its fields, or a string no line
  // can carry, is not printed.
  std::vector<uint8_t> cut(r.begin(), r.end() - 2);
  bw::platform::StoreBE32(cut.data() + 4, static_cast<uint32_t>(cut.size()));
  EXPECT_FALSE(print_script_fields(kEveryTypeDecl, cut.data(), cut.size(), &line));
  std::vector<uint8_t> broken = r;
  broken[8 + 22 + 1] = '\r';
  EXPECT_FALSE(print_script_fields(kEveryTypeDecl, broken.data(), broken.size(), &line));
  // A quote inside a string is written twice and reads back as one.
  std::vector<uint8_t> quoted = r;
  quoted[8 + 22 + 1] = '"';
  ASSERT_TRUE(print_script_fields(kEveryTypeDecl, quoted.data(), quoted.size(), &line));
  EXPECT_NE(line.find("title \"\"\"il 2\""), std::string::npos) << line;
  again.clear();
  ASSERT_EQ(parse_script_fields(kEveryTypeDecl, line, &again), ScriptTextError::kNone);
  EXPECT_EQ(again, quoted);
}

TEST(ScriptFields, ALineFailsWithTheCodeOfWhatItLacks) {
  const std::string good_tail =
      " title \"a\" on checked paper red 1 green 2 blue 3 x 1 y 2 top 0 left 0 bottom 0 right 0";
  const std::string head = "every n 1 wide 2 real 3 share 4 percent turn 5 degrees";
  const struct {
    std::string line;
    ScriptTextError error;
  } cases[] = {
      {"every", ScriptTextError::kNoKeyword},
      {"every m 1", ScriptTextError::kOtherKeyword},
      {"every n", ScriptTextError::kLineEndedEarly},
      {"every n x", ScriptTextError::kNotANumber},
      {"every n 1 wide 2 real 3 share -4 percent", ScriptTextError::kNegative},
      {"every n 1 wide 2 real 3 share 4 per", ScriptTextError::kOtherKeyword},
      {head + " f 2.5" + good_tail, ScriptTextError::kOutOfRange},  // refused, not held
      {head + " f 1 title" + good_tail.substr(9), ScriptTextError::kBadString},
      {head + " f 1 title", ScriptTextError::kNoString},
      {head + " f 1 title \"a\" on maybe", ScriptTextError::kNotAChoice},
      {head + " f 1" + good_tail + " more", ScriptTextError::kTextLeft},
      {"other n 1", ScriptTextError::kUnknownCommand},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> r;
    EXPECT_EQ(parse_script_fields(kEveryTypeDecl, c.line, &r), c.error) << c.line;
    EXPECT_TRUE(r.empty()) << c.line;
  }
  std::vector<uint8_t> r;
  EXPECT_EQ(parse_script_fields(kEveryTypeDecl, head + " f 1" + good_tail, &r),
            ScriptTextError::kNone);
}

TEST_F(CommandDecls, ACommandNotInTheBuildIsRefusedAndItsRecordsPassedOver) {
  const ScriptCommandDecl* blur = script_command_decl_named("motion_blur");
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->entries.play, nullptr);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(Parse("motion_blur\n", &bytes));
  EXPECT_EQ(last_script_import_error().code, kScriptCommandUnavailable);
  std::string text;
  EXPECT_TRUE(Print(header_only(blur->type, 0), &text));
  EXPECT_EQ(text, "");
}

// Two frisket selections in a row play as one: the first, seen to be
// followed by the second, is passed over and prepares no undo of its own.
TEST_F(CommandDecls, OfTwoFrisketSelectionsInARowOnlyTheSecondPlays) {
  seltest::SelectionDocument d;
  EditArea view;
  ASSERT_TRUE(seltest::show_small_document(d.doc, &view, QDRect{0, 0, 48, 64}));
  set_current_edit_area(&view);
  frisket* f = seltest::square(20, 10, 10);
  std::optional<QzktBlock> block = pack_single_frisket(f, false);
  free_frisket(f);
  ASSERT_TRUE(block.has_value());
  std::string text;
  const std::string head =
      "frisket_selection create_undo top 10 left 20 bottom 20 right 30 count 1 feather 0\n";
  for (int i = 0; i < 2; ++i) {
    text += head;
    ASSERT_TRUE(WriteFrisketText(*block, 12, [&](const std::string& l) { text += l; }));
    text += "frisket_selection_end\n";
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Parse(text, &bytes));
  record_stream* r = open_memory_record_stream(bytes);
  ScriptRecordHeader h;
  // After each record: the undo entries and friskets it left.
  std::vector<std::pair<int, int>> after;
  while (session_get_bytes(r, &h, kScriptRecordHeaderBytes, kSwapHeader) == 0) {
    EXPECT_TRUE(handler_for_record(h)(kScriptPlay, r, &h, nullptr, 0));
    after.emplace_back(list_count(&d.doc->undo_list), list_count(&d.doc->friskets));
  }
  delete r;
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], std::make_pair(0, 0));
  EXPECT_GT(after[1].first, 0);
  EXPECT_EQ(after[1].second, 1);
  set_current_edit_area(nullptr);
  d.doc->edit_area = nullptr;
}

}  // namespace
