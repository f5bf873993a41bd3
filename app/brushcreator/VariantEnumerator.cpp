#include "app/brushcreator/VariantEnumerator.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <typeinfo>

#include "app/brushes/VariantFields.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace variant_enumerator_detail {

// Integer scaling: through single precision, then half up by adding 0.5 and
// truncating toward zero, wrapped to 64 bits for the caller to narrow.
int64_t scaled(int64_t v, float factor) {
  const float product = float(v) * factor;
  const double rounded = std::trunc(double(product) + 0.5);
  if (!(rounded == rounded)) return 0;  // NaN
  if (rounded >= 9.2e18) return INT64_MAX;
  if (rounded <= -9.2e18) return INT64_MIN;
  return int64_t(rounded);
}

template <class T>
T other_value(const EnumeratorValue& other) {
  return static_cast<const EnumeratorCValue<T>&>(other).Get();
}

template <class T>
T wrap(int64_t v) {
  return T(static_cast<std::make_unsigned_t<T>>(uint64_t(v)));
}

enum class Kind : uint8_t { kFloat, kLong, kShort, kUChar, kFlag };

// Applicability codes.
enum class Rule : uint8_t { kAlways, G, P, K, R, S, T, B, D, W, H, A, Q, M, J, N, L, X, V, O };

struct Parameter {
  const char* attribute;
  Kind kind;
  uint32_t bit;  // flag parameters: the bit in the flag word
  double minimum, maximum;
  bool discrete;
  Rule rule;
};

constexpr uint32_t kZSubtract = 8, kZInvert = 4, kZDrawDepth = 2, kFullEdge = 32;

// clang-format off
constexpr std::array<Parameter, VariantEnumerator::kCount> kParameters{{
    {"opacity", Kind::kFloat, 0, 0.05, 1, false, Rule::kAlways},
    {"grain", Kind::kFloat, 0, 0.05, 1, false, Rule::G},
    {"profile", Kind::kLong, 0, 1, 6, true, Rule::P},
    {"min-radius-fraction", Kind::kFloat, 0, 0, 1, false, Rule::K},
    {"radius-log", Kind::kFloat, 0, 1.01, 2, false, Rule::R},
    {"min-advance", Kind::kFloat, 0, 0.1, 20, false, Rule::S},
    {"thinness", Kind::kFloat, 0, 0.2, 1, false, Rule::T},
    {"base-angle", Kind::kFloat, 0, 0, 6.283, false, Rule::T},
    {"delta-angle", Kind::kFloat, 0, 0, 6.283, false, Rule::T},
    // Ten degrees, from the rounded pi the range was always made with.
    {"min-angle", Kind::kFloat, 0, 3.1415 / 18, 6.283, false, Rule::T},
    {"factor", Kind::kFloat, 0, 0.01, 1, false, Rule::B},
    {"rand-rad", Kind::kFloat, 0, 0, 1, false, Rule::B},
    {"speckle-scale", Kind::kFloat, 0, 1, 10, false, Rule::B},
    {"scale-size", Kind::kFloat, 0, 0, 1, false, Rule::B},
    {"z-drawing-mask", Kind::kFlag, kZSubtract, 0, 1, true, Rule::D},
    {"z-drawing-mask", Kind::kFlag, kZInvert, 0, 1, true, Rule::D},
    {"depth", Kind::kFloat, 0, 0, 3, false, Rule::D},
    {"smoothing", Kind::kFloat, 0, 0, 2, false, Rule::D},
    {"plow", Kind::kFloat, 0, 0, 1, false, Rule::D},
    {"resat", Kind::kFloat, 0, 0, 1, false, Rule::W},
    {"bleed", Kind::kFloat, 0, 0, 1, false, Rule::H},
    {"spread", Kind::kFloat, 0, 0.35, 0.872, false, Rule::A},
    {"min-flow", Kind::kFloat, 0, 0, 1, false, Rule::A},
    {"contact-angle", Kind::kFloat, 0, 0, 3.142, false, Rule::Q},
    {"bristle-scale", Kind::kFloat, 0, 0, 25, false, Rule::Q},
    {"turn", Kind::kFloat, 0, 0, 2, false, Rule::Q},
    {"njitter", Kind::kShort, 0, 2, 30, false, Rule::M},
    {"pressure-radius", Kind::kUChar, 0, 0, 1, false, Rule::Q},
    {"behavior-flags", Kind::kFlag, kFullEdge, 0, 1, true, Rule::Q},
    {"jitter", Kind::kFloat, 0, 0, 4, false, Rule::J},
    {"clone-jitter-amount", Kind::kShort, 0, 0, 50, false, Rule::N},
    {"clone-jitter-time-threshold", Kind::kShort, 0, 0, 15, false, Rule::N},
    {"smoothness", Kind::kFloat, 0, 0, 2, false, Rule::L},
    {"volume", Kind::kFloat, 0, 0, 5, false, Rule::L},
    {"min-volume", Kind::kFloat, 0, 0, 1, false, Rule::L},
    {"random-volume", Kind::kFloat, 0, 0, 1, false, Rule::L},
    {"random-size", Kind::kFloat, 0, 0, 1, false, Rule::L},
    {"bristle-fraction", Kind::kFloat, 0, 0, 1, false, Rule::L},
    {"bristle-random-volume", Kind::kFloat, 0, 0, 1, false, Rule::L},
    {"bristle-random-size", Kind::kFloat, 0, 0, 1, false, Rule::L},
    {"wetness", Kind::kFloat, 0, 0, 1000, false, Rule::X},
    {"pickup", Kind::kFloat, 0, 0, 1, false, Rule::X},
    {"dry-rate", Kind::kFloat, 0, 0.1, 1, false, Rule::X},
    {"evaporation-threshold", Kind::kFloat, 0, 0.1, 1, false, Rule::X},
    {"diffusion-amount", Kind::kFloat, 0, 0, 1, false, Rule::X},
    {"capillary-factor", Kind::kFloat, 0, 0, 0.1, false, Rule::X},
    {"grain-soak-in", Kind::kFloat, 0, 0, 1, false, Rule::X},
    {"diffuse-direction", Kind::kFloat, 0, 0, 6.283, false, Rule::X},
    {"diffuse-direction-amount", Kind::kFloat, 0, 0, 1, false, Rule::X},
    {"h-jitter", Kind::kFloat, 0, 0, 0.5, false, Rule::V},
    {"s-jitter", Kind::kFloat, 0, 0, 0.5, false, Rule::V},
    {"v-jitter", Kind::kFloat, 0, 0, 0.5, false, Rule::V},
    {"color-variability-type", Kind::kShort, 0, 0, 3, true, Rule::H},
    {"oil-load", Kind::kFloat, 0, 0, 1, false, Rule::O},
    {"oil-viscosity", Kind::kFloat, 0, 0, 1, false, Rule::O},
    {"oil-blend", Kind::kFloat, 0, 0, 1, false, Rule::O},
    {"oil-bristling", Kind::kFloat, 0, 0, 1, false, Rule::O},
    {"oil-clumpiness", Kind::kFloat, 0, 0, 1, false, Rule::O},
    {"oil-trailoff", Kind::kFloat, 0, 0, 1, false, Rule::O},
}};
// clang-format on

