#include "app/brushcreator/BLView.h"

#include <algorithm>
#include <cstring>

#include "app/services/CursorManager.h"
#include "app/services/StringTables.h"
#include "app/views/DocWindowSeams.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace pf = bw::platform;

BLView* BLView::sHoverView = nullptr;

BLView::BLView() = default;

BLView::BLView(const QDRect& frame) : frame_(frame) {}

BLView::~BLView() {
  if (sHoverView == this) sHoverView = nullptr;
  for (BLView* subview : subviews_) {
    subview->superview_ = nullptr;
    delete subview;
  }
  subviews_.clear();
  if (superview_ != nullptr) superview_->RemoveSubview(this);
}

void BLView::AddSubview(BLView* subview) {
  if (subview == nullptr) return;
  subviews_.push_back(subview);
  subview->SetSuperView(this);
}

void BLView::RemoveSubview(BLView* subview) {
  std::erase(subviews_, subview);
}

pf::WindowRef BLView::GetMacWindow() {
  return superview_ != nullptr ? GetRootView()->GetMacWindow() : nullptr;
}

BLPort* BLView::GetPort() {
  return superview_ != nullptr ? GetRootView()->GetPort() : nullptr;
}

BLView* BLView::GetRootView() {
  BLView* view = this;
  while (view->superview_ != nullptr) view = view->superview_;
  return view;
}

void BLView::SetVisible(bool visible) {
  if (superview_ != nullptr && !superview_->IsVisible()) {
    visible_state_ = visible ? 1 : 2;
    return;
  }
  if (visible == IsVisible()) return;
  visible_state_ = visible ? 0 : 2;
  Refresh();
  VisibilityChanged(visible);
  for (BLView* subview : subviews_) subview->SuperVisibilityChanged(visible);
}

void BLView::SuperVisibilityChanged(bool visible) {
  if (visible_state_ == 2 || visible == IsVisible()) return;
  visible_state_ = visible ? 0 : 1;
  VisibilityChanged(visible);
  for (BLView* subview : subviews_) subview->SuperVisibilityChanged(visible);
}

void BLView::SetEnabled(bool enabled) {
  if (superview_ != nullptr && !superview_->IsEnabled()) {
    enabled_state_ = enabled ? 1 : 2;
    return;
  }
  if (enabled == IsEnabled()) return;
  enabled_state_ = enabled ? 0 : 2;
  EnabledChanged(enabled);
  for (BLView* subview : subviews_) subview->SuperEnabledChanged(enabled);
}

void BLView::SuperEnabledChanged(bool enabled) {
  if (enabled_state_ == 2 || enabled == IsEnabled()) return;
  enabled_state_ = enabled ? 0 : 1;
  EnabledChanged(enabled);
  for (BLView* subview : subviews_) subview->SuperEnabledChanged(enabled);
}

void BLView::CalcDrawRegion(pf::Region& region) {
  region.set_rect(region_rect(frame_));
}

void BLView::CalcOpaqueRegion(pf::Region& region) {
  if (opaque_) {
    region.set_rect(region_rect(frame_));
    return;
  }
  region.set_empty();
  for (BLView* subview : subviews_) {
    if (!subview->IsVisible()) continue;
    pf::Region covered;
    subview->CalcOpaqueRegion(covered);
    region.union_with(covered);
  }
}

void BLView::SetActive(bool active, bool extra) {
  if (active == active_) return;
  active_ = active;
  ActiveChanged(active);
  for (BLView* subview : subviews_) subview->SetActive(active, extra);
}

void BLView::Draw(const pf::Region* update) {
  CalcDrawRegion(draw_region_);
  if (update != nullptr) draw_region_.intersect(*update);
  if (!draw_region_.empty()) {
    if (BLPort* port = GetPort()) {
      pf::Region clip = draw_region_;
      if (clip_out_subviews_ && !subviews_.empty()) {
        pf::Region covered;
        for (BLView* subview : subviews_) {
          if (!subview->IsVisible()) continue;
          pf::Region opaque;
          subview->CalcOpaqueRegion(opaque);
          covered.union_with(opaque);
        }
        clip.subtract(covered);
      }
      port->SetClip(clip);
    }
    DrawSelf();
    // A copy: a subview's drawing must not see this view's region change.
    const pf::Region mine = draw_region_;
    for (BLView* subview : subviews_)
      if (subview->IsVisible()) subview->Draw(&mine);
  }
  draw_region_.set_empty();
}

bool BLView::DispatchEvent(const pf::EventRecord& event) {
  if (BLView* subview = FindSubviewAt(bl_event_point(event)))
    return subview->IsEnabled() ? subview->DispatchEvent(event) : false;
  return HandleEventSelf(event);
}

bool BLView::Click(const pf::EventRecord& event) {
  if (BLView* subview = FindSubviewAt(bl_event_point(event)))
    return subview->IsEnabled() ? subview->Click(event) : false;
  if (const auto dispose = doc_window_shell_services().dispose_tooltip) dispose();
  return ClickSelf(event);
}

