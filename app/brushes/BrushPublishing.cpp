#include "app/brushes/BrushPublishing.h"

#include <algorithm>
#include <memory>

#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushControlPredicates.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"
#include "app/databinding/SharedNames.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "rip/FixedMath.h"

namespace db = Quarn::Brushwerk::DataBinding;
using Quarn::Brushwerk::Utility::NativePicture;

namespace {

// Brush sources of a rendered dab that paint with the pattern.
constexpr int16_t kSourcePattern = 3;
constexpr int16_t kSourcePatternOpacity = 5;

brush_variant*& substituted_variant_slot() {
  static brush_variant* variant = nullptr;
  return variant;
}

// The substituted tool's variant (the eraser's, the rubber stamp's ...);
// null when there is none.
brush_variant* substitution_target() {
  brush_variant* v = substituted_variant();
  // An empty record (none read yet) is no variant to act on.
  return v != nullptr && !variant_is_empty(*v) ? v : nullptr;
}

int32_t substitution_value(db::IDataSource* source, bool* ok) {
  auto* typed = dynamic_cast<db::DataSource<int32_t>*>(source);
  *ok = typed != nullptr;
  return typed != nullptr ? typed->GetValue() : 0;
}

}  // namespace

// Follows "brush-substitution-radius" (ln(radius) in 16.16) into the
// substituted tool's variant.
class Absolutely_Random_ClassName_118 final : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource* source) override {
    bool ok = false;
    const int32_t x = substitution_value(source, &ok);
    if (brush_variant* v = substitution_target(); ok && v != nullptr)
      v->radius = float(fixed_exp(x)) / 65536.0f;
  }
};

// Follows "brush-substitution-opacity" (16.16) into the substituted tool's
// variant.
class Absolutely_Random_ClassName_125 final : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource* source) override {
    bool ok = false;
    const int32_t x = substitution_value(source, &ok);
    if (brush_variant* v = substitution_target(); ok && v != nullptr)
      v->opacity = float(x) / 65536.0f;
  }
};

namespace {

struct Publishing {
  std::unique_ptr<BrushDataSources> sources;
  std::unique_ptr<Absolutely_Random_ClassName_118> radius_listener;
  std::unique_ptr<Absolutely_Random_ClassName_125> opacity_listener;
};

Publishing& publishing() {
  static Publishing p;
  return p;
}

std::string rounded_16_bit_text(float value) {
  const int32_t n = std::clamp<int32_t>(round_float_to_int(value), INT16_MIN, INT16_MAX);
  return std::to_string(n);
}

TVXStringUTF8 utf8_text(const std::string& text) {
  TVXStringUTF8 out;
  out.AssignUTF8(text.c_str());
  return out;
}

void set_kind_flags(BrushDataSources& s, bool nozzle, bool grain, bool pattern) {
  s.nozzle_brush.SetValue(nozzle);
  s.grain_brush.SetValue(grain);
  s.pattern_brush.SetValue(pattern);
}

}  // namespace

BrushDataSources::BrushDataSources()
    : variant_picture(db::kSourceCurrentVariantPicture, nullptr, false),
      variant_name(db::kSourceCurrentVariantName, std::wstring(), false),
      grain_brush(db::kSourceCurrentGrainBrush, false, false),
      nozzle_brush(db::kSourceCurrentNozzleBrush, false, false),
      pattern_brush(db::kSourceCurrentPatternBrush, false, false),
      brush_preview(db::kSourceCurrentBrushPreview, TVXStringUTF8(), true),
      opacity_preview(db::kSourceCurrentBrushOpacityPreview, TVXStringUTF8(), true),
      opacity_enabled(db::kSourceBrushOpacityEnabled, true, false),
      size_preview(db::kSourceCurrentBrushSizePreview, TVXStringUTF8(), true),
      substitution_radius(db::kSourceBrushSubstitutionRadius, 0, false),
      substitution_opacity(db::kSourceBrushSubstitutionOpacity, 0, false) {}

BrushDataSources::~BrushDataSources() {
  // The picture source owns its picture.
  NativePicture* picture = variant_picture.GetValue();
  if (picture != nullptr)
    if (auto dispose = brush_framework_services().delete_picture) dispose(picture);
}

