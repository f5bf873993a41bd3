// Lengths of the user interface, read from the short texts of layout files:
// a number of pixels, a number with a unit, a percentage of the main display
// or a multiple of the menu-bar height, optionally with a lower bound
// ("minimum:200;value:50%aw;").
//
// A length owns up to two parts, a value and a minimum. A fixed part keeps
// the pixels computed when its text was read (so "%w" and "%h" do not follow
// later changes of the display); a dynamic part ("%aw", "%ah") keeps its text
// and evaluates it on every read. A length resolves to the larger of its
// parts, an absent part counting as the unset value (below every real
// length). Lengths never raise errors: a text without a readable number is
// unset, a text without a known unit counts as pixels.
//
// Positions and sizes are UnitValue<int32_t>, whose parts truncate to whole
// pixels; UnitValue<float> keeps the fractions (line widths, corner radii,
// font sizes) and is unset at the integer sentinel as a float.
//
// Numbers use "." as the decimal point whatever the user's settings. Main
// thread only (the display is the platform's screen of that moment).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include "app/databinding/TypedDataSource.h"
#include "app/framework/KeyedValues.h"

namespace Quarn::Brushwerk::Utility {

// The value of a length (or bound) that was not given.
inline constexpr int32_t kUnsetLength = std::numeric_limits<int32_t>::min();

// A length that counts as 0 while unset, so an object placed by code before
// any layout read it still sits at the origin. The result is a 32-bit length
// like its argument; a caller that sums it with other coordinates widens it
// first (int64_t{ZeroWhenUnset(x)} + origin.x) so no sum wraps.
constexpr int32_t ZeroWhenUnset(int32_t length) {
  return length == kUnsetLength ? 0 : length;
}

// A coordinate summed in 64 bits, narrowed to a set length: held to
// [kUnsetLength + 1, INT32_MAX], so a sum neither wraps nor lands on the
// unset value.
constexpr int32_t SaturatedLength(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, int64_t{kUnsetLength} + 1, std::numeric_limits<int32_t>::max()));
}

// A framework rectangle.
struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Rect&) const = default;
};

void ClearRect(Rect& rect);
void CopyRect(const Rect& from, Rect& to);
// Grows the width by dw and the height by dh about the centre (halves
// truncated toward zero); negative amounts shrink it.
void InflateRect(Rect& rect, int32_t dw, int32_t dh);

// Unit codes, found in this order anywhere in a length text; none is pixels.
enum UnitType : int32_t {
  kUnitPixels = 1,
  kUnitMillimetres = 2,
  kUnitCentimetres = 3,
  kUnitInches = 4,
  kUnitWidthPercent = 5,
  kUnitHeightPercent = 6,
  kUnitDynamicWidthPercent = 7,
  kUnitDynamicHeightPercent = 8,
  kUnitMenuBarHeights = 999,
};

UnitType ParseUnitType(const std::wstring& text);
inline bool IsDynamicUnitType(UnitType type) {
  return type == kUnitDynamicWidthPercent || type == kUnitDynamicHeightPercent;
}

// The pixels of one length text on the present display; the unset value for
// an empty text or one without a number. Results beyond the 32-bit range
// are clamped to it (the unset value itself is never produced by a number).
int32_t ParseLength(const std::wstring& text);
// The same without truncation, for real-valued lengths (line widths, radii,
// font sizes): the unset value as a float for a text without a number.
float ParseRealLength(const std::wstring& text);

// The pixels of a length text in the type of the length.
template <typename T>
T LengthFromText(const std::wstring& text) {
  if constexpr (std::is_floating_point_v<T>)
    return static_cast<T>(ParseRealLength(text));
  else
    return static_cast<T>(ParseLength(text));
}

// A fixed part of a length: a number of pixels.
template <typename T>
class UnitValueData {
 public:
  explicit UnitValueData(T value = T{}) : value_(value) {}
  virtual ~UnitValueData() = default;
  virtual T Get() const { return value_; }
  virtual void Set(T value) { value_ = value; }
  virtual void SetText(const std::wstring& text) { value_ = LengthFromText<T>(text); }
  virtual void Add(T amount) { value_ = static_cast<T>(value_ + amount); }
  virtual std::unique_ptr<UnitValueData> Clone() const {
    return std::make_unique<UnitValueData>(value_);
  }
  virtual bool IsDynamic() const { return false; }

 private:
  T value_;
};