void BLView::MoveBy(int16_t dh, int16_t dv) {
  MoveBySelf(dh, dv);
  for (BLView* subview : subviews_) subview->MoveBy(dh, dv);
}

void BLView::ResizeBy(int16_t dw, int16_t dh) {
  ResizeBySelf(dw, dh);
  for (BLView* subview : subviews_) {
    const BLBindings& b = subview->bindings_;
    if (!b.right && !b.bottom) continue;
    const int16_t move_h = b.right && !b.left ? dw : 0;
    const int16_t move_v = b.bottom && !b.top ? dh : 0;
    const int16_t grow_w = b.left && b.right ? dw : 0;
    const int16_t grow_h = b.top && b.bottom ? dh : 0;
    if (move_h != 0 || move_v != 0) subview->MoveBy(move_h, move_v);
    if (grow_w != 0 || grow_h != 0) subview->ResizeBy(grow_w, grow_h);
  }
}

bool BLView::MouseMoved(const pf::EventRecord& event) {
  if (!IsVisible()) return false;
  if (BLView* subview = FindSubviewAt(bl_event_point(event))) return subview->MouseMoved(event);
  if (sHoverView != this) {
    if (sHoverView != nullptr) sHoverView->MouseExited();
    sHoverView = this;
    MouseEntered();
  }
  return MouseMovedSelf(event);
}

void BLView::ApplyBackground() {
  if (superview_ != nullptr) superview_->ApplyBackground();
}

void BLView::ShowHelpTag(QDPoint where) {
  if (help_text_ == nullptr) return;
  const auto show = doc_window_shell_services().show_tooltip;
  pf::WindowRef window = GetMacWindow();
  if (show == nullptr || window == nullptr) return;
  show(pascal_to_wide_string(help_text_.get()), window, where.h, where.v);
}

void BLView::ActiveChanged(bool) {}

void BLView::DrawSelf() {}

bool BLView::HandleEventSelf(const pf::EventRecord&) {
  return false;
}

bool BLView::ClickSelf(const pf::EventRecord&) {
  return true;
}

void BLView::MoveBySelf(int16_t dh, int16_t dv) {
  InvalRect(frame_);
  frame_.left = int16_t(frame_.left + dh);
  frame_.right = int16_t(frame_.right + dh);
  frame_.top = int16_t(frame_.top + dv);
  frame_.bottom = int16_t(frame_.bottom + dv);
  InvalRect(frame_);
}

void BLView::ResizeBySelf(int16_t dw, int16_t dh) {
  if ((dw < 0 || dh < 0) && IsVisible()) Refresh();
  frame_.right = int16_t(frame_.right + dw);
  frame_.bottom = int16_t(frame_.bottom + dh);
  if ((dw > 0 || dh > 0) && IsVisible()) Refresh();
}

bool BLView::MouseMovedSelf(const pf::EventRecord&) {
  SetCursorById(kBLArrowCursor, false, nullptr);
  return true;
}

void BLView::AttachedToSuperView() {}

void BLView::SetSuperView(BLView* superview) {
  superview_ = superview;
  if (superview == nullptr) return;
  active_ = superview->active_;
  if (visible_state_ == 0 && !superview->IsVisible()) visible_state_ = 1;
  if (enabled_state_ == 0 && !superview->IsEnabled()) enabled_state_ = 1;
  AttachedToSuperView();
}

void BLView::VisibilityChanged(bool) {}

void BLView::EnabledChanged(bool) {}

void BLView::MouseEntered() {}

void BLView::MouseExited() {}

void BLView::Refresh() {
  InvalRect(frame_);
}

void BLView::InvalRect(const QDRect& rect) {
  pf::WindowRef window = GetMacWindow();
  if (window == nullptr || rect_is_empty(rect)) return;
  pf::Region global(region_rect(rect));
  global.offset(window->bounds.left, window->bounds.top);
  pf::InvalWindowRegion(window, global);
}

void BLView::SetHelpText(const unsigned char* text) {
  help_text_.reset();
  if (text == nullptr) return;
  help_text_ = std::make_unique<unsigned char[]>(size_t(text[0]) + 1);
  std::memcpy(help_text_.get(), text, size_t(text[0]) + 1);
}

void BLView::SetHelpTextFromTable(int16_t table, int16_t entry) {
  unsigned char text[256] = {};
  LoadLocalizedString(text, table, entry);
  SetHelpText(text);
}

BLView* BLView::FindSubviewAt(QDPoint where) {
  for (BLView* subview : subviews_)
    if (subview->IsVisible() && pf::qd_rect_contains(subview->frame_, where.h, where.v))
      return subview;
  return nullptr;
}

void BLView::DrawBehind(const pf::Region& region) {
  if (region.empty()) return;
  if (BLPort* port = GetPort()) port->SetClip(region);
  DrawSelf();
  pf::Region opaque;
  CalcOpaqueRegion(opaque);
  pf::Region rest = region;
  rest.subtract(opaque);
  if (superview_ != nullptr) superview_->DrawBehind(rest);
}

void BLView::ResetForTests() {
  sHoverView = nullptr;
}

}  // namespace Quarn::Brushwerk::BrushCreator
