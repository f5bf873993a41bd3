#include "app/framework/mac/RecentBrushBarPeer.h"

#include <algorithm>

#include "app/framework/DrawingRoutines.h"
#include "platform/region.h"
#include "platform/window.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

namespace recent_brush_bar_peer_detail {

int64_t zero_when_unset(int32_t length) {
  return length == Utility::kUnsetLength ? 0 : length;
}

double grey_of(uint32_t rgb) {
  return double(rgb & 0xFF) / 255.0;
}

// A rounded rectangle: outlined `line` wide on the rectangle inset by
// `inset`, then filled inset by 1. The corners never exceed half a side.
void draw_area(bw::platform::cg::Context& context, double y, double width, double height,
               double radius, double frame, double fill, double line, double inset) {
  if (width <= 0 || height <= 0) return;
  const auto rounded = [&](double by) {
    const double w = width - 2 * by, h = height - 2 * by;
    if (w <= 0 || h <= 0) return false;
    const double r = std::min({radius, w / 2, h / 2});
    Utility::AddRoundedRectPath(context, by, y + by, w, h, r, r);
    return true;
  };
  if (rounded(inset)) context.StrokePath({frame, frame, frame, 1}, line);
  if (rounded(1)) context.FillPath({fill, fill, fill, 1});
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
  const Point origin = GetClientOrigin();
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
  if (control_ != nullptr) InstallDrawHandler();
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

Point Brush_MRU::GetClientOrigin() {
  IFrameworkObject* parent = GetParent();
  return parent != nullptr ? parent->GetClientOrigin() : Point{};
}

void Brush_MRU::Show() {
  Framework::Brush_MRU::Show();
  bp::ShowControl(control_);
}

void Brush_MRU::Hide() {
  Framework::Brush_MRU::Hide();
  bp::HideControl(control_);
}

OSStatus Brush_MRU::Draw(CGContextRef context) {
  if (context == nullptr) return bp::kNoErr;
  const double width = double(rbp::zero_when_unset(Width().Resolve()));
  const double height = double(rbp::zero_when_unset(Height().Resolve()));
  const double radius = std::min(width, height) / 2;
  const double frame = rbp::grey_of(kFrameColor);
  context->SaveState();
  context->SetRGBFillColor(240.0 / 255.0, 240.0 / 255.0, 240.0 / 255.0, 1);
  context->FillRect(-2, -2, width + 4, height + 4);
  const double recents = std::max(0.0, double(GetRecentsHeight()));
  rbp::draw_area(*context, 0, width, recents, radius, frame, rbp::grey_of(kFavoritesColor), 1, 0);
  const double favourites = std::clamp(double(GetFavoritesHeight()), 0.0, height);
  const double line = IsDragging() ? 2.5 : IsDrawerOpen() ? 1.5 : 1;
  const double inset = IsDragging() ? 2.5 : IsDrawerOpen() ? 1 : 0;
  rbp::draw_area(*context, height - favourites, width, favourites, radius, frame,
                 rbp::grey_of(GetFavoritesColor()), line, inset);
  context->RestoreState();
  return bp::kNoErr;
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
