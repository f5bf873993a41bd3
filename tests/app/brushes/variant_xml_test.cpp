#include "app/brushes/VariantXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/VariantFields.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "support/test_env.h"

namespace {

void set_text(uint8_t* field, const char* text) {
  field[0] = uint8_t(std::strlen(text));
  std::memcpy(field + 1, text, field[0]);
}

// A variant with a value of every form worth writing.
brush_variant fixture_variant() {
  brush_variant v;
  v.version_number = 7;
  set_text(v.variant_name, "Fixture \"Round\" & <Caf\xC3\xA9>");
  v.substitution_table = 7;
  v.substitution_index = 4;
  v.dab_type = 6;  // Flat
  v.dab_flags = 5;
  v.pen_type = 2;
  v.profile = v.oil_profile;
  v.radius = 12.0f;
  v.min_radius_fraction = 0.5f;
  v.base_angle = 1.5707963f;
  v.opacity = 0.25f;
  v.post_diffuse = -3;
  v.foreground_color = 0xFF0080;
  v.background_color = 0x0000FF;
  v.angle_animator = 3;
  v.velocity_bias = 1.0f;
  return v;
}

std::string written(brush_variant v) {
  std::string text;
  FormatVariantXml(&v, &text, false);
  return text;
}

// The text of the fixture with one attribute's value replaced, or the
// attribute removed when `value` is null.
std::string with_attribute(const std::string& attribute, const char* value) {
  std::string text = written(fixture_variant());
  const std::string key = "\t\t" + attribute + "=\"";
  const size_t start = text.find(key);
  EXPECT_NE(start, std::string::npos) << attribute;
  const size_t quote = text.find('"', start + key.size());
  if (value != nullptr) return text.replace(start + key.size(), quote - start - key.size(), value);
  // Removing the last attribute of an element moves the ">" to the line
  // before.
  const bool closes = text.compare(quote + 1, 1, ">") == 0;
  text.erase(start, quote + (closes ? 3 : 2) - start);
  if (closes) text.insert(text.rfind('"', start) + 1, ">");
  return text;
}

struct ReadResult {
  bool ok;
  brush_variant v;
  std::vector<int16_t> errors;
};
ReadResult read(const std::string& text) {
  ReadResult r{false, brush_variant{}, {}};
  r.ok = ParseVariantXml(&r.v, std::string_view(text), "Test", &r.errors);
  return r;
}

TEST(VariantXml, WriterMatchesTheGoldenFileAndReadsBackTheSame) {
  const brush_variant v = fixture_variant();
  const std::string text = written(v);
  EXPECT_EQ(text, bwtest::ReadFileBytes(bwtest::Fixture("variant_golden.xml")));
  EXPECT_NE(text.find("\t\tradius=\"12.0\"\n"), std::string::npos);
  EXPECT_NE(text.find("\t\tmin-radius-fraction=\"0.5\"\n"), std::string::npos);
  EXPECT_NE(text.find("\t\tbase-angle=\"90.0\"\n"), std::string::npos);
  EXPECT_NE(text.find("\t\tversion-number=\"10\"\n"), std::string::npos);
  EXPECT_NE(text.find("\t\tforeground-color=\"(255,0,128)\"\n"), std::string::npos);
  // The name in ISO-8859-1, escaped.
  EXPECT_NE(text.find("variant-name=\"Fixture &quot;Round&quot; &amp; &lt;Caf\xE9&gt;\">"),
            std::string::npos);

  const ReadResult back = read(text);
  ASSERT_TRUE(back.ok);
  EXPECT_TRUE(back.errors.empty());
  EXPECT_EQ(written(back.v), text);
  EXPECT_EQ(std::memcmp(back.v.variant_name, v.variant_name, sizeof v.variant_name), 0);
  EXPECT_NEAR(back.v.base_angle, 1.5707963f, 1e-6f);
  EXPECT_NEAR(back.v.radius, 12.0f, 1e-3f);
  EXPECT_EQ(back.v.version_number, 10);
}

// The shipped library: every variant file reads without a fault, names
// itself after its file and is written back byte for byte; each category
// holds at least two variants, and together they reach every brush model
// the engine registers and every family of dab methods.
TEST(VariantXml, ShippedLibraryReadsAndWritesBackEveryVariant) {
  namespace fs = std::filesystem;
  const fs::path library = bwtest::SourceResources() / "Brushes" / "Brushwerk Brushes";
  ASSERT_TRUE(fs::is_directory(library)) << library;
  std::map<std::string, int> per_category;
  std::set<int32_t> dab_types, pen_types;
  bool depth = false;
  for (const auto& entry : fs::recursive_directory_iterator(library)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().string());
    const std::string text = bwtest::ReadFileBytes(entry.path());
    const ReadResult back = read(text);
    ASSERT_TRUE(back.ok);
    EXPECT_TRUE(back.errors.empty());
    EXPECT_EQ(written(back.v), text);
    const std::string name(reinterpret_cast<const char*>(back.v.variant_name) + 1,
                           back.v.variant_name[0]);
    EXPECT_EQ(name, entry.path().stem().string());
    ++per_category[entry.path().parent_path().filename().string()];
    dab_types.insert(back.v.dab_type);
    pen_types.insert(back.v.pen_type);
    // A captured dab stamps the picture beside its file; without it the
    // variant cannot be made current.
    if (back.v.dab_type == kDabCaptured) {
      fs::path companion = entry.path();
      EXPECT_TRUE(fs::is_regular_file(companion.replace_extension(".jpg")));
    }
    depth = depth || back.v.z_drawing_type != 0;
  }
  ASSERT_FALSE(per_category.empty());
  for (const auto& [category, count] : per_category) EXPECT_GE(count, 2) << category;
  EXPECT_EQ(dab_types.count(kDabCaptured), 1u) << "no variant stamps a captured dab";

