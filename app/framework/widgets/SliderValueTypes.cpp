#include "app/framework/widgets/SliderValueTypes.h"

#include <array>

#include "app/databinding/XmlNode.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework {

namespace {

constexpr std::array<const wchar_t*, 5> kThumbKeywords = {L"flat", L"top", L"bottom", L"left",
                                                          L"right"};

}  // namespace

std::wstring ThumbOrientationToText(ThumbOrientation value) {
  const auto index = static_cast<size_t>(value);
  return index < kThumbKeywords.size() ? kThumbKeywords[index] : kThumbKeywords[0];
}

ThumbOrientation ThumbOrientationFromText(const std::wstring& text) {
  for (size_t i = 1; i < kThumbKeywords.size(); ++i)
    if (text == kThumbKeywords[i]) return static_cast<ThumbOrientation>(i);
  return ThumbOrientation::kFlat;
}

}  // namespace Quarn::Brushwerk::Framework

namespace Quarn::Brushwerk::DataBinding {

XmlNode* AttributeType<Framework::ThumbOrientation>::CreateSchemaNode() const {
  auto* type = new XmlNode("xs:simpleType");
  type->SetAttribute("name", GetTypeName());
  auto* restriction = new XmlNode("xs:restriction");
  restriction->SetAttribute("base", "xs:string");
  for (const wchar_t* keyword : Framework::kThumbKeywords) {
    auto* enumeration = new XmlNode("xs:enumeration");
    enumeration->SetAttribute("value", WStringToSystemString(keyword));
    restriction->AddChild(enumeration);
  }
  type->AddChild(restriction);
  return type;
}

}  // namespace Quarn::Brushwerk::DataBinding
