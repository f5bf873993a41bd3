#include "app/framework/widgets/Group.h"

#include <algorithm>

namespace Quarn::Brushwerk::Framework {

Group::Group(IFrameworkObject* parent) : Object(parent), border_("border", false, this) {}

void Group::SizeToChildren() {
  const int32_t width = Width().Resolve(), height = Height().Resolve();
  if (width != Utility::kUnsetLength && height != Utility::kUnsetLength) return;
  // Every child counts in the spacing; only the flowable ones (flowable and
  // shown) in the sums and maxima.
  const auto n = int32_t(GetChildren().size());
  int32_t sumWidth = 0, sumHeight = 0, maxWidth = 0, maxHeight = 0;
  for (IFrameworkObject* child : GetChildren()) {
    if (!child->IsFlowable()) continue;
    const Utility::Rect bounds = child->GetBounds();
    sumWidth += bounds.width;
    sumHeight += bounds.height;
    maxWidth = std::max(maxWidth, bounds.width);
    maxHeight = std::max(maxHeight, bounds.height);
  }
  const int32_t gaps = std::max(n - 1, 0);
  int32_t w = 0, h = 0;
  switch (GetFlow()) {
    case kFlowLeftToRight:
    case kFlowRightToLeft:
      w = GetIndentX() + sumWidth + GetSpacingX() * gaps;
      h = maxHeight + GetIndentY();
      break;
    case kFlowTopToBottom:
      w = maxWidth + GetIndentX();
      h = sumHeight + GetIndentY() + GetSpacingY() * gaps;
      break;
    default:
      break;
  }
  SetBounds(X().Resolve(), Y().Resolve(), w, h);
}

void Group::ApplyInitialState() {
  SizeToChildren();
  Notify("group-loaded");
  Object::ApplyInitialState();
}

void Group::Relayout() {
  Object::Relayout();
  Notify("group-loaded");
}

}  // namespace Quarn::Brushwerk::Framework
