#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/brushes/VariantValueNames.h"

namespace {

using T = VariantNameTable;

// A coded value: what the writer gives, and what reading that text gives
// (a code or an error).
struct CodedCase {
  T table;
  int32_t code;
  const char* text;
  int16_t error;
  int32_t read_back;
};

TEST(VariantValueNamesTest, CodedValuesWriteAndReadBack) {
  const CodedCase cases[] = {
      {T::kDabType, 27, "", kVariantNameOk, 24},
      {T::kDabType, 26, "DigitalOilTool", kVariantNameOk, 26},
      {T::kDabType, 0, "Circular", kVariantNameOk, 0},
      {T::kPenType, 105, "Plugin-5", kVariantNameOk, 105},
      {T::kPenType, 5, "Plugin--95", kVariantNameOk, 5},
      {T::kPenType, 39, "GrainMarkerOpacity", kVariantNameOk, 39},
      {T::kPenType, 200, "Plugin-100", kVariantNameOk, 200},
      {T::kPenType, 0, "Plugin--100", kPenPluginNotDigits, 0},
      {T::kStrokeType, 12, "Plugin-2", kVariantNameOk, 12},
      {T::kStrokeType, 4, "Plugin--6", kStrokePluginNotDigits, 0},
      {T::kStrokeType, 3, "ImageHose", kVariantNameOk, 3},
      {T::kBrushSource, 9, "", kUnknownBrushSource, 0},
      {T::kLiquidInkType, 0, "InkPlusColor", kVariantNameOk, 1},
      {T::kLiquidInkType, 9, "PresoftenedInkPlusColor", kVariantNameOk, 9},
      {T::kProfile, 8, "SoftRound", kVariantNameOk, 8},
      {T::kProfile, 0, "", kUnknownProfile, 0},
      {T::kZDrawingType, 5, "PenWeaving", kVariantNameOk, 5},
      {T::kZDrawingType, 6, "", kUnknownZDrawingType, 0},
      {T::kColorVariabilityType, 3, "ColorSet", kVariantNameOk, 3},
      {T::kAnimator, 0, "None", kVariantNameOk, 1},
      {T::kAnimator, -3, "None", kVariantNameOk, 1},
      {T::kAnimator, 11, "Sequential", kVariantNameOk, 11},
      {T::kCloneType, 8, "PerspectiveClone4", kVariantNameOk, 8},
      {T::kCloneType, 9, "", kUnknownCloneType, 0},
  };
  for (const CodedCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_variant_value(c.table, c.code), c.text);
    int32_t code = -12345;
    EXPECT_EQ(parse_variant_code(c.table, c.text, &code), c.error);
    EXPECT_EQ(code, c.error == kVariantNameOk ? c.read_back : -12345);
  }
}

TEST(VariantValueNamesTest, ReadersRefuseTextsWithoutACode) {
  struct Case {
    T table;
    const char* text;
    int16_t error;
  };
  const Case cases[] = {
      {T::kPenType, "Plugin-101", kPenPluginAbove100},
      {T::kPenType, "Plugin-99999999999999999999", kPenPluginAbove100},
      {T::kPenType, "Plugin-x", kPenPluginNotDigits},
      {T::kPenType, "Plugin-", kPenPluginNotDigits},
      {T::kPenType, "Plugout", kUnknownPenType},
      {T::kPenType, "opacity", kUnknownPenType},  // names are case-sensitive
      {T::kStrokeType, "Plugin-101", kStrokePluginAbove100},
      {T::kStrokeType, "Plugin-1x", kStrokePluginNotDigits},
      {T::kStrokeType, "Singles", kUnknownStrokeType},
      {T::kDabType, "Circular ", kUnknownDabType},
      {T::kBrushSource, "", kUnknownBrushSource},
      {T::kLiquidInkType, "", kUnknownLiquidInkType},
      {T::kAnimator, "Direction", kUnknownAnimator},
      {T::kColorVariabilityType, "hsv", kUnknownColorVariabilityType},
  };
  for (const Case& c : cases) {
    int32_t code = 7;
    EXPECT_EQ(parse_variant_code(c.table, c.text, &code), c.error) << c.text;
    EXPECT_EQ(code, 7) << c.text;
  }
  int32_t code = 0;
  EXPECT_EQ(parse_variant_code(T::kStrokeType, "Plugin-0", &code), kVariantNameOk);
  EXPECT_EQ(code, 10);
}

