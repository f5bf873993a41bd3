#include "app/brushes/VariantValueNames.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "BrushEngine/dabs/DabMethodTable.h"

namespace {

struct CodeName {
  int32_t code;
  const char* name;
};

constexpr CodeName kDabTypes[] = {
    {0, "Circular"},
    {1, "SinglePixel"},
    {2, "StaticBristle"},
    {3, "Captured"},
    {4, "Eraser"},
    {5, "CamelHair"},
    {6, "Flat"},
    {7, "PaletteKnife"},
    {8, "BristleSpray"},
    {9, "Airbrush"},
    {10, "PixelAirbrush"},
    {11, "LineAirbrush"},
    {12, "Projection"},
    {13, "Rendered"},
    {14, "LiquidInkCamelHair"},
    {15, "LiquidInkFlat"},
    {16, "LiquidInkPaletteKnife"},
    {17, "LiquidInkBristleSpray"},
    {18, "LiquidInkAirbrush"},
    {19, "WaterColorCamelHair"},
    {20, "WaterColorFlat"},
    {21, "WaterColorPaletteKnife"},
    {22, "WaterColorBristleSpray"},
    {23, "WaterColorAirbrush"},
    {24, "BlendCamelHair"},
    {25, "BlendFlat"},
    {26, "DigitalOilTool"},
};
constexpr CodeName kStrokeTypes[] = {{0, "Single"}, {1, "Multi"}, {2, "Rake"}, {3, "ImageHose"}};
constexpr CodeName kBrushSources[] = {{0, "Color"},           {1, "Gradient"},
                                      {2, "GradientRepeat"},  {3, "Pattern"},
                                      {4, "PatternWithMask"}, {5, "PatternOpacity"}};
constexpr CodeName kLiquidInkTypes[] = {{1, "InkPlusColor"},
                                        {2, "InkOnly"},
                                        {3, "ColorOnly"},
                                        {4, "SoftenInkPlusColor"},
                                        {5, "SoftenInkOnly"},
                                        {6, "SoftenColorOnly"},
                                        {7, "Resist"},
                                        {8, "Erase"},
                                        {9, "PresoftenedInkPlusColor"}};
constexpr CodeName kProfiles[] = {
    {1, "Cusp"},      {2, "Cubic"},   {3, "Linear"},    {4, "Rounded"},     {5, "WaterColor"},
    {6, "Trapezoid"}, {7, "Pencil"},  {8, "SoftRound"}, {9, "PointedRake"}, {10, "FlatRake"},
    {11, "Flat"},     {12, "Chisel"}, {13, "Wedge"}};
constexpr CodeName kColorVariabilityTypes[] = {
    {0, "HSV"}, {1, "RGB"}, {2, "Gradient"}, {3, "ColorSet"}};
constexpr CodeName kAnimators[] = {
    {1, "None"},    {2, "Velocity"}, {3, "Angle"}, {4, "Pressure"}, {5, "Wheel"},      {6, "Tilt"},
    {7, "Bearing"}, {8, "Rotation"}, {9, "Clone"}, {10, "Random"},  {11, "Sequential"}};
constexpr CodeName kCloneTypes[] = {{0, "NoOffsetClone0"},         {1, "NormalClone1"},
                                    {2, "RotateScaleClone2"},      {3, "ScaleClone2"},
                                    {4, "RotateClone2"},           {5, "RotateMirrorClone2"},
                                    {6, "RotateScaleShearClone3"}, {7, "BilinearClone4"},
                                    {8, "PerspectiveClone4"}};

struct FlagName {
  uint32_t bit;
  const char* name;
};

// Writing order.
constexpr FlagName kDabFlags[] = {{0x1, "SinglePixel"},
                                  {0x2, "NewFormat"},
                                  {0x4, "PenPicture"},
                                  {0x8, "PenSpeckle"},
                                  {0x10, "PenStructuredClone"},
                                  {0x20, "SaveRestoreDamping"},
                                  {0x40, "SaveRestoreMouseParams"}};
constexpr FlagName kBehaviorFlags[] = {
    {0x1, "Grain"},
    {0x2, "BristleModel"},
    {0x4, "RandomGrainLookup"},
    {0x8, "SizeInvert"},
    {0x10, "RandomCloneLookup"},
    {0x20, "FullEdge"},
    {0x200000, "MultiColorBrush"},
    {0x40, "TwoDimensionalWell"},
    {0x80, "JitterInvert"},
    {0x100, "OpacityInvert"},
    {0x200, "GrainInvert"},
    {0x400, "ColorInvert"},
    {0x800, "AngleInvert"},
    {0x1000, "ResaturationInvert"},
    {0x2000, "BleedInvert"},
    {0x4000, "FeatureSizeInvert"},
    {0x8000, "FlowInvert"},
    {0x10000, "DepthInvert"},
    {0x20000, "Rank1Invert"},
    {0x40000, "Rank2Invert"},
    {0x80000, "Rank3Invert"},
    {0x400000, "DeformableBrush"},
};
constexpr FlagName kPenControlFlags[] = {
    {0x200, "PluginFloater"}, {0x100, "PluginBrush"}, {0x2, "SaveColors"}, {0x1, "CurrentVariant"}};
constexpr FlagName kZDrawingMask[] = {
    {0x8, "Subtract"}, {0x4, "Invert"}, {0x2, "DrawDepth"}, {0x1, "DrawColor"}};
constexpr FlagName kCloneFlags[] = {
    {0x1, "CloneObeySourceSelection"}, {0x2, "CloneCopySourceSelection"}, {0x4, "Clone4PtTiling"}};
// Bit 31 down to bit 0.
constexpr FlagName kBrushControlFlags[] = {
    {1u << 31, "SpacingSize"},
    {1u << 30, "MinSpacing"},
    {1u << 29, "BristlesNo"},
    {1u << 28, "DabLocPlacement"},
    {1u << 27, "CloneLocVar"},
    {1u << 26, "CloneLocTime"},
    {1u << 25, "RandBrushGrain"},
    {1u << 24, "RandCloneSrc"},
    {1u << 23, "BristleThickness"},
    {1u << 22, "BristleClumpiness"},
    {1u << 21, "BristleHairScale"},
    {1u << 20, "BristleScaleSize"},
    {1u << 19, "RakeContactAngle"},
    {1u << 18, "RakeBrushScale"},
    {1u << 17, "RakeTurnAmount"},
    {1u << 16, "RakeSpreadBristle"},
    {1u << 15, "RakeSoftenBrEdge"},
    {1u << 14, "Resaturation"},
    {1u << 13, "Bleed"},
    {1u << 12, "Dryout"},
    {1u << 11, "Diffusion"},
    {1u << 10, "WetFringe"},
    {1u << 9, "HCVar"},
    {1u << 8, "SCVar"},
    {1u << 7, "VCVar"},
    {1u << 6, "UseCloneColor"},
    {1u << 5, "NozzleScale"},
    {1u << 4, "UseBrushGrid"},
    {1u << 3, "AddToMask"},
    {1u << 2, "CloneType"},
    {1u << 1, "UseCloneSel"},
    {1u << 0, "CopyCloneSel"},
};
// Bit 31 down to bit 8; bits 7-0 have no names. "AitbrushFlow" is the name
// the files carry.
constexpr FlagName kBrushControlFlags2[] = {
    {1u << 31, "Size"},
    {1u << 30, "PlusMinusSize"},
    {1u << 29, "SizeStep"},
    {1u << 28, "Squeeze"},
    {1u << 27, "Angle"},
    {1u << 26, "AngRng"},
    {1u << 25, "AngStep"},
    {1u << 24, "4PointCloning"},
    {1u << 23, "BrushLoading"},
    {1u << 22, "Damping"},
    {1u << 21, "ContinuousTimeDeposition"},
    {1u << 20, "Source"},
    {1u << 19, "MinSize"},
    {1u << 18, "Feature"},
    {1u << 17, "ImpastoDrawTo"},
    {1u << 16, "ImpastoDrawMethod"},
    {1u << 15, "ImpastoInvert"},
    {1u << 14, "ImpastoNegativeDepth"},
    {1u << 13, "ImpastoDepth"},
    {1u << 12, "ImpastoSmoothing"},
    {1u << 11, "ImpastoPlow"},
    {1u << 10, "AirbrushSpread"},
    {1u << 9, "AitbrushFlow"},
    {1u << 8, "AirbrushMinFlow"},
};

struct FlagTable {
  std::span<const FlagName> names;
  int16_t unknown_error;
  int16_t list_error;
};

bool flag_table(VariantNameTable table, FlagTable* out) {
  switch (table) {
    case VariantNameTable::kDabFlags:
      *out = {kDabFlags, kUnknownDabFlag, kBadDabFlagList};
      return true;
    case VariantNameTable::kBehaviorFlags:
      *out = {kBehaviorFlags, kUnknownBehaviorFlag, kBadBehaviorFlagList};
      return true;
    case VariantNameTable::kPenControlFlags:
      *out = {kPenControlFlags, kUnknownPenControlFlag, kBadPenControlFlagList};
      return true;
    case VariantNameTable::kZDrawingMask:
      *out = {kZDrawingMask, kUnknownZDrawingMaskFlag, kBadZDrawingMaskList};
      return true;
    case VariantNameTable::kCloneFlags:
      *out = {kCloneFlags, kUnknownCloneFlag, kBadCloneFlagList};
      return true;
    case VariantNameTable::kBrushControlFlags:
      *out = {kBrushControlFlags, kUnknownBrushControlFlag, kBadBrushControlFlagList};
      return true;
    case VariantNameTable::kBrushControlFlags2:
      *out = {kBrushControlFlags2, kUnknownBrushControlFlag2, kBadBrushControlFlag2List};
      return true;
    default:
      return false;
  }
}

// What a coded table writes for a code without a name.
enum class Unnamed : uint8_t { kEmpty, kFixedName, kPlugin };

struct CodeTable {
  std::span<const CodeName> names;
  Unnamed unnamed = Unnamed::kEmpty;
  const char* fixed_name = nullptr;  // kFixedName
  int32_t plugin_base = 0;           // kPlugin
  int16_t error = 0;                 // no name matched (and no plug-in prefix)
  int16_t not_digits_error = 0;      // kPlugin
  int16_t above_100_error = 0;       // kPlugin
};

// The method names are the dab method table's (1-39, none for 5).
struct PenTypeNames {
  CodeName names[39];
  size_t count = 0;
};
const PenTypeNames& pen_type_names() {
  static const PenTypeNames built = [] {
    PenTypeNames table;
    for (int32_t code = 1; code <= 39; ++code)
      if (const char* name = dab_method_name(code)) table.names[table.count++] = {code, name};
    return table;
  }();
  return built;
}

struct ZDrawingTypeNames {
  CodeName names[6];
};
const ZDrawingTypeNames& z_drawing_type_names() {
  static const ZDrawingTypeNames built = [] {
    ZDrawingTypeNames table;
    for (int32_t code = 0; code <= 5; ++code) table.names[code] = {code, z_drawing_type_name(code)};
    return table;
  }();
  return built;
}

bool code_table(VariantNameTable table, CodeTable* out) {
  switch (table) {
    case VariantNameTable::kDabType:
      *out = {kDabTypes, Unnamed::kEmpty, nullptr, 0, kUnknownDabType};
      return true;
    case VariantNameTable::kPenType: {
      const PenTypeNames& pens = pen_type_names();
      *out = {std::span<const CodeName>(pens.names, pens.count),
              Unnamed::kPlugin,
              nullptr,
              kFirstPluginPenType,
              kUnknownPenType,
              kPenPluginNotDigits,
              kPenPluginAbove100};
      return true;
    }
    case VariantNameTable::kStrokeType:
      *out = {kStrokeTypes,           Unnamed::kPlugin,   nullptr,
              kFirstPluginStrokeType, kUnknownStrokeType, kStrokePluginNotDigits,
              kStrokePluginAbove100};
      return true;
    case VariantNameTable::kBrushSource:
      *out = {kBrushSources, Unnamed::kEmpty, nullptr, 0, kUnknownBrushSource};
      return true;
    case VariantNameTable::kLiquidInkType:
      *out = {kLiquidInkTypes, Unnamed::kFixedName, "InkPlusColor", 0, kUnknownLiquidInkType};
      return true;
    case VariantNameTable::kProfile:
      *out = {kProfiles, Unnamed::kEmpty, nullptr, 0, kUnknownProfile};
      return true;
    case VariantNameTable::kZDrawingType:
      *out = {z_drawing_type_names().names, Unnamed::kEmpty, nullptr, 0, kUnknownZDrawingType};
      return true;
    case VariantNameTable::kColorVariabilityType:
      *out = {kColorVariabilityTypes, Unnamed::kEmpty, nullptr, 0, kUnknownColorVariabilityType};
      return true;
    case VariantNameTable::kAnimator:
      *out = {kAnimators, Unnamed::kFixedName, "None", 0, kUnknownAnimator};
      return true;
    case VariantNameTable::kCloneType:
      *out = {kCloneTypes, Unnamed::kEmpty, nullptr, 0, kUnknownCloneType};
      return true;
    default:
      return false;
  }
}

const char* name_of(const CodeTable& table, int64_t code) {
  for (const CodeName& entry : table.names)
    if (entry.code == code) return entry.name;
  return nullptr;
}

constexpr std::string_view kPluginPrefix = "Plugin-";

std::string plugin_text(int64_t code, int32_t base) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, code - base);
  return std::string(kPluginPrefix) + std::string(digits, result.ptr);
}

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Only this much of a longer token takes part in the match.
constexpr size_t kLongestMatchedToken = 63;

}  // namespace