// A part that follows the display: its text is evaluated on every read.
// Set, SetText and Add change only the number it never reads, so a dynamic
// part cannot be changed in place.
template <typename T>
class DynamicUnitValueData : public UnitValueData<T> {
 public:
  explicit DynamicUnitValueData(std::wstring text) : text_(std::move(text)) {}
  T Get() const override { return LengthFromText<T>(text_); }
  std::unique_ptr<UnitValueData<T>> Clone() const override {
    return std::make_unique<DynamicUnitValueData>(text_);
  }
  bool IsDynamic() const override { return true; }
  const std::wstring& Text() const { return text_; }

 private:
  std::wstring text_;
};

template <typename T>
class UnitValue {
 public:
  UnitValue() = default;
  explicit UnitValue(T value) : value_(std::make_unique<UnitValueData<T>>(value)) {}
  UnitValue(const UnitValue& other) { *this = other; }
  virtual ~UnitValue() = default;

  // Replaces both parts with copies of the other length's parts.
  UnitValue& operator=(const UnitValue& other) {
    if (this == &other) return *this;
    minimum_ = other.minimum_ ? other.minimum_->Clone() : nullptr;
    value_ = other.value_ ? other.value_->Clone() : nullptr;
    return *this;
  }

  // A length from an attribute text: "minimum:" m ";" with an optional
  // "value:" v ";", or else the whole text as the value.
  static UnitValue FromText(const std::wstring& text);

  // Sets the value part (made when missing; a dynamic part ignores it); the
  // minimum is untouched.
  void Set(T value) { SetPart(value_, value); }
  void SetMinimum(T value) { SetPart(minimum_, value); }
  // Sets the value (minimum) part from a length text: a dynamic text
  // replaces a fixed part; in an integer length a dynamic part, once made,
  // keeps its text, in a real-valued one any text replaces it.
  void SetText(const std::wstring& text) { SetPartText(value_, text); }
  void SetMinimumText(const std::wstring& text) { SetPartText(minimum_, text); }

  // The length in pixels: the larger of the two parts, evaluated now.
  T Resolve() const {
    const T unset = static_cast<T>(kUnsetLength);
    const T v = value_ ? value_->Get() : unset;
    const T m = minimum_ ? minimum_->Get() : unset;
    return std::max(v, m);
  }
  T GetMinimum() const { return minimum_ ? minimum_->Get() : static_cast<T>(kUnsetLength); }

 private:
  using Part = std::unique_ptr<UnitValueData<T>>;

  static void SetPart(Part& part, T value) {
    if (part)
      part->Set(value);
    else
      part = std::make_unique<UnitValueData<T>>(value);
  }
  // A real-valued length takes every new text, whatever kind its part was;
  // an integer length keeps a dynamic part once made.
  static constexpr bool kRetextsDynamicParts = std::is_floating_point_v<T>;

  static void SetPartText(Part& part, const std::wstring& text) {
    if (IsDynamicUnitType(ParseUnitType(text))) {
      if (!part || !part->IsDynamic() || kRetextsDynamicParts)
        part = std::make_unique<DynamicUnitValueData<T>>(text);
      return;
    }
    if (part && part->IsDynamic() && kRetextsDynamicParts)
      part = std::make_unique<UnitValueData<T>>(LengthFromText<T>(text));
    else if (part)
      part->SetText(text);
    else
      part = std::make_unique<UnitValueData<T>>(LengthFromText<T>(text));
  }

  Part value_;
  Part minimum_;
};

template <typename T>
UnitValue<T> UnitValue<T>::FromText(const std::wstring& text) {
  UnitValue length;
  if (text.empty()) return length;
  std::wstring minimum;
  if (Framework::GetKeyedValueWide(text, L"minimum:", L';', minimum)) {
    length.SetMinimumText(minimum);
    std::wstring value;
    if (Framework::GetKeyedValueWide(text, L"value:", L';', value))
      length.SetText(value);
    else
      length.Set(static_cast<T>(kUnsetLength));
    return length;
  }
  length.SetText(text);
  return length;
}

}  // namespace Quarn::Brushwerk::Utility

// A source of lengths sees two lengths as equal when they resolve alike.
namespace Quarn::Brushwerk::DataBinding {
template <typename T>
struct DataSourceValueTraits<Utility::UnitValue<T>> {
  static bool Equal(const Utility::UnitValue<T>& a, const Utility::UnitValue<T>& b) {
    return a.Resolve() == b.Resolve();
  }
};
}  // namespace Quarn::Brushwerk::DataBinding
