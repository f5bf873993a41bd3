// The names of the coded fields and flag words of the brush variant record,
// as the variant file writes them, with one writer and one reader per table
// (tables are picked by VariantNameTable, VariantFields.h).
//
// Coded values: the writer gives the code's name, or the table's text for
// codes without one (the empty text, a fixed name, or "Plugin-%d" of a
// plug-in method or stroke type). The reader compares the text exactly with
// each code's name in ascending code order and takes the first match; then
// the table's special rule; otherwise it answers the table's error code.
//
// Flag words: the writer joins the names of the set bits that have one with
// "|", in the table's order; the reader takes "|"-separated tokens, sets
// the bit of each name it knows, reports each unknown token (and goes on)
// and stops at a malformed list.
//
// The error codes are those of the variant file's alerts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/brushes/VariantFields.h"

// The longest text a writer makes: every name of "brush-control-flags".
constexpr size_t kLongestVariantValueText = 401;

// Error codes of the readers.
enum VariantNameError : int16_t {
  kVariantNameOk = 0,
  kUnknownDabType = 17,
  kUnknownDabFlag = 18,
  kBadDabFlagList = 19,
  kUnknownBrushSource = 20,
  kStrokePluginNotDigits = 21,
  kStrokePluginAbove100 = 22,
  kUnknownStrokeType = 23,
  kPenPluginNotDigits = 24,
  kPenPluginAbove100 = 25,
  kUnknownPenType = 26,
  kUnknownLiquidInkType = 27,
  kUnknownBehaviorFlag = 28,
  kBadBehaviorFlagList = 29,
  kUnknownPenControlFlag = 30,
  kBadPenControlFlagList = 31,
  kUnknownProfile = 32,
  kUnknownZDrawingType = 33,
  kUnknownZDrawingMaskFlag = 34,
  kBadZDrawingMaskList = 35,
  kUnknownColorVariabilityType = 36,
  kUnknownAnimator = 37,
  kUnknownCloneType = 38,
  kUnknownCloneFlag = 39,
  kBadCloneFlagList = 40,
  kUnknownBrushControlFlag = 45,
  kBadBrushControlFlagList = 46,
  kUnknownBrushControlFlag2 = 47,
  kBadBrushControlFlag2List = 48,
};

// Plug-in methods and stroke types: "Plugin-N" reads as the base plus N,
// N from 0 to 100.
constexpr int32_t kFirstPluginPenType = 100;
constexpr int32_t kFirstPluginStrokeType = 10;
// The dab type an empty "dab-type" text reads as ("BlendCamelHair").
constexpr int32_t kEmptyDabTypeReadsAs = 24;

// The code a coded field falls back on: what the reader stores for a text
// that names nothing it knows, and what the variant file writes in place of
// a code whose own text the reader would refuse (a method or stroke type
// outside the plug-in range, a profile without a name). Each is a code the
// table names: "Circular", "Opacity" (the plain method a plug-in method
// without its plug-in paints with), "Single", "Color", "InkPlusColor",
// "SoftRound" (the digital-oil profile's default), "Default", "HSV",
// "None" and "NoOffsetClone0". 0 for the flag tables and kNone.
int32_t variant_code_default(VariantNameTable table);

// True for the tables of flag words, false for coded values and kNone.
bool is_flag_name_table(VariantNameTable table);

// The text of a code (coded tables) or a word (flag tables); empty for
// kNone.
std::string format_variant_value(VariantNameTable table, int64_t value);

// Reads a coded value; kVariantNameOk and the code, or the table's error
// (the code is then left alone).
int16_t parse_variant_code(VariantNameTable table, std::string_view text, int32_t* code);

struct VariantFlagsRead {
  uint32_t word = 0;  // the bits of every known name read
  // One code per unknown name, then the list error when the list is
  // malformed (reading stops there).
  std::vector<int16_t> errors;
};
VariantFlagsRead parse_variant_flags(VariantNameTable table, std::string_view text);

// The shared pieces of the flag readers and writers: the end of the name
// token (letters, digits, "-") that starts at `start`, and the append that
// puts "|" before every name but the first.
size_t scan_name_token(std::string_view text, size_t start);
void append_flag_name(std::string* text, std::string_view name);