bool storage_fits(Kind kind, VariantStorage storage) {
  switch (kind) {
    case Kind::kFloat:
      return storage == VariantStorage::kFloat32;
    case Kind::kLong:
      return storage == VariantStorage::kInt32;
    case Kind::kShort:
      return storage == VariantStorage::kInt16;
    case Kind::kUChar:
      return storage == VariantStorage::kUInt8 || storage == VariantStorage::kBool8;
    case Kind::kFlag:
      return storage == VariantStorage::kUInt16 || storage == VariantStorage::kUInt32;
  }
  return false;
}

struct Place {
  uint16_t offset = 0;
  VariantStorage storage = VariantStorage::kFloat32;
  bool found = false;
};

// Each parameter's place in the record, from the record's field table.
const std::array<Place, VariantEnumerator::kCount>& places() {
  static const std::array<Place, VariantEnumerator::kCount> table = [] {
    std::array<Place, VariantEnumerator::kCount> t{};
    for (size_t i = 0; i < kParameters.size(); ++i)
      for (const VariantField& f : variant_fields())
        if (std::string_view(f.attribute) == kParameters[i].attribute &&
            storage_fits(kParameters[i].kind, f.storage)) {
          t[i] = Place{f.offset, f.storage, true};
          break;
        }
    return t;
  }();
  return table;
}

bool in_range(int32_t index) {
  return index >= 0 && index < VariantEnumerator::kCount && places()[size_t(index)].found;
}

template <class T>
T load(const brush_variant* v, uint16_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(v) + offset, sizeof value);
  return value;
}

template <class T>
void store(brush_variant* v, uint16_t offset, T value) {
  std::memcpy(reinterpret_cast<uint8_t*>(v) + offset, &value, sizeof value);
}

uint32_t load_flags(const brush_variant* v, const Place& p) {
  return p.storage == VariantStorage::kUInt16 ? load<uint16_t>(v, p.offset)
                                              : load<uint32_t>(v, p.offset);
}

void store_flags(brush_variant* v, const Place& p, uint32_t flags) {
  if (p.storage == VariantStorage::kUInt16)
    store<uint16_t>(v, p.offset, uint16_t(flags));
  else
    store<uint32_t>(v, p.offset, flags);
}