  // The variants the string tables name (the eraser tool's hard and soft
  // variants) are in the library.
  const std::string strings = bwtest::ReadFileBytes(bwtest::SourceResources() / "StringData.xml");
  int named = 0;
  for (size_t at = strings.find("XMLPath\" value=\""); at != std::string::npos;
       at = strings.find("XMLPath\" value=\"", at + 1)) {
    const size_t from = at + std::strlen("XMLPath\" value=\"");
    const std::string path = strings.substr(from, strings.find('"', from) - from);
    EXPECT_TRUE(fs::is_regular_file(bwtest::SourceResources() / "Brushes" / path)) << path;
    ++named;
  }
  EXPECT_GE(named, 2);
  // The default brush start-up makes current, and the cloner tool's
  // category and variants.
  const auto value = [&](const std::string& key) {
    const std::string tag = "key=\"" + key + "\" value=\"";
    const size_t at = strings.find(tag);
    if (at == std::string::npos) return std::string("(absent)");
    const size_t from = at + tag.size();
    return strings.substr(from, strings.find('"', from) - from);
  };
  const std::pair<std::string, std::string> named_variants[] = {
      {value("1004_1"), value("1004_2")},
      {value("BrushCategory"), value("DefaultBrushKey")},
      {value("1004_3"), value("1004_4")},
      {value("1004_3"), value("1004_5")}};
  for (const auto& [category, variant] : named_variants)
    EXPECT_TRUE(fs::is_regular_file(library / category / (variant + ".xml")))
        << category << "/" << variant;

  register_engine_brush_models();
  for (const BrushModel& model : brush_models()) {
    bool reached = false;
    for (const BrushType& t : model.types) reached = reached || dab_types.count(t.dab_type) != 0;
    EXPECT_TRUE(reached) << "no variant paints with the " << model.name << " model";
  }
  reset_brush_models_for_tests();
  // One method of each family: plain opacity, subtractive, grain on the
  // paper, cloning, erasing, drops, density, wet watercolour, digital
  // watercolour and markers; and a depth pass.
  for (int32_t method :
       {kPenOpacity, kPenSubtractive, kPenGrainThresholdOverwrite, kPenCloneOpacity, kPenEraser,
        kPenDrop, kPenRemoveDensity, kPenGrainWetSubtractive, kPenGrainDigitalWetSubtractive,
        kPenGrainMarkerOpacity})
    EXPECT_EQ(pen_types.count(method), 1u) << "no variant uses method " << method;
  EXPECT_TRUE(depth) << "no variant paints depth";
}