TEST(VariantValueNamesTest, FlagWordsWriteInTableOrderAndReadBack) {
  EXPECT_EQ(format_variant_value(T::kBehaviorFlags, 0x200001), "Grain|MultiColorBrush");
  EXPECT_EQ(format_variant_value(T::kBehaviorFlags, 0x200041),
            "Grain|MultiColorBrush|TwoDimensionalWell");
  EXPECT_EQ(format_variant_value(T::kPenControlFlags, 0x303),
            "PluginFloater|PluginBrush|SaveColors|CurrentVariant");
  EXPECT_EQ(format_variant_value(T::kBrushControlFlags2, 0x1), "");
  EXPECT_EQ(format_variant_value(T::kDabFlags, 0x80), "");

  const std::string all = format_variant_value(T::kBrushControlFlags, 0xFFFFFFFFu);
  EXPECT_EQ(all.size(), kLongestVariantValueText);
  EXPECT_TRUE(all.starts_with("SpacingSize|MinSpacing|")) << all;
  EXPECT_TRUE(all.ends_with("|UseCloneSel|CopyCloneSel")) << all;

  // Every named bit of every table reads back.
  const T flag_tables[] = {T::kDabFlags,          T::kBehaviorFlags, T::kPenControlFlags,
                           T::kZDrawingMask,      T::kCloneFlags,    T::kBrushControlFlags,
                           T::kBrushControlFlags2};
  for (T table : flag_tables) {
    EXPECT_TRUE(is_flag_name_table(table));
    const std::string text = format_variant_value(table, 0xFFFFFFFFu);
    VariantFlagsRead read = parse_variant_flags(table, text);
    EXPECT_TRUE(read.errors.empty()) << text;
    EXPECT_EQ(format_variant_value(table, read.word), text);
  }
  EXPECT_EQ(parse_variant_flags(T::kBrushControlFlags2, "").word, 0u);
  EXPECT_FALSE(is_flag_name_table(T::kDabType));
}

TEST(VariantValueNamesTest, FlagListsReportUnknownNamesAndStopAtBadLists) {
  struct Case {
    const char* text;
    uint32_t word;
    std::vector<int16_t> errors;
  };
  const Case cases[] = {
      {"", 0, {}},
      {"SinglePixel|PenPicture", 5, {}},
      {"SinglePixel|", 1, {}},
      {"Bogus|NewFormat", 2, {kUnknownDabFlag}},
      {"SinglePixel Grain", 1, {kBadDabFlagList}},
      {"|SinglePixel", 0, {kBadDabFlagList}},
      {"SinglePixel||NewFormat", 1, {kBadDabFlagList}},
      {"Bogus|Grain|PenSpeckle", 8, {kUnknownDabFlag, kUnknownDabFlag}},
  };
  for (const Case& c : cases) {
    VariantFlagsRead read = parse_variant_flags(T::kDabFlags, c.text);
    EXPECT_EQ(read.word, c.word) << c.text;
    EXPECT_EQ(read.errors, c.errors) << c.text;
  }
  // Only the first 63 characters of a long token are matched.
  const std::string long_token = "Subtract" + std::string(70, 'x');
  EXPECT_EQ(parse_variant_flags(T::kZDrawingMask, long_token).errors,
            std::vector<int16_t>{kUnknownZDrawingMaskFlag});
  EXPECT_EQ(scan_name_token("Rank1-a|b", 0), 7u);
  std::string joined;
  append_flag_name(&joined, "A");
  append_flag_name(&joined, "B");
  EXPECT_EQ(joined, "A|B");
}

}  // namespace
