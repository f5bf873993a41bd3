// Placement of framework objects: anchors, docks and the flows of children.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/framework/DisplayRects.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

namespace ut = Utility;

namespace {

constexpr int32_t kUnsetPlace = ut::kUnsetLength;

// A child that places itself (anchored) is not placed by its parent's row,
// column or circle; children that are not Objects have no anchor.
bool IsFree(IFrameworkObject* child) {
  auto* object = dynamic_cast<Object*>(child);
  return object == nullptr || object->GetAnchor() == 0;
}

int32_t TruncatedToPixels(float value) {
  return static_cast<int32_t>(value);
}

}  // namespace

void Object::ContainerSize(int32_t& width, int32_t& height) {
  Rect container;
  if (parent_ != nullptr)
    container = parent_->GetLocalBounds();
  else
    ut::GetMainDisplayRect(container);
  width = container.width;
  height = container.height;
}

void Object::ApplyAnchor() {
  const int32_t width = width_.Resolve();
  const int32_t height = height_.Resolve();
  if (width == kUnsetPlace || height == kUnsetPlace) return;
  int32_t cw = 0, ch = 0;
  ContainerSize(cw, ch);
  const int32_t left = pads_[0].Resolve(), right = pads_[1].Resolve();
  const int32_t top = pads_[2].Resolve(), bottom = pads_[3].Resolve();
  if ((anchor_ & kAnchorHCenter) != 0) {
    x_.Set((cw - width) / 2);
  } else if ((anchor_ & kAnchorLeft) != 0) {
    // The pad itself, so that a relative pad stays relative.
    x_ = pads_[0];
    if ((anchor_ & kAnchorRight) != 0) width_.Set(cw - left - right);
  } else if ((anchor_ & kAnchorRight) != 0) {
    x_.Set(cw - width - right);
  }
  if ((anchor_ & kAnchorVCenter) != 0) {
    y_.Set((ch - height) / 2);
  } else if ((anchor_ & kAnchorTop) != 0) {
    y_ = pads_[2];
    if ((anchor_ & kAnchorBottom) != 0) height_.Set(ch - top - bottom);
  } else if ((anchor_ & kAnchorBottom) != 0) {
    y_.Set(ch - height - bottom);
  }
}

void Object::ApplyDock() {
  if (dock_ == 0) return;
  int32_t cw = 0, ch = 0;
  ContainerSize(cw, ch);
  const int32_t left = pads_[0].Resolve(), right = pads_[1].Resolve();
  const int32_t top = pads_[2].Resolve(), bottom = pads_[3].Resolve();
  const bool anchoredAcross = (anchor_ & (kAnchorLeft | kAnchorRight)) != 0;
  const bool anchoredDown = (anchor_ & (kAnchorTop | kAnchorBottom)) != 0;
  if ((dock_ & kDockTop) != 0) {
    x_ = pads_[0];
    y_ = pads_[2];
    if (!anchoredAcross) width_.Set(cw - left - right);
  } else if ((dock_ & kDockBottom) != 0) {
    x_ = pads_[0];
    // An unset height has no bottom edge to put against the container's.
    if (height_.Resolve() != kUnsetPlace) y_.Set(ch - height_.Resolve() - bottom);
    if (!anchoredAcross) width_.Set(cw - left - right);
  }
  if ((dock_ & kDockLeft) != 0) {
    x_ = pads_[0];
  } else if ((dock_ & kDockRight) != 0) {
    if (width_.Resolve() != kUnsetPlace) x_.Set(cw - width_.Resolve() - right);
  } else {
    return;
  }
  y_ = pads_[2];
  if (!anchoredDown) height_.Set(ch - top - bottom);
}