TEST(VariantXml, FloatValuesDropSurplusZeros) {
  EXPECT_EQ(format_float_value(12.5, "%5.2f"), "12.5");
  EXPECT_EQ(format_float_value(3.0, "%5.3f"), "3.0");
  EXPECT_EQ(format_float_value(0.25, "%5.3f"), "0.25");
  EXPECT_EQ(format_float_value(-0.5, "%6.1f"), "-0.5");
  EXPECT_EQ(format_float_value(100.0, "%7.2f"), "100.0");
}

// The text between the quotes of an attribute of a written definition.
std::string attribute_text(const std::string& text, const std::string& attribute) {
  const std::string key = "\t\t" + attribute + "=\"";
  const size_t start = text.find(key);
  if (start == std::string::npos) return "(absent)";
  const size_t from = start + key.size();
  return text.substr(from, text.find('"', from) - from);
}

float float_field(const brush_variant& v, const char* attribute) {
  for (const VariantField& field : variant_fields())
    if (std::string_view(field.attribute) == attribute)
      return float(get_variant_field_number(v, field));
  ADD_FAILURE() << attribute;
  return 0.0f;
}

bool same_bits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Each value reads as the float nearest to its text and is written back as
// the shortest text that reads as that float again, so a definition saved
// over and over never drifts.
TEST(VariantXml, FloatsReadCorrectlyRoundedAndWriteBackUnchanged) {
  struct Case {
    const char* attribute;
    const char* text;
    float expected;                  // the float nearest the text (for an angle, in radians)
    const char* shortest = nullptr;  // the text written back, when shorter
  };
  const Case cases[] = {
      {"wet-fringe", "19789.303", 19789.303f},
      {"bristle-scale", "4608.376", 4608.376f},
      {"oil-load", "44440.352", 44440.352f, "44440.35"},
      {"opacity", "0.0001234", 0.0001234f},  // finer than three decimals
      {"spread", "0.68", 0.68f},             // finer than one decimal
      {"flow", "340282350000000000000000000000000000000.0", 3.4028235e38f},
      {"jitter", "0.000000000000000000000000000000000000000000001", 1e-45f},
      {"base-angle", "33.3333", float(33.3333 * 0.017453292)},
      {"diffuse-direction", "-12.345", float(-12.345 * 0.017453292)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + "=" + c.text);
    const ReadResult first = read(with_attribute(c.attribute, c.text));
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(first.errors.empty());
    EXPECT_TRUE(same_bits(float_field(first.v, c.attribute), c.expected));
    const std::string text = written(first.v);
    EXPECT_EQ(attribute_text(text, c.attribute), c.shortest ? c.shortest : c.text);
    const ReadResult again = read(text);
    EXPECT_TRUE(same_bits(float_field(again.v, c.attribute), c.expected));
    EXPECT_EQ(written(again.v), text);
  }

  // A radius snaps to the size grid once; its written text then reads back
  // as the same grid value.
  for (const char* radius : {"2000.03", "0.335012", "12.0", "330.7", "40000.0"}) {
    SCOPED_TRACE(radius);
    const ReadResult first = read(with_attribute("radius", radius));
    const std::string text = written(first.v);
    const ReadResult again = read(text);
    EXPECT_TRUE(same_bits(again.v.radius, first.v.radius)) << attribute_text(text, "radius");
    EXPECT_LE(attribute_text(text, "radius").size(), 10u) << attribute_text(text, "radius");
    EXPECT_EQ(written(again.v), text);
  }

  // Values no text can hold are written as ones the reader takes.
  brush_variant odd = fixture_variant();
  odd.opacity = std::numeric_limits<float>::quiet_NaN();
  odd.grain = -std::numeric_limits<float>::infinity();
  const ReadResult back = read(written(odd));
  EXPECT_TRUE(back.errors.empty());
  EXPECT_EQ(back.v.opacity, 0.0f);
  EXPECT_EQ(back.v.grain, -std::numeric_limits<float>::max());
}

