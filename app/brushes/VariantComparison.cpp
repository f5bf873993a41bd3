#include "app/brushes/VariantComparison.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/PenTypes.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/VariantFields.h"
#include "app/brushes/VariantXml.h"
#include "foundation/FixedPoint.h"
#include "platform/os/endian.h"

namespace {

using enum VariantDiffKind;

// Brush-control parameter ids with a rule of their own.
constexpr int16_t kMethodParameter = 3;
constexpr int16_t kPluginMethodParameter = 287;
constexpr int16_t kPlainMethodWithoutPlugin = 2;

constexpr VariantDiffRow kDiffRows[] = {
    {105, "radius", kFixedOfFloat, 0},
    {106, "min-radius-fraction", kFixedOfFloat, 0},
    {28, "base-angle", kFixedOfFloat, 0},
    {31, "thinness", kFixedOfFloat, 0},
    {32, "profile", kInt, 0},
    {178, "oil-profile", kInt, 0},
    {29, "delta-angle", kFixedOfFloat, 0},
    {30, "min-angle", kFixedOfFloat, 0},
    {60, "rand-rad", kFixedOfFloat, 0},
    {59, "factor", kFixedOfFloat, 0},
    {61, "speckle-scale", kFixedOfFloat, 0},
    {62, "scale-size", kFixedOfFloat, 0},
    {33, nullptr, kBuild, 0},
    {95, "spread", kFixedOfFloat, 0},
    {97, "flow", kFixedOfFloat, 0},
    {98, "min-flow", kFixedOfFloat, 0},
    {99, "mouse-pressure", kFixedOfFloat, 0},
    {100, "mouse-tilt", kFixedOfFloat, 0},
    {101, "mouse-bearing", kFixedOfFloat, 0},
    {102, "mouse-wheel", kFixedOfFloat, 0},
    {103, "feature-size", kFixedOfFloat, 0},
    {104, "damping", kFixedOfFloat, 0},
    {3, "pen-type", kPenType, 0},
    {58, "stroke-type", kInt, 0},
    {57, "dab-type", kInt, 0},
    {107, "brush-source", kInt, 0},
    {108, "color-variability-type", kInt, 0},
    {78, "clone-type", kInt, 0},
    {79, "clone-flags", kFlagBit, 0x1},
    {80, "clone-flags", kFlagBit, 0x2},
    {81, "clone-flags", kFlagBit, 0x4},
    {46, "behavior-flags", kFlagBit, 0x10},
    {45, "behavior-flags", kFlagBit, 0x4},
    {39, "behavior-flags", kFlagBit, 0x20},
    {1, "grain", kFixedOfFloat, 0},
    {9, "advance", kFixedOfFloat, 0},
    {10, "min-advance", kFixedOfFloat, 0},
    {109, "continuous-time-deposition", kInt, 0},
    {8, "jitter", kFixedOfFloat, 0},
    {35, "h-jitter", kFixedOfFloat, 0},
    {36, "s-jitter", kFixedOfFloat, 0},
    {34, "v-jitter", kFixedOfFloat, 0},
    {18, "clone-sample", kInt, 0},
    {11, "njitter", kFixedOfInt, 0},
    {12, "resat", kFixedOfFloat, 0},
    {13, "bleed", kFixedOfFloat, 0},
    {44, "resat-taper-dist", kFixedOfFloat, 0},
    {166, "behavior-flags", kFlagBit, 0x200000},
    {84, "behavior-flags", kFlagBit, 0x40},
    {2, "opacity", kFixedOfFloat, 0},
    {38, "pressure-radius", kInt, 0},
    {16, "wet-fringe", kFixedOfFloat, 0},
    {41, "contact-angle", kFixedOfFloat, 0},
    {42, "bristle-scale", kFixedOfFloat, 0},
    {43, "turn", kFixedOfFloat, 0},
    {49, "post-diffuse", kFixedOfInt, 0},
    {152, "direction-angle", kFixedOfFloat, 0},
    {153, "direction-bleed", kFixedOfFloat, 0},
    {154, "direction-color", kFixedOfFloat, 0},
    {155, "direction-depth", kFixedOfFloat, 0},
    {156, "direction-feature", kFixedOfFloat, 0},
    {157, "direction-flow", kFixedOfFloat, 0},
    {158, "direction-grain", kFixedOfFloat, 0},
    {159, "direction-jitter", kFixedOfFloat, 0},
    {160, "direction-opacity", kFixedOfFloat, 0},
    {161, "direction-rank", kFixedOfFloat, 0},
    {162, "direction-resaturation", kFixedOfFloat, 0},
    {163, "direction-size", kFixedOfFloat, 0},
    {164, "direction-volume", kFixedOfFloat, 0},
    {113, "smoothing", kFixedOfFloat, 0},
    {112, "depth", kFixedOfFloat, 0},
    {123, "plow", kFixedOfFloat, 0},
    {111, "ncubicintermediates", kFixedOfInt, 0},
    {120, "z-drawing-type", kInt, 0},
    {119, "z-drawing-mask", kInt, 0},
    {142, "wetness", kFixedOfFloat, 0},
    {143, "pickup", kFixedOfFloat, 0},
    {144, "dry-rate", kFixedOfFloat, 0},
    {145, "evaporation-threshold", kFixedOfFloat, 0},
    {146, "diffusion-amount", kFixedOfFloat, 0},
    {147, "capillary-factor", kFixedOfFloat, 0},
    {148, "grain-soak-in", kFixedOfFloat, 0},
    {149, "diffuse-direction-amount", kFixedOfFloat, 0},
    {150, "diffuse-accurate", kInt, 0},
    {167, "delayed-diffuse", kInt, 0},
    {175, "boost", kFixedOfFloat, 0},
    {168, "oil-load", kFixedOfFloat, 0},
    {169, "oil-viscosity", kFixedOfFloat, 0},
    {170, "oil-blend", kFixedOfFloat, 0},
    {171, "oil-bristling", kFixedOfFloat, 0},
    {172, "oil-clumpiness", kFixedOfFloat, 0},
    {173, "oil-trailoff", kFixedOfFloat, 0},
    {174, "oil-wetness", kFixedOfFloat, 0},
    {177, "oil-dirty-mode", kInt, 0},
    {176, "oil-subtractive", kInt, 0},
    {19, "radius-animator", kInt, 0},
    {85, "behavior-flags", kFlagBit, 0x8},
    {20, "jitter-animator", kInt, 0},
    {86, "behavior-flags", kFlagBit, 0x80},
    {14, "clone-jitter-amount", kFixedOfInt, 0},
    {15, "clone-jitter-time-threshold", kFixedOfInt, 0},
    {21, "grain-animator", kInt, 0},
    {88, "behavior-flags", kFlagBit, 0x200},
    {23, "graduation-animator", kInt, 0},
    {89, "behavior-flags", kFlagBit, 0x400},
    {22, "opacity-animator", kInt, 0},
    {87, "behavior-flags", kFlagBit, 0x100},
    {24, "angle-animator", kInt, 0},
    {90, "behavior-flags", kFlagBit, 0x800},
    {47, "resat-animator", kInt, 0},
    {91, "behavior-flags", kFlagBit, 0x1000},
    {48, "bleed-animator", kInt, 0},
    {92, "behavior-flags", kFlagBit, 0x2000},
    {82, "feature-size-animator", kInt, 0},
    {93, "behavior-flags", kFlagBit, 0x4000},
    {83, "flow-animator", kInt, 0},
    {94, "behavior-flags", kFlagBit, 0x8000},
    {114, "depth-animator", kInt, 0},
    {115, "behavior-flags", kFlagBit, 0x10000},
    {52, "rank1-animator", kInt, 0},
    {116, "behavior-flags", kFlagBit, 0x20000},
    {53, "rank2-animator", kInt, 0},
    {117, "behavior-flags", kFlagBit, 0x40000},
    {54, "rank3-animator", kInt, 0},
    {118, "behavior-flags", kFlagBit, 0x80000},
    {179, "behavior-flags", kFlagBit, 0x400000},
    {180, "dm-fanness", kFixedOfFloat, 0},
    {181, "dm-roundness", kFixedOfFloat, 0},
    {182, "dm-profile", kFixedOfFloat, 0},
    {183, "dm-length", kFixedOfFloat, 0},
    {184, "dm-rigidity", kFixedOfFloat, 0},
    {185, "dm-friction", kFixedOfFloat, 0},
    {186, "dm-height_min", kFixedOfFloat, 0},
};
static_assert(std::size(kDiffRows) == 133);

const VariantField* field_named(const char* attribute) {
  if (attribute == nullptr) return nullptr;
  for (const VariantField& field : variant_fields()) {
    if (std::strcmp(field.attribute, attribute) == 0) return &field;
  }
  return nullptr;
}

// The fields of the difference rows, found once.
const std::array<const VariantField*, std::size(kDiffRows)>& diff_fields() {
  static const auto fields = [] {
    std::array<const VariantField*, std::size(kDiffRows)> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = field_named(kDiffRows[i].attribute);
    return out;
  }();
  return fields;
}

// The largest difference of two floats that still counts as the same brush.
constexpr float kSameBrushEpsilon = 0.00001f;

bool field_differs(const brush_variant& a, const brush_variant& b, const VariantField& field) {
  switch (field.storage) {
    case VariantStorage::kText64:
    case VariantStorage::kText32: {
      const auto* pa = reinterpret_cast<const uint8_t*>(&a) + field.offset;
      const auto* pb = reinterpret_cast<const uint8_t*>(&b) + field.offset;
      const size_t capacity = storage_size(field.storage) - 1;
      const size_t la = std::min<size_t>(pa[0], capacity);
      const size_t lb = std::min<size_t>(pb[0], capacity);
      return pa[0] != pb[0] || std::memcmp(pa + 1, pb + 1, std::min(la, lb)) != 0;
    }
    case VariantStorage::kBytes44:
      return std::memcmp(reinterpret_cast<const uint8_t*>(&a) + field.offset,
                         reinterpret_cast<const uint8_t*>(&b) + field.offset, 44) != 0;
    case VariantStorage::kFloat32: {
      const float fa = static_cast<float>(get_variant_field_number(a, field));
      const float fb = static_cast<float>(get_variant_field_number(b, field));
      const float difference = fa - fb;
      return std::fabs(static_cast<double>(difference)) > static_cast<double>(kSameBrushEpsilon);
    }
    default:
      return get_variant_field_number(a, field) != get_variant_field_number(b, field);
  }
}

int32_t fixed_of_int(double value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(value)) << 16);
}

}  // namespace

