#include "app/windows/CustomWindow.h"

#include <algorithm>
#include <cmath>

#include "app/databinding/SharedNames.h"
#include "app/framework/DrawingTraits.h"
#include "app/framework/KeyedValues.h"
#include "app/services/Alerts.h"
#include "app/windows/WindowTypes.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework {

namespace custom_window_detail {

namespace db = DataBinding;

constexpr int32_t kUnset = Utility::kUnsetLength;
constexpr uint8_t kUndocked = 0;

bool IsResizePart(int8_t part) {
  return part >= kPartFirstResize && part <= kPartLastResize;
}

// The length after `key` ("x=", "y=") to the end of the text; unset when
// the key is absent or no number follows it.
int32_t CenterCoordinate(const std::string& text, const char* key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return kUnset;
  return Utility::ParseLength(SystemStringToWString(text.substr(at + 2)));
}

bool IsDockEvent(const std::string& name) {
  return name == db::kEventMainFrameResizeComplete || name == db::kEventMainFrameResize ||
         name == db::kEventMainFrameMove || name == db::kEventShowHideScrollbars;
}

}  // namespace custom_window_detail

CustomWindow::CustomWindow(IFrameworkObject* parent) : Object(parent) {
  // Objects start shown; a custom window is not until it is loaded and
  // shown, and the tracker follows only shown windows.
  Object::Hide();
}

CustomWindow::~CustomWindow() {
  if (tracked_) MouseOverTracker::Instance().Remove(this);
  // The metrics are saved while the lengths they read are still alive.
  metrics_.reset();
  type_.reset();
}

void CustomWindow::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  using custom_window_detail::kUnset;
  Object::ReadLayoutAttributes(attributes);
  ReadNumber(attributes["alpha"], alpha_);
  const std::string& aspect = attributes["aspect"];
  aspectMode_ = aspect == "square"       ? kAspectSquare
                : aspect == "fixed"      ? kAspectFixed
                : aspect == "fixed-auto" ? kAspectFixedAuto
                                         : kAspectFree;
  ReadNumber(attributes["default-aspect-ratio"], aspectRatio_);

  const std::string typeName = attributes["type"];
  type_.reset(CreateCustomType(typeName, this));
  if (type_ != nullptr)
    type_->ReadLayoutAttributes(attributes);
  else
    log_alert_text(("custom window has no known type: \"" + typeName + "\"").c_str());

  const ICustomType::Size defaultSize = type_ ? type_->GetDefaultSize() : ICustomType::Size{0, 0};
  SetContentSize(defaultSize.x, defaultSize.y);
  const ICustomType::Size maximum = type_ ? type_->GetMaximumSize() : ICustomType::Size{0, 0};
  Object::SetBounds(X().Resolve(), Y().Resolve(), maximum.x, maximum.y);

  const std::string& center = attributes["center"];
  if (!center.empty()) {
    const int32_t cx = custom_window_detail::CenterCoordinate(center, "x=");
    if (cx != kUnset) X() = Length(cx - Width().Resolve() / 2);
    const int32_t cy = custom_window_detail::CenterCoordinate(center, "y=");
    if (cy != kUnset) Y() = Length(cy - Height().Resolve() / 2);
  }
  guid_ = attributes["guid"];
}

void CustomWindow::ResolveUnsetBounds() {
  Object::ResolveUnsetBounds();
  if (!guid_.empty()) {
    metrics_ = std::make_unique<CustomWindowProperties>(guid_, X(), Y(), contentFrame_.width,
                                                        contentFrame_.height);
    SetContentSize(contentFrame_.width, contentFrame_.height);
    SetPosition(X().Resolve(), Y().Resolve());
  }
  if (type_ != nullptr) type_->BoundsResolved();
}

void CustomWindow::ApplyInitialState() {
  if (aspectMode_ == kAspectFixedAuto) ComputeAutoAspectRatio();
  if (GetDock() != 0) DockToScreenEdge();
  MouseOverTracker::Instance().Add(this);
  tracked_ = true;
  UpdateTrackedArea();
  Object::ApplyInitialState();
}

void CustomWindow::ComputeAutoAspectRatio() {
  int32_t sumWidth = 0, sumHeight = 0, maxWidth = 0, maxHeight = 0;
  for (IFrameworkObject* child : GetChildren()) {
    const Rect b = child->GetBounds();
    sumWidth += b.width;
    sumHeight += b.height;
    maxWidth = std::max(maxWidth, b.width);
    maxHeight = std::max(maxHeight, b.height);
  }
  const bool edge = IsDockedTopOrBottom();
  // Children without height give no ratio: a window takes the ratio of an
  // empty one rather than an infinite one.
  if (GetChildren().empty() || (edge ? maxHeight : sumHeight) <= 0) {
    aspectRatio_ = edge ? 10.0f : 0.1f;
    return;
  }
  if (edge)
    aspectRatio_ = static_cast<float>(static_cast<double>(sumWidth) / maxHeight * 0.8);
  else
    aspectRatio_ = static_cast<float>(maxWidth) / static_cast<float>(sumHeight);
}

