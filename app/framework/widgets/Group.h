// The plain container of the layout files ("group"): it holds a row or a
// column of widgets and, unless the layout gives it both a width and a
// height, sizes itself to them when its initial state is applied. Its
// children are packed without indent and with the group's own spacing (0
// unless set from code; the layout's "spacing" does not change it). After
// sizing itself, and after every relayout, it announces "group-loaded" so
// that enclosing objects can adapt. "border" asks the platform for a framed
// box around it. Main thread only.
#pragma once

#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class Group : public Object {
 public:
  explicit Group(IFrameworkObject* parent);

  // Take effect at the next layout.
  virtual void SetSpacingX(int32_t spacing) { groupSpacing_.x = spacing; }
  virtual void SetSpacingY(int32_t spacing) { groupSpacing_.y = spacing; }
  int32_t GetSpacingX() override { return groupSpacing_.x; }
  int32_t GetSpacingY() override { return groupSpacing_.y; }
  int32_t GetIndentX() override { return 0; }
  int32_t GetIndentY() override { return 0; }

  // Sizes the group from its children (a row: the sum of their widths and
  // the spacing between all of them, hidden ones included, by the tallest;
  // a column the same across; any other flow 0 x 0), announces
  // "group-loaded", then lays the children out.
  void ApplyInitialState() override;
  void Relayout() override;

  bool HasBorder() { return border_.GetValue(); }

 private:
  void SizeToChildren();

  Utility::Size groupSpacing_{0, 0};
  DataBinding::Attribute<bool, IFrameworkObject> border_;
};

}  // namespace Quarn::Brushwerk::Framework