std::span<const VariantDiffRow> variant_diff_rows() {
  return kDiffRows;
}

bool CompareVariants(const brush_variant& a, const brush_variant& b) {
  for (const VariantField& field : variant_fields()) {
    if (field.section == VariantSection::kPlugin) continue;  // the plug-in identity
    if (std::strcmp(field.attribute, "version-number") == 0) continue;
    if (field_differs(a, b, field)) return true;
  }
  return false;
}

void DiffVariantParameters(const brush_variant& first, void* context, const brush_variant& second,
                           const VariantDiffReports& reports) {
  const auto& fields = diff_fields();
  auto report_int = [&](int16_t id, int32_t value) {
    if (reports.report_int != nullptr) reports.report_int(context, id, static_cast<int16_t>(value));
  };
  auto report_fixed = [&](int16_t id, int32_t value) {
    if (reports.report_fixed != nullptr) reports.report_fixed(context, id, value);
  };
  bool shape_reported = false;
  for (size_t i = 0; i < std::size(kDiffRows); ++i) {
    const VariantDiffRow& row = kDiffRows[i];
    const VariantField* field = fields[i];
    if (row.kind == kBuild) {
      if (shape_reported) report_int(row.id, 0);
      continue;
    }
    if (field == nullptr) continue;
    const double a = get_variant_field_number(first, *field);
    const double b = get_variant_field_number(second, *field);
    bool differs = a != b;
    if (row.kind == kFlagBit) {
      differs = ((static_cast<uint32_t>(static_cast<int64_t>(a)) ^
                  static_cast<uint32_t>(static_cast<int64_t>(b))) &
                 row.bit) != 0;
    }
    // The size and its minimum fraction go together.
    if (i < 2)
      differs =
          first.radius != second.radius || first.min_radius_fraction != second.min_radius_fraction;
    if (!differs) continue;
    if (i < 12) shape_reported = true;
    switch (row.kind) {
      case kFixedOfFloat:
        report_fixed(row.id, truncating_float_to_fixed(a));
        break;
      case kInt:
        report_int(row.id, static_cast<int32_t>(a));
        break;
      case kFixedOfInt:
        report_fixed(row.id, fixed_of_int(a));
        break;
      case kFlagBit:
        report_int(row.id, (static_cast<uint32_t>(static_cast<int64_t>(a)) & row.bit) != 0 ? 1 : 0);
        break;
      case kPenType: {
        if (first.pen_type < 100) {
          report_int(kMethodParameter, first.pen_type);
          break;
        }
        std::string identifier;
        if (select_current_brush_plugin(&identifier)) {
          if (reports.report_text != nullptr)
            reports.report_text(context, kPluginMethodParameter, identifier);
        } else {
          report_int(kMethodParameter, kPlainMethodWithoutPlugin);
        }
        break;
      }
      case kBuild:
        break;
    }
  }
}