void Object::LayoutChildren() {
  const Rect local = GetLocalBounds();
  const int32_t w = local.width, h = local.height;
  const int32_t ix = GetIndentX(), iy = GetIndentY();
  const int32_t sx = GetSpacingX(), sy = GetSpacingY();
  const auto n = static_cast<int32_t>(children_.size());
  switch (flow_) {
    case kFlowLeftToRight:
    case kFlowRightToLeft: {
      // A whole number of pixels: the division is of integers on purpose.
      if (IsAutoSizeChildren() && n > 0)
        childExtent_ = static_cast<double>(((w - 2 * ix) - (n - 1) * sx) / n);
      int32_t pos = flow_ == kFlowLeftToRight ? ix : local.x + w - ix;
      for (IFrameworkObject* child : children_) {
        if (!IsFree(child)) continue;
        const Rect bounds = child->GetBounds();
        if (!child->IsFlowable()) continue;
        if (flow_ == kFlowLeftToRight) {
          child->SetPosition(pos, (h - bounds.height) / 2);
          pos += bounds.width + sx;
        } else {
          pos -= bounds.width;
          child->SetPosition(pos, (h - bounds.height) / 2);
          pos -= sx;
        }
      }
      break;
    }
    case kFlowTopToBottom: {
      // The square children of a column take its height share, but never
      // more than the column is wide.
      if (IsAutoSizeChildren() && n > 0)
        childExtent_ = std::min(((h - 2 * iy) - (n - 1) * sy) / n, w - 2 * ix);
      int32_t pos = iy;
      for (IFrameworkObject* child : children_) {
        if (!IsFree(child) || !child->IsFlowable()) continue;
        const Rect bounds = child->GetBounds();
        child->SetPosition((w - bounds.width) / 2, pos);
        pos += bounds.height + sy;
      }
      break;
    }
    case kFlowCounterClockwise:
    case kFlowClockwise:
      LayoutRadially();
      break;
    case kFlowAuto:
      GrowUntilChildrenFit();
      break;
    default:
      break;
  }
}

void Object::LayoutRadially() {
  if (radialIndex_ <= 0 || childExtent_ <= 0) PrepareRadialLayout();
  if (divisions_ <= 0) return;
  const Rect local = GetLocalBounds();
  double step = 2 * std::numbers::pi / divisions_;
  double angle = -(startAngle_ * std::numbers::pi / 180);
  if (flow_ == kFlowCounterClockwise) step = -step;
  const double radius = (local.width - childExtent_) * 0.5;
  const double cx = local.width * 0.5, cy = local.height * 0.5;
  for (IFrameworkObject* child : children_) {
    if (!IsFree(child) || !child->IsFlowable()) continue;
    const Rect bounds = child->GetBounds();
    const auto x = static_cast<int32_t>(std::cos(angle) * radius - bounds.width * 0.5 + cx);
    const auto y = static_cast<int32_t>(std::sin(angle) * radius - bounds.height * 0.5 + cy);
    child->SetPosition(x, y);
    angle += step;
  }
}

void Object::PrepareRadialLayout() {
  if (!IsRadialFlow()) return;
  radialIndex_ = 0;
  for (IFrameworkObject* child : children_) {
    if (!IsFree(child) || !child->IsFlowable()) continue;
    ++radialIndex_;
    if (auto* object = dynamic_cast<Object*>(child)) {
      object->SetFlow(flow_);
      object->startAngle_ = startAngle_;
      object->divisions_ = divisions_;
      object->radiusFactor_ = radiusFactor_;
      object->radialIndex_ = radialIndex_;
    }
  }
  divisions_ = static_cast<int16_t>(std::max<int32_t>(divisions_, radialIndex_));
  childExtent_ = static_cast<float>(GetLocalBounds().width) * 0.5f * radiusFactor_;
}

void Object::GrowUntilChildrenFit() {
  const int32_t width = width_.Resolve(), height = height_.Resolve();
  // Without a size there is nothing to grow by.
  if (width == kUnsetPlace || height == kUnsetPlace) {
    FlowChildren();
    return;
  }
  const auto dx = static_cast<int32_t>(width * 0.05);
  const auto dy = static_cast<int32_t>(height * 0.05);
  const int32_t retries = flowRetry_.GetValue();
  const int32_t a = retries / 2, b = retries / 4, c = retries - a - b;
  const Rect start = GetBounds();
  const auto grow = [this](int32_t tries, int32_t ddx, int32_t ddy) {
    for (int32_t i = 0; i < tries; ++i) {
      if (FlowChildren()) return true;
      Rect bounds = GetBounds();
      bounds.x -= ddx / 2;
      bounds.width += ddx;
      bounds.y -= ddy / 2;
      bounds.height += ddy;
      SetBoundsRect(bounds);
    }
    return false;
  };
  if (grow(a, dx, 0)) return;
  SetBoundsRect(start);
  if (grow(b, 0, dy)) return;
  SetBoundsRect(start);
  grow(c, dx, dy);
}

