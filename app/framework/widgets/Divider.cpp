#include "app/framework/widgets/Divider.h"

#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework {

void Divider::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  const auto text = [&attributes](const char* name) -> const std::string& {
    return attributes[name];
  };
  Length* target = nullptr;
  if (text("orientation") == "horizontal") {
    orientation_ = kHorizontal;
    target = &Width();
  } else if (text("orientation") == "vertical") {
    orientation_ = kVertical;
    target = &Height();
  }
  if (target != nullptr && !text("length").empty())
    *target = Length::FromText(SystemStringToWString(text("length")));
  if (text("style") == "connector") {
    dividerStyle_ = kConnector;
  } else if (text("style") == "gripper") {
    dividerStyle_ = kGripper;
  }
  if (!text("stroke-width").empty())
    strokeWidth_ = Utility::UnitValue<float>::FromText(SystemStringToWString(text("stroke-width")));
}

}  // namespace Quarn::Brushwerk::Framework