// A definition the reader had to correct, and a record that was never read
// (a new one, or one the program filled), are written as texts the reader
// takes without a fault, and written again byte for byte.
TEST(VariantXml, WhatIsWrittenReadsBackWithoutFaults) {
  struct Case {
    const char* attribute;
    const char* value;
    int16_t error;
  };
  const Case corrected[] = {
      {"pen-type", "Bogus", 26},
      {"pen-type", "Plugin-x", 24},
      {"pen-type", "Plugin-101", 25},
      {"stroke-type", "Plugin-101", 22},
      {"profile", "Bogus", 32},
      {"oil-profile", "", 32},
      {"clone-type", "Bogus", 38},
      {"res-type", "a\x7F", 43},
      {"color-variability-type", "(0,0,-1)", 49},
  };
  for (const Case& c : corrected) {
    SCOPED_TRACE(std::string(c.attribute) + "=" + c.value);
    const ReadResult first = read(with_attribute(c.attribute, c.value));
    EXPECT_EQ(first.errors, std::vector<int16_t>{c.error});
    const std::string text = written(first.v);
    const ReadResult again = read(text);
    EXPECT_TRUE(again.ok);
    EXPECT_TRUE(again.errors.empty()) << attribute_text(text, c.attribute);
    EXPECT_EQ(written(again.v), text);
  }
  EXPECT_EQ(read(with_attribute("pen-type", "Bogus")).v.pen_type, kPenOpacity);
  EXPECT_EQ(read(with_attribute("profile", "Bogus")).v.profile, 8);

  brush_variant filled = fixture_variant();
  filled.pen_type = 50;
  filled.stroke_type = 5;
  filled.profile = 99;
  filled.brush_source = 9;
  filled.z_drawing_type = -2;
  filled.color_variability_type = -1;
  set_text(filled.variant_name, "Tab\tand\x7F");
  for (const brush_variant& v : {brush_variant{}, filled}) {
    const std::string text = written(v);
    const ReadResult back = read(text);
    EXPECT_TRUE(back.ok);
    EXPECT_TRUE(back.errors.empty());
    EXPECT_EQ(written(back.v), text);
  }
  const std::string text = written(brush_variant{});
  EXPECT_EQ(attribute_text(text, "pen-type"), "Opacity");
  EXPECT_EQ(attribute_text(text, "profile"), "SoftRound");
}

constexpr const char kLowerCaseData[] =
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
static_assert(sizeof kLowerCaseData == 89);