// ---- Legacy records ------------------------------------------------------

namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::LoadBEFloat;

enum class LegacyWidth : uint8_t {
  kI8,
  kU8,
  kI16,
  kU16,
  kU32,
  kNumber,     // float from version 6, 16.16 before
  kFloatOnly,  // float, read from version 6 records only
};
struct LegacyField {
  uint16_t offset;
  LegacyWidth width;
  const char* attribute;
};
using enum LegacyWidth;
constexpr LegacyField kLegacyFields[] = {
    {0, kI16, "dab-flags"},
    {2, kNumber, "min-radius-fraction"},
    {6, kNumber, "radius"},
    {10, kNumber, "radius-log"},
    {14, kNumber, "base-angle"},
    {18, kNumber, "thinness"},
    {22, kFloatOnly, "spread"},
    {30, kFloatOnly, "flow"},
    {34, kFloatOnly, "min-flow"},
    {38, kFloatOnly, "mouse-pressure"},
    {42, kFloatOnly, "mouse-tilt"},
    {46, kFloatOnly, "mouse-bearing"},
    {50, kFloatOnly, "mouse-wheel"},
    {54, kI16, "profile"},
    {66, kFloatOnly, "feature-size"},
    {70, kFloatOnly, "damping"},
    {74, kNumber, "delta-angle"},
    {78, kNumber, "min-angle"},
    {82, kNumber, "factor"},
    {86, kNumber, "rand-rad"},
    {90, kNumber, "speckle-scale"},
    {94, kNumber, "scale-size"},
    {98, kU32, "brush-control-flags"},
    {102, kU32, "brush-control-flags2"},
    {106, kI16, "dab-type"},
    {108, kU16, "ncubicintermediates"},
    {110, kNumber, "direction"},
    {114, kI16, "version-number"},
    {116, kI16, "pen-type"},
    {118, kI16, "behavior-flags"},
    {120, kNumber, "grain"},
    {124, kNumber, "advance"},
    {128, kNumber, "min-advance"},
    {132, kNumber, "jitter"},
    {150, kU8, "feature-size-animator"},
    {151, kU8, "radius-animator"},
    {152, kU8, "flow-animator"},
    {153, kU8, "jitter-animator"},
    {154, kU16, "clone-jitter-amount"},
    {156, kU16, "clone-jitter-time-threshold"},
    {158, kU8, "clone-sample"},
    {160, kI8, "brush-source"},
    {161, kU8, "grain-animator"},
    {162, kFloatOnly, "smoothing"},
    {166, kFloatOnly, "depth"},
    {170, kU8, "jitter-strokes"},
    {172, kU16, "njitter"},
    {174, kU8, "color-variability-type"},
    {175, kU8, "graduation-animator"},
    {180, kU8, "continuous-time-deposition"},
    {181, kU8, "opacity-animator"},
    {182, kNumber, "opacity"},
    {186, kU8, "wet"},
    {187, kU8, "pressure-radius"},
    {188, kI8, "z-drawing-type"},
    {189, kU8, "angle-animator"},
    {190, kNumber, "wet-fringe"},
    {194, kU16, "post-diffuse"},
    {196, kU8, "tapering-resat"},
    {198, kU8, "z-drawing-mask"},
    {199, kU8, "rank1-animator"},
    {201, kU8, "rank2-animator"},
    {202, kNumber, "contact-angle"},
    {206, kU8, "clone-type"},
    {207, kU8, "bleed-animator"},
    {208, kU8, "clone-flags"},
    {209, kU8, "resat-animator"},
    {210, kNumber, "bristle-scale"},
    {214, kNumber, "turn"},
    {218, kNumber, "resat-taper-dist"},
    {222, kU8, "depth-animator"},
    {223, kU8, "rank3-animator"},
    {224, kU16, "stroke-type"},
    {426, kFloatOnly, "plow"},
    {450, kI16, "pen-control-flags"},
};