std::unique_ptr<EnumeratorValue> make_value(Kind kind, double value) {
  switch (kind) {
    case Kind::kFloat:
      return std::make_unique<EnumeratorCValue<float>>(float(value));
    case Kind::kLong:
      return std::make_unique<EnumeratorCValue<int32_t>>(int32_t(value));
    case Kind::kShort:
      return std::make_unique<EnumeratorCValue<int16_t>>(int16_t(value));
    case Kind::kUChar:
      return std::make_unique<EnumeratorCValue<uint8_t>>(uint8_t(value));
    case Kind::kFlag:
      return std::make_unique<EnumeratorCValue<bool>>(value != 0);
  }
  return nullptr;
}

bool dab_in(int32_t dab, std::initializer_list<int32_t> set) {
  for (int32_t d : set)
    if (d == dab) return true;
  return false;
}

// The pen types that lay no paper grain.
bool pen_uses_grain(int16_t pen) {
  static constexpr int16_t kGrainless[] = {1, 2, 3, 11, 13, 15, 16, 19, 20, 23, 28, 29, 36};
  for (int16_t p : kGrainless)
    if (p == pen) return false;
  return true;
}

bool applies(Rule rule, const brush_variant& v) {
  const int32_t dab = v.dab_type;
  const int16_t stroke = v.stroke_type;
  const bool plain_dab = dab >= 0 && dab <= 4;
  switch (rule) {
    case Rule::kAlways:
      return true;
    case Rule::G:
      if (dab == 24 || dab == 25) return false;
      if (dab == 26) return true;
      return (plain_dab || (dab == 13 && v.brush_source == 5)) && pen_uses_grain(v.pen_type);
    case Rule::P:
      return dab != 1 && !dab_in(dab, {5, 6, 7, 8, 14, 15, 16, 17, 19, 20, 21, 22, 24, 25});
    case Rule::K:
      return !dab_in(dab, {7, 16, 21});
    case Rule::R:
      return dab_in(dab, {0, 2, 3, 4}) && stroke != 3;
    case Rule::S:
      return plain_dab || (dab >= 14 && dab <= 17);
    case Rule::T:
      return dab_in(dab, {0, 3, 4});
    case Rule::B:
      return dab == 2;
    case Rule::D:
      return (v.z_drawing_mask & kZDrawDepth) != 0;
    case Rule::W:
      return stroke != 3 && dab != 11 && dab != 26;
    case Rule::H:
      return stroke != 3;
    case Rule::A:
      return dab_in(dab, {8, 9, 10, 11, 12, 18, 23});
    case Rule::Q:
      return stroke == 2 && plain_dab;
    case Rule::M:
      return stroke == 1 || stroke == 2;
    case Rule::J:
      return !dab_in(dab, {12, 13, 26});
    case Rule::N:
      return v.clone_sample != 0;
    case Rule::L:
      return dab >= 14 && dab <= 18;
    case Rule::X:
      return v.wet != 0 || (dab >= 19 && dab <= 23);
    case Rule::V:
      return (v.color_variability_type == 0 || v.color_variability_type == 1) && stroke != 3;
    case Rule::O:
      return dab >= 24 && dab <= 26;
  }
  return false;
}

}  // namespace variant_enumerator_detail

namespace ved = variant_enumerator_detail;

// ---- Values ------------------------------------------------------------------

template <>
void EnumeratorCValue<float>::Add(const EnumeratorValue& o) {
  value_ = value_ + ved::other_value<float>(o);
}
template <>
void EnumeratorCValue<float>::Subtract(const EnumeratorValue& o) {
  value_ = value_ - ved::other_value<float>(o);
}
template <>
void EnumeratorCValue<float>::Scale(float factor) {
  value_ = value_ * factor;
}

template <>
void EnumeratorCValue<bool>::Add(const EnumeratorValue& o) {
  value_ = value_ || ved::other_value<bool>(o);
}
template <>
void EnumeratorCValue<bool>::Subtract(const EnumeratorValue& o) {
  value_ = value_ != ved::other_value<bool>(o);
}
template <>
void EnumeratorCValue<bool>::Scale(float factor) {
  value_ = ved::scaled(value_ ? 1 : 0, factor) != 0;
}

template <class T>
void EnumeratorCValue<T>::Add(const EnumeratorValue& o) {
  value_ = ved::wrap<T>(int64_t(value_) + int64_t(ved::other_value<T>(o)));
}
template <class T>
void EnumeratorCValue<T>::Subtract(const EnumeratorValue& o) {
  value_ = ved::wrap<T>(int64_t(value_) - int64_t(ved::other_value<T>(o)));
}
template <class T>
void EnumeratorCValue<T>::Scale(float factor) {
  value_ = ved::wrap<T>(ved::scaled(value_, factor));
}
template <class T>
bool EnumeratorCValue<T>::IsLessThan(const EnumeratorValue& o) const {
  return value_ < ved::other_value<T>(o);
}

