// A framed box of the layout files ("groupbox") that groups the widgets
// below it visually: a rounded rectangle with a caption, a line width, a
// corner radius and colours of its own (roles it does not set come from its
// parent), optionally drawn square. Its preferred size is 32 x 32 in every
// style. The platform peer makes and draws the box. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/framework/DrawingTraits.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class GroupBox : public Object, public Utility::DrawingTraits {
 public:
  explicit GroupBox(IFrameworkObject* parent) : Object(parent), Utility::DrawingTraits(parent) {}

  // Object's attributes, then "constrain-square" (exactly "true"),
  // "stroke-width" and "corner-radius" (real-valued lengths, resolved as the
  // layout is read) and "color" (a colour scheme for the box's own traits).
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  int32_t GetPreferredWidth() override { return 32; }
  int32_t GetPreferredHeight() override { return 32; }
  Utility::DrawingTraits* GetDrawingTraits() override { return this; }

  // Builds the box from code: the rectangle's place, its width and height
  // only where above 0, the caption when given, the flag kept for the peer;
  // then Create.
  virtual void CreateWithText(const Rect& rect, const std::wstring* caption, uint8_t flag);

  uint8_t GetCreateFlag() const { return createFlag_; }
  bool IsConstrainedSquare() const { return constrainSquare_; }
  float GetStrokeWidth() const { return strokeWidth_; }
  float GetCornerRadius() const { return cornerRadius_; }

 private:
  uint8_t createFlag_ = 0;
  bool constrainSquare_ = false;
  float strokeWidth_ = 1.0f;
  float cornerRadius_ = 7.0f;
};

}  // namespace Quarn::Brushwerk::Framework
