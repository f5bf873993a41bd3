#include "app/framework/widgets/Group.h"

#include <algorithm>

namespace Quarn::Brushwerk::Framework {

namespace {

// The extent of the flowable children along (`along`) or across a row.
int32_t ChildrenExtent(Object& group, bool horizontal, bool along) {
  int32_t total = 0, largest = 0, count = 0;
  for (IFrameworkObject* child : group.GetChildren()) {
    if (!child->IsFlowable()) continue;
    const Utility::Rect bounds = child->GetBounds();
    const int32_t size = horizontal ? bounds.width : bounds.height;
    total += size;
    largest = std::max(largest, size);
    ++count;
  }
  if (!along) return largest;
  const int32_t spacing = horizontal ? group.GetSpacingX() : group.GetSpacingY();
  return count > 0 ? total + (count - 1) * spacing : 0;
}

bool IsRow(int8_t flow) {
  return flow == Object::kFlowLeftToRight || flow == Object::kFlowRightToLeft;
}

}  // namespace

int32_t Group::GetNormalWidth() {
  if (IsRow(GetFlow())) return ChildrenExtent(*this, true, true);
  if (GetFlow() == kFlowTopToBottom) return ChildrenExtent(*this, true, false);
  return Object::GetNormalWidth();
}

int32_t Group::GetNormalHeight() {
  if (IsRow(GetFlow())) return ChildrenExtent(*this, false, false);
  if (GetFlow() == kFlowTopToBottom) return ChildrenExtent(*this, false, true);
  return Object::GetNormalHeight();
}

}  // namespace Quarn::Brushwerk::Framework