void CustomWindow::UpdateTrackedArea() {
  Rect area = GetContentFrame();
  const Rect bounds = Object::GetBounds();
  area.x += bounds.x;
  area.y += bounds.y;
  if (tracked_) MouseOverTracker::Instance().SetRect(this, area);
}

IFrameworkObject::Rect CustomWindow::GetContentFrame() {
  if (type_ != nullptr) {
    const ICustomType::Size m = type_->GetMaximumSize();
    const int32_t w = contentFrame_.width, h = contentFrame_.height;
    using custom_window_detail::kUndocked;
    switch (GetDock()) {
      case kUndocked:
        contentFrame_.x = (m.x - w) / 2;
        contentFrame_.y = (m.y - h) / 2;
        break;
      case kDockTop:
        contentFrame_.x = (m.x - w) / 2;
        contentFrame_.y = 0;
        break;
      case kDockBottom:  // the top edge's rule, mirrored
        contentFrame_.x = (m.x - w) / 2;
        contentFrame_.y = m.y - h;
        break;
      case kDockLeft:
        contentFrame_.x = 0;
        contentFrame_.y = (m.y - h) / 2;
        break;
      case kDockRight:
        contentFrame_.x = m.x - w;
        contentFrame_.y = (m.y - h) / 2;
        break;
      default:
        break;
    }
  }
  return contentFrame_;
}

void CustomWindow::SetContentSize(int32_t width, int32_t height) {
  contentFrame_.width = width;
  contentFrame_.height = height;
}

void CustomWindow::SetAlpha(float alpha, bool apply) {
  alpha_ = alpha;
  if (apply) ApplyAlpha();
}

void CustomWindow::RelayoutContent() {
  LayoutChildren();
  UpdateTrackedArea();
}

void CustomWindow::LayoutChildren() {
  PrepareRadialLayout();
  for (IFrameworkObject* child : GetChildren()) child->Relayout();
  Object::LayoutChildren();
}

void CustomWindow::SetPosition(int32_t x, int32_t y) {
  Object::SetPosition(x, y);
  UpdateTrackedArea();
}

IFrameworkObject::Rect CustomWindow::GetLocalBounds() {
  return type_ != nullptr ? type_->GetLocalBounds() : Rect{};
}

void CustomWindow::SetInactiveOpacity(float alpha) {
  if (type_ != nullptr) type_->SetMinimumAlpha(alpha);
}

int32_t CustomWindow::GetSpacingX() {
  return static_cast<int32_t>(static_cast<float>(contentFrame_.width) * 0.018f);
}

Utility::DrawingTraits* CustomWindow::GetDrawingTraits() {
  return dynamic_cast<Utility::DrawingTraits*>(type_.get());
}

void CustomWindow::Show() {
  if (!loaded_ || type_ == nullptr) return;
  Object::Show();
  ShowPlatformWindow();
  type_->Show();
  type_->SetHiddenForStroke(false);
  if (!type_->IsPinned()) MouseEntered();
}

void CustomWindow::Hide() {
  Object::Hide();
  if (type_ != nullptr)
    type_->Hide();
  else
    HidePlatformWindow();
}

void CustomWindow::OnVisibilitySourceChanged(DataBinding::IDataSource* source) {
  if (!loaded_) {
    Object::Hide();
    return;
  }
  Object::OnVisibilitySourceChanged(source);
}

void CustomWindow::SetVisibilitySource(bool visible) {
  if (auto* source = VisibilityBinding().GetTypedSource()) {
    source->SetValue(visible);
    return;
  }
  if (visible)
    Show();
  else
    Hide();
}

void CustomWindow::HideForStroke() {
  if (type_ != nullptr) type_->SetHiddenForStroke(true);
  SetVisibilitySource(false);
}

void CustomWindow::RestoreAfterStroke() {
  if (type_ != nullptr && type_->IsPinned()) SetVisibilitySource(true);
}

void CustomWindow::MouseEntered() {
  if (!IsEnabled()) return;
  for (IFrameworkObject* child : GetChildren()) child->OnWindowMouseEnter();
  if (type_ != nullptr) type_->Activate();
}

void CustomWindow::MouseExited() {
  for (IFrameworkObject* child : GetChildren()) child->OnWindowMouseExit();
  if (type_ != nullptr) type_->Deactivate();
}

