#include "app/framework/mac/RecentBrushBarPeer.h"

#include "platform/region.h"
#include "platform/window.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

namespace recent_brush_bar_peer_detail {

int64_t zero_when_unset(int32_t length) {
  return length == Utility::kUnsetLength ? 0 : length;
}

}  // namespace recent_brush_bar_peer_detail

namespace rbp = recent_brush_bar_peer_detail;

Brush_MRU::Brush_MRU(IFrameworkObject* parent) : Framework::Brush_MRU(parent) {
  CreateLists();
}

Brush_MRU::~Brush_MRU() {
  // Handlers first, while the pane still exists; then the pane.
  RemoveHandlers();
  bp::DisposeControl(control_);
  control_ = nullptr;
}

WindowRef Brush_MRU::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

QDRect Brush_MRU::WindowBounds() {
  IFrameworkObject* parent = GetParent();
  const Point origin = parent != nullptr ? parent->GetClientOrigin() : Point{};
  return bp::qd_rect(rbp::zero_when_unset(X().Resolve()) + origin.x,
                     rbp::zero_when_unset(Y().Resolve()) + origin.y,
                     rbp::zero_when_unset(Width().Resolve()),
                     rbp::zero_when_unset(Height().Resolve()));
}

void Brush_MRU::Create() {
  const QDRect bounds = WindowBounds();
  WindowRef window = GetWindow();
  if (window != nullptr)
    bp::CreateUserPaneControl(window, &bounds, bp::kControlSupportsEmbedding, &control_);
  if (control_ != nullptr && IsVisibleAtStart()) bp::SetControlVisibility(control_, true, true);
  Framework::Brush_MRU::Create();
}

void Brush_MRU::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  if (width != Utility::kUnsetLength) Width().Set(width);
  if (height != Utility::kUnsetLength) Height().Set(height);
  if (control_ == nullptr) return;
  // The window position goes to the pane only: kept in the bar's own x and
  // y it would move the bar by the parent's origin at every layout.
  const QDRect bounds = WindowBounds();
  bp::MoveControl(control_, bounds.left, bounds.top);
  bp::SizeControl(control_, bp::clamp_to_int16(int64_t(bounds.right) - bounds.left),
                  bp::clamp_to_int16(int64_t(bounds.bottom) - bounds.top));
}

void Brush_MRU::Show() {
  Framework::Brush_MRU::Show();
  bp::ShowControl(control_);
}

void Brush_MRU::Hide() {
  Framework::Brush_MRU::Hide();
  bp::HideControl(control_);
}

void Brush_MRU::Refresh() {
  WindowRef window = GetWindow();
  if (window == nullptr || !bp::IsWindowVisible(window)) return;
  const QDRect bounds = WindowBounds();
  int32_t left = bounds.left, top = bounds.top, right = bounds.right, bottom = bounds.bottom;
  bp::LocalToGlobal(window, &left, &top);
  bp::LocalToGlobal(window, &right, &bottom);
  bp::InvalWindowRegion(window, bp::Region(bp::RegionRect{left, top, right, bottom}));
}

}  // namespace Quarn::Brushwerk::Framework::Mac
