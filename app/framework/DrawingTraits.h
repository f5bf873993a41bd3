// The colours a part of the interface paints with, by role. A role an
// element does not set is inherited from the nearest enclosing element with
// drawing traits (through its parent's drawing client), and at the top from
// the application defaults ("background-color" ...). Inherited values are
// looked up at every GetColor, so a container's change shows in every child
// that does not set the role itself. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/framework/FrameworkObject.h"

namespace Quarn::Brushwerk::Utility {

// Alpha, red, green, blue; alpha 255 is opaque.
struct ColorARGB {
  uint8_t alpha = 0;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  static ColorARGB FromValue(uint32_t argb) {
    return {uint8_t(argb >> 24), uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)};
  }
  uint32_t Value() const {
    return uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
  }
  bool operator==(const ColorARGB&) const = default;
};

// The leading hexadecimal number of the text as 0xAARRGGBB; 0 for an empty
// text or one that does not start with a hexadecimal digit. Six digits give
// alpha 0.
ColorARGB ParseHexColor(const std::wstring& text);
ColorARGB ParseHexColor(const std::string& text);

class DrawingTraits {
 public:
  enum ColorRole : uint8_t {
    kBackground,
    kForeground,
    kHotTrack,
    kSelected,
    kDisabled,
    kThinBorder,
    kThickBorder,
    kGradientOne,
    kGradientTwo,
    kFrame,
    kRoleCount
  };

  // Inherits through `parent` (the element's parent object) when that is a
  // drawing client; null or another object: nothing to inherit from.
  explicit DrawingTraits(Framework::IFrameworkObject* parent)
      : parent_(dynamic_cast<IDrawingClient*>(parent)) {}
  virtual ~DrawingTraits() = default;
  DrawingTraits(const DrawingTraits&) = delete;
  DrawingTraits& operator=(const DrawingTraits&) = delete;

  // Set here, else inherited, else the application default, else `fallback`.
  virtual ColorARGB GetColor(ColorRole role, ColorARGB fallback);
  // Set here or anywhere above; the application defaults do not count.
  virtual bool HasColor(ColorRole role);
  virtual void SetColor(ColorRole role, ColorARGB color);
  // Sets every role whose key ("background:" ... "frame:") the text holds
  // with a value closed by ";"; the others keep theirs.
  virtual void ParseColorScheme(const std::wstring& text);

 private:
  DrawingTraits* ParentTraits() const;

  IDrawingClient* parent_;
  std::array<std::optional<ColorARGB>, kRoleCount> colors_;
};

}  // namespace Quarn::Brushwerk::Utility