TEST(VariantXml, ReaderValueTable) {
  struct Case {
    const char* attribute;
    const char* value;  // null: attribute removed
    bool ok;
    std::vector<int16_t> errors;
  };
  const Case cases[] = {
      {"velocity-bias", nullptr, true, {}},
      {"opacity", nullptr, false, {54}},
      {"dab-flags", "", true, {}},
      {"dab-flags", "SinglePixel|PenPicture", true, {}},
      {"dab-flags", "SinglePixel Grain", true, {19}},
      {"dab-flags", "Bogus|NewFormat", true, {18}},
      {"foreground-color", "(256,0,0)", true, {49}},
      {"foreground-color", "(255,0,0) ", true, {49}},
      {"post-diffuse", "40000", true, {52}},
      {"post-diffuse", "-0", true, {}},
      {"post-diffuse", "1-", true, {53}},
      {"opacity", "1e-2", true, {}},
      {"opacity", "1e2", true, {}},
      {"opacity", "1e36", true, {50}},
      {"opacity", "10000000000000000000000000000000000000000", true, {50}},  // beyond a float
      {"opacity", "--1", true, {51}},
      {"opacity", "1.2.3", true, {51}},
      {"opacity", "E5", true, {51}},
      {"opacity", "1e", true, {51}},
      {"wet", "true", true, {5}},
      {"res-type", "ab", true, {43}},
      {"res-type", "abcde", true, {44}},
      {"private-data", "00", true, {41}},
      {"private-data", kLowerCaseData, true, {41}},
  };
  for (const Case& c : cases) {
    const ReadResult r = read(with_attribute(c.attribute, c.value));
    EXPECT_EQ(r.ok, c.ok) << c.attribute << "=" << (c.value ? c.value : "(absent)");
    EXPECT_EQ(r.errors, c.errors) << c.attribute << "=" << (c.value ? c.value : "(absent)");
  }

  EXPECT_EQ(read(with_attribute("velocity-bias", nullptr)).v.velocity_bias, 1.0f);
  EXPECT_EQ(read(with_attribute("dab-flags", "SinglePixel|PenPicture")).v.dab_flags, 5u);
  EXPECT_EQ(read(with_attribute("dab-flags", "Bogus|NewFormat")).v.dab_flags, 2u);
  EXPECT_EQ(read(with_attribute("dab-flags", "")).v.dab_flags, 0u);
  EXPECT_EQ(read(with_attribute("post-diffuse", "-0")).v.post_diffuse, 0);
  EXPECT_NEAR(read(with_attribute("opacity", "1e-2")).v.opacity, 0.01f, 1e-7f);
  EXPECT_EQ(read(with_attribute("opacity", "1e2")).v.opacity, 100.0f);
  EXPECT_EQ(read(with_attribute("foreground-color", "(255,0,0)")).v.foreground_color, 0xFF0000u);
  EXPECT_NEAR(read(with_attribute("base-angle", "90.0")).v.base_angle, 1.5707963f, 1e-6f);
}

TEST(VariantXml, ReaderStructureFaultsLoseNoSection) {
  const std::string good = written(fixture_variant());
  // The ignore mark first in its element skips only itself.
  std::string marked = good;
  marked.insert(marked.find("\t\topacity="), "\t\tdiffuse-direction-accentuation=\"1\"\n");
  ReadResult r = read(marked);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.v.opacity, 0.25f);

  // An unknown element (with content) first in the root is skipped whole.
  std::string unknown = good;
  unknown.insert(unknown.find("\t<format-control"),
                 "\t<later-thing a=\"1\"><inner/></later-thing>\n");
  r = read(unknown);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.v.opacity, 0.25f);

  // A bad value in the last section fails nothing but that value.
  r = read(with_attribute("brush-control-flags2", "Nope"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.errors, std::vector<int16_t>{47});

  // An unknown attribute names its section; "brushwerk-classic" takes
  // "brush-hash" only.
  std::string classic = good;
  classic.insert(classic.find("</brushwerk-brush-definition>"),
                 "\t<brushwerk-classic brush-hash=\"x\" other=\"y\"/>\n");
  r = read(classic);
  EXPECT_EQ(r.errors, std::vector<int16_t>{16});
  r = read(with_attribute("radius", "1.0\" extra=\"2"));
  EXPECT_EQ(r.errors, std::vector<int16_t>{8});

  // No section at all, and text that is not XML.
  EXPECT_EQ(read("<brushwerk-brush-definition/>").errors, std::vector<int16_t>{4});
  r = read("<brushwerk-brush-definition><format-control-parameters");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errors, std::vector<int16_t>{0});
  EXPECT_FALSE(read("").ok);
}

TEST(VariantXml, OldFlatBrushesFollowTheBearing) {
  // The fixture: version 7, Flat, angle-animator Direction (3).
  EXPECT_EQ(read(written(fixture_variant())).v.angle_animator, 3);
  std::string old = with_attribute("angle-animator", "None");
  old.replace(old.find("version-number=\"10\""), 19, "version-number=\"7\"");
  EXPECT_EQ(read(old).v.angle_animator, 7);
  old.replace(old.find("version-number=\"7\""), 18, "version-number=\"8\"");
  EXPECT_EQ(read(old).v.angle_animator, 1);
}