void CustomWindow::OnNotify(const std::string& name, NotifyArguments& arguments) {
  namespace db = DataBinding;
  if (GetDock() != 0 && custom_window_detail::IsDockEvent(name)) DockToScreenEdge();
  // An object that respects the modal state is switched off and back on
  // (with what it was before) by Object itself; doing it here as well would
  // leave the window disabled once the modal state ends.
  if (name == db::kEventShowModal) {
    MouseExited();
    if (!IsRespectingModalState()) Disable();
  } else if (name == db::kEventCloseModal) {
    if (!IsRespectingModalState()) Enable();
  } else if (name == db::kEventApplicationLoaded) {
    loaded_ = true;
    if (auto* source = VisibilityBinding().GetTypedSource()) SetVisibleAtStart(source->GetValue());
  }
  Object::OnNotify(name, arguments);
}

// --- Mouse ---------------------------------------------------------------------

void CustomWindow::MouseMoved(const Point& point) {
  if (type_ == nullptr) return;
  const int8_t part = type_->HitTest(point);
  if (part != hitPart_) {
    hitPart_ = part;
    SetCursorForPart(part);
  }
  type_->OnMouseMoved(point);
}

void CustomWindow::MouseDown(const Point& point) {
  if (type_ == nullptr) return;
  const int8_t part = type_->HitTest(point);
  if (part == kPartMove) {
    BeginMove();
    type_->Activate();
  } else if (custom_window_detail::IsResizePart(part)) {
    BeginResize();
    SetCursorForPart(part);
    type_->Activate();
  } else if (part != kPartClose && part != kPartNone) {
    type_->Activate();
  }
  type_->OnMouseDown(point);
}

void CustomWindow::MouseDraggedBy(const Point& point, int32_t dx, int32_t dy) {
  if (IsMoving()) SetPosition(X().Resolve() + dx, Y().Resolve() + dy);
  MouseDragged(point);
}

void CustomWindow::MouseDragged(const Point& point) {
  if (type_ == nullptr) return;
  if (IsResizing() && !IsMoving()) ResizeStep(point);
  type_->OnMouseDragged(point);
}

void CustomWindow::ResizeStep(const Point& point) {
  int32_t w = contentFrame_.width, h = contentFrame_.height;
  if (aspectMode_ == kAspectSquare) {
    const Rect r = type_->GetFrameRect();
    // Whole-pixel centre; both coordinates use the width (a square frame).
    const int32_t half = r.width / 2;
    const Point centre{r.x + half, r.y + half};
    const float d =
        std::hypot(static_cast<float>(point.x - centre.x), static_cast<float>(point.y - centre.y));
    const auto s = static_cast<int32_t>(d + d);
    const Rect again = type_->GetFrameRect();
    w = w + s - again.height;
    h = h + s - again.height;
  } else if (aspectMode_ == kAspectFixed || aspectMode_ == kAspectFixedAuto) {
    const Rect r = type_->GetFrameRect();
    const ICustomType::Size d = type_->GetDefaultSize();
    const float m = static_cast<float>(d.x) / static_cast<float>(d.y);
    // A type without a default size gives no ratio to keep.
    if (d.x > 0 && d.y > 0) {
      if (IsDockedTopOrBottom()) {
        const int32_t left = r.x - point.x, right = r.x + r.width - point.x;
        w = std::abs(left) < std::abs(right) ? w + left : w - right;
        h = static_cast<int32_t>(static_cast<float>(w) / m);
      } else if (GetDock() == kDockLeft || GetDock() == kDockRight) {
        const int32_t top = r.y - point.y, bottom = r.y + r.height - point.y;
        h = std::abs(top) < std::abs(bottom) ? h + top : h - bottom;
        w = static_cast<int32_t>(static_cast<float>(h) * m);
      }
    }
  }
  const ICustomType::Size maximum = type_->GetMaximumSize();
  const ICustomType::Size minimum = type_->GetMinimumSize();
  w = std::max(std::min(w, maximum.x), minimum.x);
  h = std::max(std::min(h, maximum.y), minimum.y);
  SetContentSize(w, h);
  if (GetDock() != 0)
    DockToScreenEdge();
  else
    SetPosition(X().Resolve(), Y().Resolve());
  Invalidate();
}

void CustomWindow::MouseUp(const Point& point) {
  if (type_ == nullptr) return;
  if (IsResizing()) {
    RelayoutContent();
    type_->FrameChanged(true);
    Invalidate();
  }
  EndMove();
  EndResize();
  if (type_->HitTest(point) == kPartClose) SetVisibilitySource(false);
  type_->OnMouseUp(point);
}

}  // namespace Quarn::Brushwerk::Framework
