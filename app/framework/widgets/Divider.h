// A passive separator of the layout files ("divider"): a horizontal or
// vertical line, a connector or a gripper between other widgets. It takes no
// input; it holds its orientation, form and line width, and turns "length"
// into its width (horizontal) or height (vertical). The platform peer draws
// it, and shows it only when its line width is above 0. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/framework/Object.h"
#include "app/framework/UnitValue.h"

namespace Quarn::Brushwerk::Framework {

class Divider : public Object {
 public:
  enum : uint8_t { kHorizontal = 0, kVertical = 1 };
  enum : uint8_t { kPlainLine = 0, kConnector = 1, kGripper = 2 };

  explicit Divider(IFrameworkObject* parent) : Object(parent) {}

  // Object's attributes, then "orientation" ("horizontal" or "vertical",
  // exactly; any other text keeps horizontal and ignores "length"),
  // "length", "style" ("connector" or "gripper") and "stroke-width".
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;

  uint8_t GetOrientation() const { return orientation_; }
  uint8_t GetDividerStyle() const { return dividerStyle_; }
  // The line width in pixels, resolved now.
  float GetStrokeWidth() const { return strokeWidth_.Resolve(); }
  Utility::UnitValue<float>& StrokeWidth() { return strokeWidth_; }

 private:
  uint8_t orientation_ = kHorizontal;
  uint8_t dividerStyle_ = kPlainLine;
  Utility::UnitValue<float> strokeWidth_{0.0f};
};

}  // namespace Quarn::Brushwerk::Framework