TEST(VariantXml, AlertsCarryTheTextsOfTheirTables) {
  static std::vector<std::string> texts;
  static std::vector<int16_t> shown;
  texts.clear();
  shown.clear();
  set_shown_message_watcher([](int16_t alert) {
    shown.push_back(alert);
    texts.assign({alert_param_texts()[1], alert_param_texts()[2]});
  });
  // The reading errors' texts (table 502).
  ASSERT_TRUE(GetStringTables().ReadText(
      R"(<s><category key="Str#"><string key="502_1" value="In %s at %d:%d"/>)"
      R"(<string key="502_5" value="code 5"/></category></s>)",
      false, false));

  read(with_attribute("wet", "maybe"));
  ASSERT_EQ(shown, std::vector<int16_t>{540});
  EXPECT_EQ(texts[1], "code 5");
  EXPECT_EQ(texts[0].rfind("In Test at ", 0), 0u) << texts[0];
}

// A record filled with one byte everywhere, padding included: what a read
// leaves of it shows which bytes the read stored.
brush_variant filled_with(unsigned char byte) {
  static_assert(std::is_trivially_copyable_v<brush_variant>);
  brush_variant v;
  std::memset(static_cast<void*>(&v), byte, sizeof v);
  return v;
}

// The text form keeps the last text it read without a fault: the same
// text read again into any record leaves it byte for byte as a new read
// (the stream form, which keeps nothing) does, and a text with faults is
// read, and its alerts raised, every time.
TEST(VariantXml, ATextReadAgainReadsAsANewRead) {
  namespace fs = std::filesystem;
  std::vector<std::string> texts = {written(fixture_variant()),
                                    with_attribute("velocity-bias", nullptr)};
  std::string old = with_attribute("angle-animator", "None");
  old.replace(old.find("version-number=\"10\""), 19, "version-number=\"7\"");
  texts.push_back(old);
  // Exactly one block of the reader, and one with a block after it.
  std::string block = written(fixture_variant());
  block.insert(block.find("<brushwerk-brush-definition>"), 1024 - block.size() % 1024, ' ');
  ASSERT_EQ(block.size() % 1024, 0u);
  texts.push_back(block);
  const fs::path library = bwtest::SourceResources() / "Brushes" / "Brushwerk Brushes";
  for (const auto& entry : fs::recursive_directory_iterator(library))
    if (entry.is_regular_file() && entry.path().extension() == ".xml")
      texts.push_back(bwtest::ReadFileBytes(entry.path()));

  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 200));
    forget_variant_xml_memos();
    brush_variant first = filled_with(0x00);
    ASSERT_TRUE(ParseVariantXml(&first, std::string_view(text), "First"));
    for (const unsigned char byte : {0x00, 0x5A, 0xFF}) {
      const brush_variant start = filled_with(byte);
      brush_variant expected = start;
      std::istringstream in(text);
      std::vector<int16_t> expected_errors;
      const bool expected_ok = ParseVariantXml(&expected, in, "Fresh", &expected_errors);
      brush_variant again = start;
      std::vector<int16_t> errors{99};
      EXPECT_EQ(ParseVariantXml(&again, std::string_view(text), "Again", &errors), expected_ok);
      EXPECT_EQ(errors, expected_errors);
      EXPECT_EQ(std::memcmp(&again, &expected, sizeof again), 0) << int(byte);
    }
  }

  // Between two reads of the same text with a fault, another text read
  // without one: each read of the faulty text raises its code.
  static int shown = 0;
  shown = 0;
  set_shown_message_watcher([](int16_t) { ++shown; });
  const std::string faulty = with_attribute("wet", "maybe");
  for (const std::string& text : {faulty, texts[0], faulty}) read(text);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(read(faulty).errors, std::vector<int16_t>{kVariantBadBoolean});
  set_shown_message_watcher(nullptr);
}

