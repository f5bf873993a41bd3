#include "app/views/ViewTree.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "app/services/StringTables.h"

namespace {

constexpr int16_t kHelpTextTable = 401;

}  // namespace

QDShortRect long_rect_to_qd_rect(const LongRect& r) {
  // Clamped: a coordinate past the 16-bit range would otherwise wrap to the
  // far side of the plane.
  const auto narrow = [](int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
  };
  return {narrow(r.top), narrow(r.left), narrow(r.bottom), narrow(r.right)};
}

BwrkView::BwrkView(const LongRect& bounds) : bounds_(bounds) {}

BwrkView::~BwrkView() {
  for (BwrkView* child : children_) delete child;
}

void BwrkView::Show(bool visible) {
  for (BwrkView* child : children_) child->Show(visible);
}

bool BwrkView::ResizeBy(int32_t dx, int32_t dy, bool right_edge, bool bottom_edge) {
  if (dx == 0 && dy == 0) return false;
  Invalidate();
  (right_edge ? bounds_.right : bounds_.left) += dx;
  (bottom_edge ? bounds_.bottom : bounds_.top) += dy;
  BoundsChanged();
  for (BwrkView* child : children_) {
    const int32_t move_x = child->followH && !child->stretchH ? dx : 0;
    const int32_t stretch_x = child->followH && child->stretchH ? dx : 0;
    const int32_t move_y = child->followV && !child->stretchV ? dy : 0;
    const int32_t stretch_y = child->followV && child->stretchV ? dy : 0;
    if (move_x != 0 || move_y != 0) child->MoveBy(move_x, move_y);
    if (stretch_x != 0 || stretch_y != 0)
      child->ResizeBy(stretch_x, stretch_y, right_edge, bottom_edge);
  }
  return true;
}

void BwrkView::MoveBy(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  Invalidate();
  bounds_.left += dx;
  bounds_.right += dx;
  bounds_.top += dy;
  bounds_.bottom += dy;
  Invalidate();
  BoundsChanged();
  for (BwrkView* child : children_) child->MoveBy(dx, dy);
}

std::wstring BwrkView::GetHelpText() const {
  std::wstring text;
  const int32_t index = GetHelpIndex();
  if (index != 0) LookupIndexedString(text, kHelpTextTable, static_cast<int16_t>(index));
  return text;
}

void BwrkView::AddChild(BwrkView* child) {
  child->parent_ = this;
  children_.push_back(child);
  child->Attached();
}

BwrkView* BwrkView::FindChildAt(int32_t h, int32_t v) const {
  for (BwrkView* child : children_)
    if (child->bounds_.contains(h, v)) return child;
  return nullptr;
}

BwrkWindow* BwrkView::GetTopWindow() const {
  const BwrkView* root = this;
  while (root->parent_ != nullptr) root = root->parent_;
  return dynamic_cast<BwrkWindow*>(const_cast<BwrkView*>(root));
}

namespace {

LongRect port_bounds(bw::platform::WindowRef window) {
  if (window == nullptr) return {};
  const bw::platform::RegionRect& b = window->bounds;
  return {0, 0, b.right - b.left, b.bottom - b.top};
}

}  // namespace

BwrkWindow::BwrkWindow(bw::platform::WindowRef window)
    : BwrkView(port_bounds(window)), window_(window) {}

void BwrkControl::Invalidate() {
  const BwrkWindow* top = GetTopWindow();
  if (top == nullptr || top->window() == nullptr) return;
  // Window content coordinates, made global for the window's update region.
  const QDShortRect r = long_rect_to_qd_rect(bounds_);
  const bw::platform::RegionRect& w = top->window()->bounds;
  bw::platform::InvalWindowRegion(
      top->window(), bw::platform::Region(bw::platform::RegionRect{
                         w.left + r.left, w.top + r.top, w.left + r.right, w.top + r.bottom}));
}

void BwrkControl::Show(bool visible) {
  visible_ = visible;
  BwrkView::Show(visible);
}

BwrkDocWindow* BwrkDocControl::GetDocWindow() const {
  return dynamic_cast<BwrkDocWindow*>(GetTopWindow());
}

BwrkDocWindow& GetViewDocWindow(const BwrkView& view) {
  const BwrkView* root = &view;
  while (root->parent() != nullptr) root = root->parent();
  return dynamic_cast<BwrkDocWindow&>(const_cast<BwrkView&>(*root));
}
