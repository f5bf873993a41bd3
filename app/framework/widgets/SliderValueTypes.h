// The two value types of the slider's attributes that no other widget uses:
// double ("min", "max", "step"; its text form is the preferences' own) and
// the thumb orientation ("thumb"), a byte with five keywords. Reading a
// keyword never fails: anything but "top", "bottom", "left" and "right"
// (exact letter case) is flat. Its schema type is an own simple type with
// the five keywords as enumerations.
#pragma once

#include <cstdint>
#include <string>

#include "app/databinding/ConversionPolicy.h"
#include "app/framework/Attribute.h"

namespace Quarn::Brushwerk::Framework {

enum class ThumbOrientation : uint8_t { kFlat, kTop, kBottom, kLeft, kRight };

std::wstring ThumbOrientationToText(ThumbOrientation value);
ThumbOrientation ThumbOrientationFromText(const std::wstring& text);

}  // namespace Quarn::Brushwerk::Framework

namespace QrnPref::Detail {

template <>
class ConversionPolicy<Quarn::Brushwerk::Framework::ThumbOrientation>
    : public ValueConversionPolicy<
          Quarn::Brushwerk::Framework::ThumbOrientation,
          ConversionPolicy<Quarn::Brushwerk::Framework::ThumbOrientation>> {
 public:
  static std::wstring Write(Quarn::Brushwerk::Framework::ThumbOrientation value) {
    return Quarn::Brushwerk::Framework::ThumbOrientationToText(value);
  }
  static Quarn::Brushwerk::Framework::ThumbOrientation Read(const std::wstring& text) {
    return Quarn::Brushwerk::Framework::ThumbOrientationFromText(text);
  }
};

}  // namespace QrnPref::Detail

namespace Quarn::Brushwerk::DataBinding {

template <>
class AttributeType<Framework::ThumbOrientation> : public IAttributeType {
 public:
  std::string GetTypeName() const override { return "Object.attributeType.ThumbOrientation"; }
  bool IsStandardType() const override { return false; }
  // "xs:simpleType" restricting "xs:string" to the five keywords, in value
  // order.
  XmlNode* CreateSchemaNode() const override;
};

}  // namespace Quarn::Brushwerk::DataBinding