// The text form hands its text to the parser whole, the stream form in
// blocks of 1024 bytes: both read every text alike, the shipped ones and
// texts cut anywhere (inside a start tag longer than a block too) or faulty,
// with the same codes and the same places in their alerts.
TEST(VariantXml, AWholeTextReadsAsItsBlocksDo) {
  namespace fs = std::filesystem;
  std::vector<std::string> texts = {written(fixture_variant()), with_attribute("wet", "maybe"),
                                    with_attribute("radius", "1.0\" extra=\"2"),
                                    with_attribute("opacity", nullptr),
                                    with_attribute("dab-type", "Nothing")};
  const fs::path library = bwtest::SourceResources() / "Brushes" / "Brushwerk Brushes";
  for (const auto& entry : fs::recursive_directory_iterator(library))
    if (entry.is_regular_file() && entry.path().extension() == ".xml")
      texts.push_back(bwtest::ReadFileBytes(entry.path()));
  const std::string whole = texts[0];
  for (const size_t cut : {size_t(0), size_t(1), size_t(700), size_t(1023), size_t(1024),
                           size_t(1025), size_t(2047), size_t(3000), whole.size() - 2})
    texts.push_back(whole.substr(0, cut));
  std::string broken = whole;
  broken.replace(broken.find("\t\topacity="), 3, "\t\t<");
  texts.push_back(broken);

  static std::vector<std::string> places;
  set_shown_message_watcher(
      [](int16_t) { places.push_back(alert_param_texts()[1] + " / " + alert_param_texts()[2]); });
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 120) + " ... " + std::to_string(text.size()));
    forget_variant_xml_memos();
    places.clear();
    brush_variant by_blocks = filled_with(0x5A);
    std::vector<int16_t> block_errors;
    std::istringstream in(text);
    const bool block_ok = ParseVariantXml(&by_blocks, in, "Test", &block_errors);
    const std::vector<std::string> block_places = places;
    places.clear();
    brush_variant by_text = filled_with(0x5A);
    std::vector<int16_t> text_errors;
    EXPECT_EQ(ParseVariantXml(&by_text, std::string_view(text), "Test", &text_errors), block_ok);
    EXPECT_EQ(text_errors, block_errors);
    EXPECT_EQ(places, block_places);
    EXPECT_EQ(std::memcmp(&by_text, &by_blocks, sizeof by_text), 0);
  }
  set_shown_message_watcher(nullptr);
}

// The reader looks for the field after the one it read last first: a text
// whose attributes come in any other order reads as the writer's own.
TEST(VariantXml, AttributesInAnyOrderReadAsInTheWritersOrder) {
  const std::string text = written(fixture_variant());
  // Each section's attributes reversed, and the last section first.
  std::string reordered;
  std::vector<std::string> sections;
  const size_t root = text.find("\t<");
  const size_t root_end = text.find("</brushwerk-brush-definition>");
  for (size_t at = root; at < root_end;) {
    const size_t close = text.find("\t</", at);
    const size_t end = text.find('\n', close) + 1;
    const std::string section = text.substr(at, end - at);
    std::vector<std::string> lines;
    std::istringstream in(section);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // lines: "\t<x-parameters", attributes..., "\t</x-parameters>"
    std::vector<std::string> attributes(lines.begin() + 1, lines.end() - 1);
    attributes.back().pop_back();  // its ">"
    std::string rebuilt = lines.front() + "\n";
    for (size_t i = attributes.size(); i-- > 0;) rebuilt += attributes[i] + (i == 0 ? ">\n" : "\n");
    rebuilt += lines.back() + "\n";
    sections.push_back(rebuilt);
    at = end;
  }
  ASSERT_GT(sections.size(), 2u);
  std::rotate(sections.rbegin(), sections.rbegin() + 1, sections.rend());
  reordered = text.substr(0, root);
  for (const std::string& section : sections) reordered += section;
  reordered += text.substr(root_end);
  ASSERT_NE(reordered, text);

  forget_variant_xml_memos();
  const ReadResult in_order = read(text);
  const ReadResult any_order = read(reordered);
  ASSERT_TRUE(any_order.ok);
  EXPECT_TRUE(any_order.errors.empty());
  EXPECT_EQ(std::memcmp(&any_order.v, &in_order.v, sizeof in_order.v), 0);
  EXPECT_EQ(written(any_order.v), text);
}