int32_t variant_code_default(VariantNameTable table) {
  switch (table) {
    case VariantNameTable::kPenType:
      return kPenOpacity;
    case VariantNameTable::kLiquidInkType:
    case VariantNameTable::kAnimator:
      return 1;
    case VariantNameTable::kProfile:
      return 8;
    default:
      return 0;
  }
}

bool is_flag_name_table(VariantNameTable table) {
  FlagTable flags;
  return flag_table(table, &flags);
}

size_t scan_name_token(std::string_view text, size_t start) {
  size_t end = start;
  while (end < text.size() && is_name_char(text[end])) ++end;
  return end;
}

void append_flag_name(std::string* text, std::string_view name) {
  if (!text->empty()) text->push_back('|');
  text->append(name);
}

std::string format_variant_value(VariantNameTable table, int64_t value) {
  FlagTable flags;
  if (flag_table(table, &flags)) {
    std::string text;
    for (const FlagName& flag : flags.names)
      if ((static_cast<uint64_t>(value) & flag.bit) != 0) append_flag_name(&text, flag.name);
    return text;
  }
  CodeTable codes;
  if (!code_table(table, &codes)) return {};
  if (const char* name = name_of(codes, value)) return name;
  switch (codes.unnamed) {
    case Unnamed::kEmpty:
      return {};
    case Unnamed::kFixedName:
      return codes.fixed_name;
    case Unnamed::kPlugin:
      return plugin_text(value, codes.plugin_base);
  }
  return {};
}