BrushDataSources& brush_data_sources() {
  Publishing& p = publishing();
  if (!p.sources) {
    p.sources = std::make_unique<BrushDataSources>();
    // The value is the natural logarithm of the radius in 16.16.
    p.radius_listener = std::make_unique<Absolutely_Random_ClassName_118>();
    p.opacity_listener = std::make_unique<Absolutely_Random_ClassName_125>();
    p.sources->substitution_radius.AddListener(p.radius_listener.get(), true);
    p.sources->substitution_opacity.AddListener(p.opacity_listener.get(), true);
  }
  return *p.sources;
}

void set_substituted_variant(brush_variant* variant) {
  substituted_variant_slot() = variant;
}

brush_variant* substituted_variant() {
  return substituted_variant_slot();
}

brush_variant& variant_for_brush_commands() {
  if (brush_variant* v = substituted_variant()) return *v;
  return current_brush_variant();
}

std::string brush_size_text(float radius) {
  return rounded_16_bit_text(radius);
}
std::string brush_opacity_text(float opacity) {
  return rounded_16_bit_text(opacity * 100.0f);
}

void update_brush_tool_tooltip() {
  BrushDataSources& s = brush_data_sources();
  const CVariantSelector::CVariantCellInfo* cell = get_variant_selector().selected_cell();

  // 1. The picture: the new one replaces the old, which is then deleted.
  NativePicture* old_picture = s.variant_picture.GetValue();
  NativePicture* picture = nullptr;
  const BrushFrameworkServices& pictures = brush_framework_services();
  if (cell != nullptr && cell->small_picture.size() == size_t(kNibPreviewSize) * kNibPreviewSize &&
      pictures.picture_from_pixels != nullptr)
    picture = pictures.picture_from_pixels(opaque_preview_pixels(cell->small_picture).data(),
                                           kNibPreviewSize, kNibPreviewSize);
  s.variant_picture.SetValue(picture);
  if (old_picture != nullptr && old_picture != picture && pictures.delete_picture != nullptr)
    pictures.delete_picture(old_picture);

  // 2-4. The prefixed name, after the size and opacity.
  const std::string label = cell != nullptr ? cell->alternate_name : std::string();
  publish_current_variant();
  TVXStringUTF8 prefix;
  lookup_string("Toolbox Tooltips", "Brush Tool Tooltip Prefix", &prefix);
  s.variant_name.SetValue(prefix.ToWString() + UTF8ToWString(label));

  // 5. Which material selector applies, in this order.
  const brush_variant& v = current_brush_variant();
  if (v.stroke_type == kStrokeImageHose)
    set_kind_flags(s, true, false, false);
  else if (variant_uses_grain(v))
    set_kind_flags(s, false, true, false);
  else if (v.dab_type == kDabRendered && v.brush_source >= kSourcePattern &&
           v.brush_source <= kSourcePatternOpacity)
    set_kind_flags(s, false, false, true);
  else
    set_kind_flags(s, false, false, false);
}

// Each SetValue tells the listeners when the value changed.
void publish_current_variant() {
  BrushDataSources& s = brush_data_sources();
  if (const auto* cell = get_variant_selector().selected_cell()) {
    auto exists = brush_window_services().brush_preview_exists;
    if (exists != nullptr && exists(cell->alternate_name))
      s.brush_preview.SetValue(utf8_text(cell->alternate_name));
  }
  const brush_variant& v = variant_for_brush_commands();
  s.size_preview.SetValue(utf8_text(brush_size_text(v.radius)));
  if (v.fixed_opacity == 0) {
    s.opacity_enabled.SetValue(true);
    s.opacity_preview.SetValue(utf8_text(brush_opacity_text(v.opacity)));
  } else {
    s.opacity_enabled.SetValue(false);
  }
}

void reset_brush_publishing_for_tests() {
  set_substituted_variant(nullptr);
  Publishing& p = publishing();
  p.radius_listener.reset();
  p.opacity_listener.reset();
  p.sources.reset();
}