// The writer keeps the last record it wrote: the same written fields give
// the same text (with or without the declaration, as asked), whatever else
// the record holds, and any written field changed gives a new text.
TEST(VariantXml, ARecordWrittenAgainWritesAsANewWrite) {
  const auto fresh = [](brush_variant v, bool omit) {
    forget_variant_xml_memos();
    std::string text;
    FormatVariantXml(&v, &text, omit);
    return text;
  };
  brush_variant a = fixture_variant();
  brush_variant b = a;
  b.radius = 13.0f;
  brush_variant stale = a;  // a plug-in identity the writer clears (dab type 6)
  set_text(stale.identifier, "Gone");
  stale.res_type = 0x41424344;
  stale.active_reader = &stale;
  const std::string text_a = fresh(a, false), text_b = fresh(b, false);
  ASSERT_NE(text_a, text_b);

  forget_variant_xml_memos();
  struct Step {
    const brush_variant* v;
    bool omit;
    std::string expected;
  };
  const Step steps[] = {{&a, false, text_a}, {&a, false, text_a},     {&b, false, text_b},
                        {&a, false, text_a}, {&stale, false, text_a}, {&a, true, fresh(a, true)},
                        {&a, false, text_a}};
  forget_variant_xml_memos();
  for (const Step& step : steps) {
    brush_variant v = *step.v;
    std::string text = "kept:";
    FormatVariantXml(&v, &text, step.omit);
    EXPECT_EQ(text, "kept:" + step.expected);
    EXPECT_EQ(v.identifier[0], 0);  // cleared on every write
    EXPECT_EQ(v.res_type, 0u);
  }
}

// Tools read and write variants on threads of their own: what one thread
// keeps never answers another.
TEST(VariantXml, ThreadsReadAndWriteVariantsApart) {
  brush_variant other = fixture_variant();
  other.radius = 20.0f;
  const std::string texts[2] = {written(fixture_variant()), written(other)};
  const auto work = [&](int which, bool* same) {
    *same = true;
    for (int i = 0; i < 300; ++i) {
      const ReadResult r = read(texts[(which + i) % 2]);
      *same = *same && r.ok && written(r.v) == texts[(which + i) % 2];
    }
  };
  bool same[2] = {false, false};
  std::thread second(work, 1, &same[1]);
  work(0, &same[0]);
  second.join();
  EXPECT_TRUE(same[0]);
  EXPECT_TRUE(same[1]);
}

TEST(VariantXml, CategoryData) {
  EXPECT_EQ(encode_category_variant_name("\x41\x62"), "ebgc");
  EXPECT_EQ(decode_category_variant_name("ebgc"), "\x41\x62");
  EXPECT_EQ(decode_category_variant_name("ebg"), "\x41");
  // Names longer than 127 bytes keep every byte.
  const std::string long_name(200, 'x');
  EXPECT_EQ(decode_category_variant_name(encode_category_variant_name(long_name)), long_name);

  std::string value;
  ASSERT_TRUE(ReadCategoryDataXml(format_category_data_xml("ebgc"), &value, "CategoryData.xml"));
  EXPECT_EQ(value, "ebgc");

  int16_t error = -1;
  value.clear();
  EXPECT_FALSE(
      ReadCategoryDataXml("<brushwerk-brush-category-data><status-parameters other=\"1\" "
                          "current-variant=\"ebgc\"/></brushwerk-brush-category-data>",
                          &value, "CategoryData.xml", &error));
  EXPECT_EQ(error, kCategoryDataNoCurrentVariant);
  EXPECT_TRUE(value.empty());
  EXPECT_FALSE(ReadCategoryDataXml("<broken", &value, "CategoryData.xml", &error));
  EXPECT_EQ(error, 0);
}

}  // namespace