template class EnumeratorCValue<float>;
template class EnumeratorCValue<int32_t>;
template class EnumeratorCValue<int16_t>;
template class EnumeratorCValue<uint8_t>;
template class EnumeratorCValue<bool>;

bool enumerator_values_differ(const EnumeratorValue& x, const EnumeratorValue& y) {
  return x.IsLessThan(y) || y.IsLessThan(x);
}

// ---- The parameters -------------------------------------------------------------

const char* VariantEnumerator::AttributeOf(int32_t index) {
  return index >= 0 && index < kCount ? ved::kParameters[size_t(index)].attribute : nullptr;
}

bool VariantEnumerator::IsApplicable(int32_t index) const {
  if (!ved::in_range(index) || variant_ == nullptr) return false;
  return ved::applies(ved::kParameters[size_t(index)].rule, *variant_);
}

bool VariantEnumerator::IsDiscrete(int32_t index) const {
  return ved::in_range(index) && ved::kParameters[size_t(index)].discrete;
}

bool VariantEnumerator::GetRange(int32_t index, std::unique_ptr<EnumeratorValue>* minimum,
                                 std::unique_ptr<EnumeratorValue>* maximum) const {
  if (minimum != nullptr) minimum->reset();
  if (maximum != nullptr) maximum->reset();
  if (!ved::in_range(index) || minimum == nullptr || maximum == nullptr) return false;
  const ved::Parameter& p = ved::kParameters[size_t(index)];
  *minimum = ved::make_value(p.kind, p.minimum);
  *maximum = ved::make_value(p.kind, p.maximum);
  return true;
}

std::unique_ptr<EnumeratorValue> VariantEnumerator::GetValue(int32_t index) const {
  if (!ved::in_range(index) || variant_ == nullptr) return nullptr;
  const ved::Parameter& p = ved::kParameters[size_t(index)];
  const ved::Place& place = ved::places()[size_t(index)];
  switch (p.kind) {
    case ved::Kind::kFloat:
      return std::make_unique<EnumeratorCValue<float>>(ved::load<float>(variant_, place.offset));
    case ved::Kind::kLong:
      return std::make_unique<EnumeratorCValue<int32_t>>(
          ved::load<int32_t>(variant_, place.offset));
    case ved::Kind::kShort:
      return std::make_unique<EnumeratorCValue<int16_t>>(
          ved::load<int16_t>(variant_, place.offset));
    case ved::Kind::kUChar:
      return std::make_unique<EnumeratorCValue<uint8_t>>(
          ved::load<uint8_t>(variant_, place.offset));
    case ved::Kind::kFlag:
      return std::make_unique<EnumeratorCValue<bool>>((ved::load_flags(variant_, place) & p.bit) !=
                                                      0);
  }
  return nullptr;
}

void VariantEnumerator::SetValue(int32_t index, const EnumeratorValue* value) {
  if (!ved::in_range(index) || variant_ == nullptr || value == nullptr) return;
  const ved::Parameter& p = ved::kParameters[size_t(index)];
  const ved::Place& place = ved::places()[size_t(index)];
  const std::type_info& type = typeid(*value);
  switch (p.kind) {
    case ved::Kind::kFloat:
      if (type == typeid(EnumeratorCValue<float>))
        ved::store(variant_, place.offset,
                   static_cast<const EnumeratorCValue<float>*>(value)->Get());
      return;
    case ved::Kind::kLong:
      if (type == typeid(EnumeratorCValue<int32_t>))
        ved::store(variant_, place.offset,
                   static_cast<const EnumeratorCValue<int32_t>*>(value)->Get());
      return;
    case ved::Kind::kShort:
      if (type == typeid(EnumeratorCValue<int16_t>))
        ved::store(variant_, place.offset,
                   static_cast<const EnumeratorCValue<int16_t>*>(value)->Get());
      return;
    case ved::Kind::kUChar:
      if (type == typeid(EnumeratorCValue<uint8_t>))
        ved::store(variant_, place.offset,
                   static_cast<const EnumeratorCValue<uint8_t>*>(value)->Get());
      return;
    case ved::Kind::kFlag:
      if (type == typeid(EnumeratorCValue<bool>)) {
        const uint32_t flags = ved::load_flags(variant_, place);
        const bool on = static_cast<const EnumeratorCValue<bool>*>(value)->Get();
        ved::store_flags(variant_, place, on ? flags | p.bit : flags & ~p.bit);
      }
      return;
  }
}

}  // namespace Quarn::Brushwerk::BrushCreator
