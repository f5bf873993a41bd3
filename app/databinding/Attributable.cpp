#include "app/databinding/Attributable.h"

#include "app/databinding/ConversionPolicy.h"
#include "app/databinding/XmlNode.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXStatus.h"

namespace Quarn::Brushwerk::DataBinding {

void Attributable::AddAttribute(const std::string& name, IAttribute* attribute) {
  attributes_[name] = attribute;
}

void Attributable::ReadAttributes(std::map<std::string, std::string>& texts) {
  unread_.clear();
  for (auto& [name, attribute] : attributes_) {
    const std::string& text = texts[name];
    if (text.empty() || attribute == nullptr) continue;
    try {
      attribute->SetFromText(SystemStringToWString(text));
    } catch (const QrnPref::Detail::BadConversion&) {
      unread_.emplace_back(name, text);
    }
  }
}

int32_t Attributable::WriteSchema(XmlNode* parent, std::map<std::string, XmlNode*>* types) {
  if (attributes_.empty()) return 0;
  if (parent == nullptr) return static_cast<int32_t>(kVXErrGeneral);

  for (const auto& [name, attribute] : attributes_) {
    if (attribute == nullptr) continue;
    const IAttributeType& type = attribute->GetType();
    const std::string typeName = type.GetTypeName();

    auto* node = new XmlNode("xs:attribute");
    node->SetAttribute("name", name);
    node->SetAttribute("type", typeName);
    if (types != nullptr && !type.IsStandardType() && !types->contains(typeName))
      (*types)[typeName] = type.CreateSchemaNode();
    parent->AddChild(node);
  }
  return 0;
}

}  // namespace Quarn::Brushwerk::DataBinding