bool Object::FlowChildren() {
  const Rect local = GetLocalBounds();
  const int32_t ix = GetIndentX(), iy = GetIndentY();
  const int32_t sx = GetSpacingX(), sy = GetSpacingY();
  const auto availW = static_cast<float>(local.width - 2 * ix);
  const auto availH = static_cast<float>(local.height - 2 * iy);
  std::vector<IFrameworkObject*> flowable;
  for (IFrameworkObject* child : children_)
    if (child->IsFlowable()) flowable.push_back(child);
  bool ok = true;
  const auto place = [&ok](IFrameworkObject* child, Rect rect) {
    if (!child->FitIntoRect(rect)) ok = false;
    child->SetBoundsRect(rect);
  };
  float total = 0;
  for (IFrameworkObject* child : flowable) total += child->GetWeight();
  switch (flow_) {
    case kFlowAuto:
    case kFlowFill:
      for (IFrameworkObject* child : flowable)
        place(child, Rect{ix + sx, iy + sy, TruncatedToPixels(availW - 2.0f * sx),
                          TruncatedToPixels(availH - 2.0f * sy)});
      break;
    case kFlowEqualVertical:
    case kFlowEqualHorizontal: {
      const bool across = flow_ == kFlowEqualHorizontal;
      // Weights summing to 0 share nothing out: each child keeps its size.
      const float unit = total > 0 ? (across ? availW : availH) / total : 0.0f;
      float pos = static_cast<float>(across ? ix : iy);
      for (IFrameworkObject* child : flowable) {
        const Rect bounds = child->GetBounds();
        const int32_t own = across ? bounds.width : bounds.height;
        const float cell =
            std::max(static_cast<float>(ut::ZeroWhenUnset(own)), child->GetWeight() * unit);
        if (across)
          place(child,
                Rect{TruncatedToPixels(pos + sx), iy + sy, TruncatedToPixels(cell - 2.0f * sx),
                     TruncatedToPixels(availH - 2.0f * sy)});
        else
          place(child,
                Rect{ix + sx, TruncatedToPixels(pos + sy), TruncatedToPixels(availW - 2.0f * sx),
                     TruncatedToPixels(cell - 2.0f * sy)});
        pos += cell;
      }
      break;
    }
    default:
      break;
  }
  for (IFrameworkObject* child : children_) ok = child->FlowChildren() && ok;
  return ok;
}

bool Object::FitIntoRect(Rect& rect) {
  if (!HasCaption()) return true;
  using TA = ut::TextAlignment;
  const ut::Size caption = GetCaptionSize();
  const uint32_t style = GetTextStyle();
  Rect work = rect;
  work.height = std::max(rect.height, caption.y);
  if ((style & TA::kFit) != 0) work.width = std::max(rect.width, caption.x);
  if ((style & (TA::kTruncate | TA::kEllipsis)) != 0)
    work.height = std::min(caption.y, work.height);
  if ((style & TA::kTop) != 0)
    work.y = 0;
  else if ((style & TA::kBottom) != 0)
    work.y = work.height - caption.y;
  else if ((style & TA::kWrap) == 0)
    work.y = rect.y + (rect.height - caption.y) / 2;
  const int32_t height = (style & TA::kWrap) != 0 ? std::max(work.height, caption.y) : caption.y;
  const bool fits = work.width <= rect.width;
  rect = Rect{work.x, work.y, work.width, height};
  return fits;
}

}  // namespace Quarn::Brushwerk::Framework