int16_t parse_variant_code(VariantNameTable table, std::string_view text, int32_t* code) {
  CodeTable codes;
  if (!code_table(table, &codes)) return kVariantNameOk;
  for (const CodeName& entry : codes.names) {
    if (text == entry.name) {
      *code = entry.code;
      return kVariantNameOk;
    }
  }
  if (table == VariantNameTable::kPenType) {
    // The one code below 100 without a name is written as a plug-in number
    // (5 as "Plugin--95") and reads back when its own text is tried.
    if (text == plugin_text(kPenGrainOpacity, kFirstPluginPenType)) {
      *code = kPenGrainOpacity;
      return kVariantNameOk;
    }
  }
  if (table == VariantNameTable::kDabType && text.empty()) {
    *code = kEmptyDabTypeReadsAs;
    return kVariantNameOk;
  }
  if (codes.unnamed != Unnamed::kPlugin) return codes.error;
  if (!text.starts_with(kPluginPrefix)) return codes.error;
  const std::string_view digits = text.substr(kPluginPrefix.size());
  if (digits.empty()) return codes.not_digits_error;
  int32_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return codes.not_digits_error;
    // Past 100 the value only needs to stay above it.
    if (number <= 100) number = number * 10 + (c - '0');
  }
  if (number > 100) return codes.above_100_error;
  *code = codes.plugin_base + number;
  return kVariantNameOk;
}

VariantFlagsRead parse_variant_flags(VariantNameTable table, std::string_view text) {
  VariantFlagsRead read;
  FlagTable flags;
  if (!flag_table(table, &flags) || text.empty()) return read;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = scan_name_token(text, pos);
    if (end == pos) {
      read.errors.push_back(flags.list_error);
      return read;
    }
    const std::string_view token = text.substr(pos, std::min(end - pos, kLongestMatchedToken));
    bool known = false;
    for (const FlagName& flag : flags.names) {
      if (token == flag.name) {
        read.word |= flag.bit;
        known = true;
        break;
      }
    }
    if (!known) read.errors.push_back(flags.unknown_error);
    if (end == text.size()) break;
    if (text[end] != '|') {
      read.errors.push_back(flags.list_error);
      return read;
    }
    pos = end + 1;  // a "|" at the very end closes the list
  }
  return read;
}
