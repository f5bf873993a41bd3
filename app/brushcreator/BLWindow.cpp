#include "app/brushcreator/BLWindow.h"

#include <algorithm>

#include "app/brushcreator/BLPreviewButton.h"
#include "platform/toolbox/window_classes.h"
#include "platform/toolbox/window_content.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace pf = bw::platform;

namespace bl_window_detail {

int32_t content_width(pf::WindowRef window) {
  return window != nullptr ? std::max(0, window->bounds.right - window->bounds.left) : 0;
}

int32_t content_height(pf::WindowRef window) {
  return window != nullptr ? std::max(0, window->bounds.bottom - window->bounds.top) : 0;
}

}  // namespace bl_window_detail

namespace bwd = bl_window_detail;

uint32_t bl_dialog_background_color() {
  return pf::kDialogBackgroundColour;
}

BLWindow::BLWindow(pf::WindowRef window, bool shared)
    : window_(window),
      port_(bwd::content_width(window), bwd::content_height(window)),
      shared_(shared) {
  *GetFrame() = QDRect{0, 0, pf::clamp_to_int16(port_.height()), pf::clamp_to_int16(port_.width())};
  if (window_ == nullptr) return;
  // The legacy slider turns the mouse's global places into the port's.
  port_.legacy().window = window_;
  pf::SetThemeWindowBackground(window_, pf::kThemeBrushDialogBackgroundActive, true);
  MakeSurface();
}

void BLWindow::ShowAll() {
  Show(region_rect(Frame()));
}

void BLWindow::MakeSurface() {
  if (window_ == nullptr || shared_) return;
  const bool shown = surface_ == nullptr || window_->surface == surface_.get();
  surface_ = std::make_unique<pf::Surface>(port_.width(), port_.height());
  if (shown) window_->surface = surface_.get();
}

void BLWindow::ResizeBySelf(int16_t dw, int16_t dh) {
  BLView::ResizeBySelf(dw, dh);
  port_.Resize(int32_t(Frame().right) - Frame().left, int32_t(Frame().bottom) - Frame().top);
  MakeSurface();
  Refresh();
}

BLWindow::~BLWindow() {
  if (!shared_ && window_ != nullptr && window_->surface == surface_.get())
    window_->surface = nullptr;
}

void BLWindow::Draw(const pf::Region* update) {
  BLView::Draw(update);
  port_.SetDefaultColors();
  port_.PenNormal();
  port_.ClipRect(Frame());
  if (update == nullptr) {
    Show(region_rect(Frame()));
  } else {
    pf::Region shown = *update;
    shown.intersect(pf::Region(region_rect(Frame())));
    if (!shown.empty()) Show(shown.bounds());
  }
}

void BLWindow::ApplyBackground() {
  port_.SetDefaultColors();
  port_.SetBackColor(bl_dialog_background_color());
}

void BLWindow::DrawSelf() {
  ApplyBackground();
  port_.EraseRect(Frame());
}

void BLWindow::DrawUpdate() {
  if (window_ == nullptr) return;
  pf::BeginUpdate(window_);
  pf::Region local = window_->update_region;
  local.offset(-window_->bounds.left, -window_->bounds.top);
  Draw(&local);
  pf::EndUpdate(window_);
  // Previews are rendered between updates, one per timer firing; each
  // render refreshes its button, whose update starts the next timer.
  if (IsActive()) BLPreviewButton::StartRenderTimer();
}

void BLWindow::Show(const pf::RegionRect& area) {
  if (window_ == nullptr) return;
  pf::Surface* target = shared_ ? window_->surface : surface_.get();
  if (target == nullptr || (!shared_ && window_->surface != surface_.get())) return;
  const int32_t left = std::max(area.left, 0), top = std::max(area.top, 0);
  const int32_t right = std::min({area.right, port_.width(), target->width()});
  const int32_t bottom = std::min({area.bottom, port_.height(), target->height()});
  if (right <= left || bottom <= top) return;
  const auto blit = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
    if (r <= l || b <= t) return;
    const uint32_t* from = port_.legacy().pixels.data() + size_t(t) * size_t(port_.width()) + l;
    target->Blit(from, port_.width() * 4, l, t, r - l, b - t);
  };
  if (!shared_ || rect_is_empty(hole_)) {
    blit(left, top, right, bottom);
    return;
  }
  // Round the hole: the bands above and below it, then beside it.
  const int32_t ht = std::clamp<int32_t>(hole_.top, top, bottom);
  const int32_t hb = std::clamp<int32_t>(hole_.bottom, top, bottom);
  const int32_t hl = std::clamp<int32_t>(hole_.left, left, right);
  const int32_t hr = std::clamp<int32_t>(hole_.right, left, right);
  blit(left, top, right, ht);
  blit(left, hb, right, bottom);
  blit(left, ht, hl, hb);
  blit(hr, ht, right, hb);
}

}  // namespace Quarn::Brushwerk::BrushCreator