constexpr double kOneOver65536 = 1.52587890625e-05;
constexpr uint32_t kPenControlPluginBrushBit = 0x100;

// Behaviour and dab flag bits the upgrade works with.
constexpr uint32_t kBehaviorGrain = 0x1;
constexpr uint32_t kBehaviorBristleModel = 0x2;
constexpr uint32_t kOldDabSinglePixel = 0x1;
constexpr uint32_t kDabPenPicture = 0x4;
constexpr uint32_t kDabPenSpeckle = 0x8;
constexpr uint32_t kDabPenStructuredClone = 0x10;
constexpr uint32_t kDabSaveRestoreBits = 0x60;  // SaveRestoreDamping, SaveRestoreMouseParams

double legacy_value(std::span<const uint8_t> r, const LegacyField& f, bool float_record) {
  const uint8_t* p = r.data() + f.offset;
  switch (f.width) {
    case kI8:
      return static_cast<int8_t>(p[0]);
    case kU8:
      return p[0];
    case kI16:
      return static_cast<int16_t>(LoadBE16(p));
    case kU16:
      return LoadBE16(p);
    case kU32:
      return LoadBE32(p);
    case kNumber:
      if (float_record) return LoadBEFloat(p);
      return static_cast<int32_t>(LoadBE32(p)) * kOneOver65536;
    case kFloatOnly:
      return LoadBEFloat(p);
  }
  return 0;
}

