#include "app/framework/widgets/GroupBox.h"

#include "app/framework/UnitValue.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework {

void GroupBox::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  const auto text = [&attributes](const char* name) -> const std::string& {
    return attributes[name];
  };
  constrainSquare_ = text("constrain-square") == "true";
  // Relative lengths are worked out once, here.
  const auto length = [&text](const char* name, float& out) {
    if (!text(name).empty())
      out = Utility::UnitValue<float>::FromText(SystemStringToWString(text(name))).Resolve();
  };
  length("stroke-width", strokeWidth_);
  length("corner-radius", cornerRadius_);
  ParseColorScheme(SystemStringToWString(text("color")));
}

void GroupBox::CreateWithText(const Rect& rect, const std::wstring* caption, uint8_t flag) {
  X().Set(rect.x);
  Y().Set(rect.y);
  if (rect.width > 0) Width().Set(rect.width);
  if (rect.height > 0) Height().Set(rect.height);
  if (caption != nullptr) SetCaption(*caption);
  createFlag_ = flag;
  Create();
}

}  // namespace Quarn::Brushwerk::Framework
