// The value types the framework adds to the preference layer's text forms:
// a pair of lengths (spacings, indents) and text placement flags, with their
// conversion policies. Both policies read every text to some value and never
// throw: a coordinate without a number is unset, unknown names are no flag.
#pragma once

#include <cstdint>
#include <string>

#include "app/databinding/ConversionPolicy.h"
#include "app/framework/UnitValue.h"

namespace Quarn::Brushwerk::Utility {

// A horizontal and a vertical length in pixels; either may be unset.
struct Size {
  int32_t x = kUnsetLength;
  int32_t y = kUnsetLength;
  bool operator==(const Size&) const = default;
};

// Text placement: at most one flag of each group is read from a text.
class TextAlignment {
 public:
  enum : uint32_t {
    kLeft = 0x1,
    kRight = 0x2,
    kHCenter = 0x4,
    kTruncate = 0x8,
    kEllipsis = 0x10,
    kWrap = 0x20,
    kFit = 0x40,
    kScale = 0x80,
    kTop = 0x100,
    kBottom = 0x200,
    kVCenter = 0x400,
    kHorizontalMask = 0x7,
    kOverflowMask = 0xF8,
    kVerticalMask = 0x700,
  };

  TextAlignment() = default;
  explicit TextAlignment(uint32_t flags) : flags_(flags) {}
  uint32_t Get() const { return flags_; }
  void Set(uint32_t flags) { flags_ = flags; }
  bool operator==(const TextAlignment&) const = default;

  int IsLeft() const { return Has(kLeft); }
  int IsRight() const { return Has(kRight); }
  int IsHCenter() const { return Has(kHCenter); }
  int IsTruncate() const { return Has(kTruncate); }
  int IsEllipsis() const { return Has(kEllipsis); }
  int IsWrap() const { return Has(kWrap); }
  int IsFit() const { return Has(kFit); }
  int IsScale() const { return Has(kScale); }
  int IsTop() const { return Has(kTop); }
  int IsBottom() const { return Has(kBottom); }
  int IsVCenter() const { return Has(kVCenter); }

 private:
  int Has(uint32_t flag) const { return (flags_ & flag) != 0 ? 1 : 0; }
  uint32_t flags_ = 0;
};

// Plain values from texts through the policies below (and the system-encoding
// text policy of the preference layer).
uint32_t TextAlignmentFromText(const std::wstring& text);
Size SizeFromText(const std::wstring& text);
std::string StringFromText(const std::wstring& text);
std::wstring StringToText(const std::string& text);

}  // namespace Quarn::Brushwerk::Utility

namespace QrnPref::Detail {

// "5" when both coordinates are equal, else "x: 4px; y: 8px;". Reading takes
// one length for both, or the lengths after "x:" and "y:" up to their ";".
template <>
class ConversionPolicy<Quarn::Brushwerk::Utility::Size>
    : public ValueConversionPolicy<Quarn::Brushwerk::Utility::Size,
                                   ConversionPolicy<Quarn::Brushwerk::Utility::Size>> {
 public:
  static std::wstring Write(const Quarn::Brushwerk::Utility::Size& value);
  static Quarn::Brushwerk::Utility::Size Read(const std::wstring& text);
};

// The names of the set flags, each with ";", in the fixed order left, right,
// h-center, truncate, ellipsis, wrap, top, bottom, v-center, fit, scale.
template <>
class ConversionPolicy<Quarn::Brushwerk::Utility::TextAlignment>
    : public ValueConversionPolicy<Quarn::Brushwerk::Utility::TextAlignment,
                                   ConversionPolicy<Quarn::Brushwerk::Utility::TextAlignment>> {
 public:
  static std::wstring Write(const Quarn::Brushwerk::Utility::TextAlignment& value);
  static Quarn::Brushwerk::Utility::TextAlignment Read(const std::wstring& text);
};

}  // namespace QrnPref::Detail