// A flag word read from a signed 16-bit field keeps its sign extension.
void set_legacy_field(brush_variant* v, const VariantField& field, double value) {
  if (field.storage == VariantStorage::kUInt32 && value < 0) {
    const auto bits = static_cast<uint32_t>(static_cast<int32_t>(value));
    std::memcpy(reinterpret_cast<uint8_t*>(v) + field.offset, &bits, sizeof bits);
    return;
  }
  set_variant_field_number(v, field, value);
}

int8_t bumped_animator(int8_t animator) {
  return animator >= 5 ? static_cast<int8_t>(animator + 1) : animator;
}

}  // namespace

bool ConvertLegacyVariant(brush_variant* v, std::span<const uint8_t> legacy, std::string_view name,
                          Status* replaced) {
  if (replaced != nullptr) *replaced = Status::success();
  if (v == nullptr || legacy.size() < kLegacyVariantRecordSize) return false;
  const int16_t legacy_version = static_cast<int16_t>(LoadBE16(legacy.data() + 114));
  const bool float_record = legacy_version > 5;
  // 1. The field copy. The brush engine's current dab and stroke settings are
  // never touched here, so nothing needs saving around it.
  for (const LegacyField& f : kLegacyFields) {
    if (f.width == kFloatOnly && !float_record) continue;
    const VariantField* field = field_named(f.attribute);
    if (field != nullptr) set_legacy_field(v, *field, legacy_value(legacy, f, float_record));
  }
  v->resat = static_cast<float>((65535.0 - LoadBE16(legacy.data() + 176)) / 65536.0);
  v->bleed = static_cast<float>(LoadBE16(legacy.data() + 178) / 65536.0);
  v->behavior_flags |= static_cast<uint32_t>(legacy[200] & 0x0F) << 16;
  // 2. The name.
  const size_t length = std::min<size_t>(name.size(), sizeof v->variant_name - 1);
  std::memset(v->variant_name, 0, sizeof v->variant_name);
  v->variant_name[0] = static_cast<uint8_t>(length);
  std::memcpy(v->variant_name + 1, name.data(), length);
  // 3. A plug-in brush takes its plug-in's numeric method.
  const uint8_t* identifier = legacy.data() + 322;
  if ((v->pen_control_flags & kPenControlPluginBrushBit) != 0 && identifier[0] != 0) {
    const std::string id(reinterpret_cast<const char*>(identifier + 1),
                         std::min<size_t>(identifier[0], 31));
    BrushPluginInfo plugin;
    if (brush_plugin_info(id, &plugin)) {
      if (v->stroke_type > 9 && plugin.stroke_plugin)
        v->stroke_type = plugin.stroke_type;
      else if (v->pen_type >= 100 && plugin.method_plugin)
        v->pen_type = plugin.pen_type;
    }
  }
  // 4.
  UpgradeLegacyVariant(v);
  // 5. Colour jitter and the plug-in identity. The legacy record carries only
  // the first 32 bytes of each private-data block; the rest is cleared, not
  // left holding an earlier variant's bytes.
  v->h_jitter =
      static_cast<float>(static_cast<int32_t>(LoadBE32(legacy.data() + 230)) * kOneOver65536);
  v->s_jitter =
      static_cast<float>(static_cast<int32_t>(LoadBE32(legacy.data() + 234)) * kOneOver65536);
  v->v_jitter =
      static_cast<float>(static_cast<int32_t>(LoadBE32(legacy.data() + 238)) * kOneOver65536);
  std::memcpy(v->pf_identifier, legacy.data() + 242, 32);
  v->pf_res_type = LoadBE32(legacy.data() + 274);
  std::memset(v->pf_private_data, 0, sizeof v->pf_private_data);
  std::memcpy(v->pf_private_data, legacy.data() + 278, 32);
  std::memcpy(v->identifier, legacy.data() + 322, 32);
  v->res_type = LoadBE32(legacy.data() + 354);
  std::memset(v->private_data, 0, sizeof v->private_data);
  std::memcpy(v->private_data, legacy.data() + 358, 32);
  // 6. Only what the definition file holds: the variant is written as one
  // and must read back as it is.
  std::vector<std::string> attributes;
  conform_variant_to_definition(v, &attributes);
  if (replaced != nullptr && !attributes.empty()) {
    std::string detail;
    for (const std::string& attribute : attributes)
      detail += (detail.empty() ? "" : ", ") + attribute;
    *replaced = Status::keyed("Error Messages", "Brush Values Replaced", kVXErrParameter, detail);
  }
  return true;
}

