// The saved position and content size of a custom window with a "guid":
// four persistent text preferences named after the guid. Making the holder
// replaces the window's values by the stored ones; destroying it, when the
// window is destroyed, stores the current ones. The position is stored as
// percentages of the main display's width (x) and height (y); the content
// width and height both as percentages of its height, so a window keeps its
// proportions when the display's height changes. A value seen for the first
// time is stored in plain pixels.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/framework/Object.h"
#include "app/framework/UnitValue.h"

namespace Quarn::Brushwerk::Framework {

// Data a custom window owns and disposes of with itself.
class ICustomWindowDataDisposable {
 public:
  virtual ~ICustomWindowDataDisposable() = default;
};

// The preference name of each value: the guid followed by one of these.
inline constexpr const char* kMetricsCoordXSuffix = "/Custom Window Metrics/CoordX";
inline constexpr const char* kMetricsCoordYSuffix = "/Custom Window Metrics/CoordY";
inline constexpr const char* kMetricsWidthSuffix = "/Custom Window Metrics/Width";
inline constexpr const char* kMetricsHeightSuffix = "/Custom Window Metrics/Height";

// `value` pixels written in the unit `code` (the codes of
// Utility::UnitType: mm, cm, in, %w, %h, u; any other code plain pixels)
// with six significant digits and "." as the decimal point, followed by the
// unit's suffix: 720 on a display 1440 wide in code 5 is "50%w".
std::wstring FormatLengthWithUnit(float value, int32_t code);

class CustomWindowProperties : public ICustomWindowDataDisposable {
 public:
  // Restores x, y, width and height from the stored texts; a value without
  // a stored text, or whose text is not a length, keeps what it holds.
  CustomWindowProperties(const std::string& guid, Object::Length& x, Object::Length& y,
                         int32_t& width, int32_t& height);
  // Stores the current values.
  ~CustomWindowProperties() override;
  CustomWindowProperties(const CustomWindowProperties&) = delete;
  CustomWindowProperties& operator=(const CustomWindowProperties&) = delete;

  const std::string& GetGuid() const { return guid_; }

 private:
  Object::Length& x_;
  Object::Length& y_;
  int32_t& width_;
  int32_t& height_;
  std::string guid_;
};

}  // namespace Quarn::Brushwerk::Framework