void UpgradeLegacyVariant(brush_variant* v) {
  int16_t version = v->version_number;
  // 1.
  if (version == 6) v->dab_flags |= kDabSaveRestoreBits;
  // 2. The first methods, with grain variants numbered after them.
  if (version == 0) {
    int32_t d = v->pen_type + ((v->behavior_flags & kBehaviorGrain) != 0 ? 4 : 0);
    switch (d) {
      case 1:
        d = kPenOpacity;
        break;
      case 2:
        d = kPenSubtractive;
        break;
      case 3:
        d = kPenFlatOverwrite;
        break;
      case 4:
        d = kPenFlatOverwrite;
        break;
      case 7:
        d = kPenGrainBandpassSubtractive;
        break;
      default:
        break;  // 5, 6, 8 and the rest stay
    }
    v->pen_type = static_cast<int16_t>(d);
    version = 1;
  }
  // 3.
  if (version < 3) {
    v->opacity_animator = v->grain_animator;
    v->opacity = v->grain;
  }
  // 4.
  if (v->factor == 0.0f) {
    v->factor = 0.25f;
    v->scale_size = 0.0f;
    v->rand_rad = 0.5f;
    v->speckle_scale = 5.0f;
  }
  // 5.
  if (version < 5) {
    if ((v->dab_flags & kDabPenStructuredClone) != 0)
      v->stroke_type = 3;
    else if ((v->behavior_flags & kBehaviorBristleModel) != 0)
      v->stroke_type = 2;
    else if (v->jitter_strokes != 0)
      v->stroke_type = 1;
    else
      v->stroke_type = 0;
    v->clone_type = 0;
    version = 5;
  }
  // 6.
  if (version < 6) {
    const uint32_t old_dab_flags = v->dab_flags;
    v->mouse_pressure = 1.0f;
    v->mouse_wheel = 1.0f;
    v->feature_size = 1.0f;
    v->behavior_flags &= 0x37;
    v->spread = 0.68f;
    v->dab_flags &= ~kDabSaveRestoreBits;
    v->feature_size_animator = 1;
    v->flow_animator = 1;
    v->flow = 400.0f;
    v->min_flow = 0.0f;
    v->mouse_tilt = 0.0f;
    v->mouse_bearing = 0.0f;
    v->damping = 0.5f;
    version = 6;
    if ((old_dab_flags & kOldDabSinglePixel) != 0)
      v->dab_type = 1;
    else if ((old_dab_flags & kDabPenSpeckle) != 0)
      v->dab_type = 2;
    else if ((old_dab_flags & kDabPenPicture) != 0)
      v->dab_type = 3;
    else
      v->dab_type = 0;
    // An empty legacy size has no fraction: the minimum is the whole size.
    v->min_radius_fraction = v->radius == 0.0f ? 1.0f : v->min_radius_fraction / v->radius;
    v->smoothing = 1.0f;
    v->depth = 1.0f;
    v->plow = 1.0f;
    v->z_drawing_type = 1;
    v->z_drawing_mask = 1;
    v->brush_source = 0;
    v->color_variability_type = 0;
    v->continuous_time_deposition = 0;
    v->ncubicintermediates = 0;
    v->direction = 0.0f;
    for (int8_t* animator :
         {&v->radius_animator, &v->jitter_animator, &v->grain_animator, &v->graduation_animator,
          &v->opacity_animator, &v->angle_animator, &v->rank1_animator, &v->rank2_animator,
          &v->bleed_animator, &v->resat_animator, &v->depth_animator, &v->rank3_animator})
      *animator = bumped_animator(*animator);
  }
  v->version_number = version;
  // 7.
  if (version < 7) {
    v->min_volume = 1.0f;
    v->min_feature_size = 1.0f;
    v->liquid_ink_type = 1;
    v->volume = 1.2f;
    v->smoothness = 1.42f;
    v->random_size = 0.3f;
    v->bristle_random_size = 0.7f;
    v->random_volume = 0.3f;
    v->bristle_random_volume = 0.6f;
    v->bristle_fraction = 0.42f;
    v->volume_animator = bumped_animator(v->volume_animator);
    v->wetness = 38.0f;
    v->pickup = 0.0f;
    v->grain_soak_in = 0.0f;
    v->dry_rate = 0.03f;
    v->diffuse_direction_amount = 0.0f;
    v->evaporation_threshold = 0.53f;
    v->diffusion_amount = 0.87f;
    v->capillary_factor = 0.005f;
    v->diffuse_direction = 4.712389f;
    v->diffuse_accurate = 1;
    if (v->pen_type == 22)
      v->pen_type = 35;
    else if (v->pen_type == 23)
      v->pen_type = 36;
    else if (v->pen_type == 24)
      v->pen_type = 37;
  }
  // 8.
  if (version < 8) {
    for (float* direction :
         {&v->direction_angle, &v->direction_bleed, &v->direction_color, &v->direction_depth,
          &v->direction_feature, &v->direction_flow, &v->direction_grain, &v->direction_jitter,
          &v->direction_opacity, &v->direction_rank, &v->direction_resaturation, &v->direction_size,
          &v->direction_volume})
      *direction = v->direction;
    v->delayed_diffuse = 1;
  }
  // 9.
  if (version < 9) {
    v->oil_bristling = 1.0f;
    v->oil_load = 0.35f;
    v->oil_subtractive = 0;
    v->oil_dirty_mode = 0;
    v->oil_viscosity = 0.2f;
    v->oil_blend = 0.25f;
    v->oil_profile = 8;
    v->oil_clumpiness = 0.25f;
    v->oil_trailoff = 0.5f;
    v->oil_wetness = 0.5f;
    v->boost = 0.0f;
  }
  // 10.
  if (version < 10) {
    v->dm_roundness = 1.0f;
    v->dm_profile = 1.0f;
    v->min_feature_rad = 1.0f;
    v->min_x_squeeze = 1.0f;
    v->min_y_squeeze = 1.0f;
    v->max_x_squeeze = 1.0f;
    v->max_y_squeeze = 1.0f;
    v->max_grain = 1.0f;
    v->velocity_bias = 1.0f;
    v->dm_fanness = 0.1f;
    v->dm_rigidity = 0.5f;
    v->dm_friction = 0.5f;
    v->dm_height_min = 0.5f;
    v->dm_length = 3.0f;
    v->use_feature_map = 0;
    v->use_brush_tracking = 0;
    v->fixed_opacity = 0;
    v->max_feature_map = 20.0f;
    v->min_feature_map = 0.0f;
    v->min_grain = 0.0f;
    v->max_feature_rad = 100.0f;
    v->squeeze_log = 2.0f;
    v->brush_tracking_vscale = 4.0f;
    v->brush_tracking_vpower = 1.38873291015625f;
    v->brush_tracking_pscale = 0.28f;
    v->brush_tracking_ppower = 2.23f;
  }
  // 11. Impasto settings out of range start over.
  if (v->smoothing < 0.0f || v->smoothing > 2.0f || v->depth < 0.0f || v->depth > 3.0f ||
      v->z_drawing_type < 1 || v->z_drawing_type > 5 || v->plow < 0.0f || v->plow > 1.0f) {
    v->smoothing = 1.0f;
    v->depth = 1.0f;
    v->plow = 1.0f;
    v->z_drawing_type = 1;
    v->z_drawing_mask = 1;
  }
  // 12. Expression sources out of range become "None".
  for (int8_t* animator :
       {&v->graduation_animator, &v->angle_animator, &v->bleed_animator, &v->resat_animator,
        &v->feature_size_animator, &v->flow_animator, &v->depth_animator})
    if (*animator < 1 || *animator > 10) *animator = 1;
  for (int8_t* animator : {&v->rank1_animator, &v->rank2_animator, &v->rank3_animator})
    if (*animator < 1 || *animator > 11) *animator = 1;
}
