#include "app/views/ScreenGeometry.h"

#include <algorithm>
#include <memory>

#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "platform/toolbox/display.h"

namespace pf = bw::platform;

namespace {

std::unique_ptr<ScreenGeometry>& instance() {
  static std::unique_ptr<ScreenGeometry> g;
  return g;
}

QDShortRect& desktop() {
  static QDShortRect d;
  return d;
}

QDShortRect to_short(const pf::RegionRect& r) {
  return {static_cast<int16_t>(r.top), static_cast<int16_t>(r.left), static_cast<int16_t>(r.bottom),
          static_cast<int16_t>(r.right)};
}

pf::RegionRect to_region(const QDShortRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

void offset(QDShortRect* r, int32_t dh, int32_t dv) {
  r->left = static_cast<int16_t>(r->left + dh);
  r->right = static_cast<int16_t>(r->right + dh);
  r->top = static_cast<int16_t>(r->top + dv);
  r->bottom = static_cast<int16_t>(r->bottom + dv);
}

// The shift of step 4 of fitting, on one axis: the part of the rectangle
// off the desktop (off_lo..off_hi) touches one end of it (lo..hi).
int32_t uncover_shift(int32_t lo, int32_t hi, int32_t off_lo, int32_t off_hi) {
  if (off_lo == lo) return off_hi == hi ? 0 : off_hi - off_lo;
  return off_hi == hi ? off_lo - off_hi : 0;
}

}  // namespace

void ScreenGeometry::Rebuild() {
  displays_.clear();
  const auto& list = pf::Displays();
  for (size_t i = 0; i < list.size(); ++i) {
    const int32_t index = DisplayCount();
    if (list[i].main) {
      main_rect_ = to_short(list[i].bounds);
      main_index_ = index;
    }
    // Identifiers count from 1: 0 stands for a display without one.
    displays_[index] = {to_short(list[i].work_area), static_cast<uint32_t>(i + 1)};
  }
  desktop() = to_short(pf::DesktopRegion().bounds());
}

DisplayRecord ScreenGeometry::Display(int32_t index) const {
  auto it = displays_.find(index);
  return it == displays_.end() ? DisplayRecord{} : it->second;
}

uint32_t ScreenGeometry::DisplayId(int32_t index) const {
  return index >= 0 && index < DisplayCount() ? Display(index).displayId : 0;
}

int32_t ScreenGeometry::DisplayIndexForRect(const QDShortRect& rect) const {
  int64_t best_area = 0;
  int32_t best = 0;
  for (int32_t i = 0; i < DisplayCount(); ++i) {
    const QDShortRect d = Display(i).bounds;
    const int32_t left = std::max(rect.left, d.left), right = std::min(rect.right, d.right);
    const int32_t top = std::max(rect.top, d.top), bottom = std::min(rect.bottom, d.bottom);
    if (left >= right || top >= bottom) continue;
    const int64_t area = int64_t{right - left} * (bottom - top);
    if (area > best_area) {
      best_area = area;
      best = i;
    }
  }
  return best;
}

DisplayRecord ScreenGeometry::DisplayForRect(const QDShortRect& rect) const {
  return Display(DisplayIndexForRect(rect));
}

DisplayRecord ScreenGeometry::DisplayForCurrentDocument() const {
  const EditArea* area = current_edit_area();
  if (area == nullptr || area->window == nullptr) return Display(0);
  const pf::RegionRect& b = static_cast<pf::WindowRef>(area->window)->bounds;
  // The structure rectangle: the content and its title bar.
  return DisplayForRect(to_short({b.left, b.top - pf::kTitleBarHeight, b.right, b.bottom}));
}

bool ScreenGeometry::ConstrainRect(QDShortRect* rect) const {
  const QDShortRect d = DisplayForRect(*rect).bounds;
  int32_t dh = 0, dv = 0;
  if (rect->right > d.right)
    dh = d.right - rect->right;
  else if (rect->left < d.left)
    dh = d.left - rect->left;
  if (rect->bottom > d.bottom)
    dv = d.bottom - rect->bottom;
  else if (rect->top < d.top)
    dv = d.top - rect->top;
  offset(rect, dh, dv);
  return dh != 0 || dv != 0;
}

bool ScreenGeometry::FitRectToDesktop(QDShortRect* rect, bool wholly) const {
  const pf::Region desk = pf::DesktopRegion();
  const pf::Region whole(to_region(*rect));
  pf::Region on_desk = whole;
  on_desk.intersect(desk);
  if (!wholly && !on_desk.empty()) return false;
  if (wholly && on_desk == whole) return false;
  pf::Region off_desk = whole;
  off_desk.subtract(on_desk);
  const pf::RegionRect b = off_desk.bounds();
  int32_t dv = uncover_shift(rect->top, rect->bottom, b.top, b.bottom);
  int32_t dh = uncover_shift(rect->left, rect->right, b.left, b.right);
  if (dv == 0 && dh == 0) {
    const pf::RegionRect d = desk.bounds();
    if (rect->top < d.top) dv = d.top - rect->top;
    if (rect->bottom > d.bottom) dv = d.bottom - rect->bottom;
    if (rect->left < d.left) dh = d.left - rect->left;
    if (rect->right > d.right) dh = d.right - rect->right;
  }
  offset(rect, dh, dv);
  return true;
}

float ScreenGeometry::GetMenuBarHeight() {
  if (menu_bar_height_ <= 0.001f) menu_bar_height_ = static_cast<float>(pf::MenuBarHeight()) * 0.8f;
  return menu_bar_height_;
}

bool ScreenGeometry::MainDisplayResolution(float* x, float* y) const {
  const pf::DisplayInfo& d = pf::Displays()[pf::MainDisplayIndex()];
  if (d.width_mm <= 0 || d.height_mm <= 0) return false;
  *x = static_cast<float>(d.bounds.right - d.bounds.left) * 25.4f / static_cast<float>(d.width_mm);
  *y = static_cast<float>(d.bounds.bottom - d.bounds.top) * 25.4f / static_cast<float>(d.height_mm);
  return true;
}

float ScreenGeometry::Resolution(int32_t index) const {
  float x = 0, y = 0;
  if (MainDisplayResolution(&x, &y)) return std::max(x, y);
  const QDShortRect b = Display(index).bounds;
  const int32_t width = b.right - b.left;
  const float nominal = width <= 1023 ? 72.0f : width <= 1679 ? 96.0f : 120.0f;
  const auto& list = pf::Displays();
  const float scale =
      index >= 0 && index < static_cast<int32_t>(list.size()) ? list[index].scale : 1.0f;
  return nominal * scale;
}

ScreenGeometry& GetScreenGeometry() {
  std::unique_ptr<ScreenGeometry>& g = instance();
  if (!g) {
    g = std::make_unique<ScreenGeometry>();
    g->Rebuild();
  }
  return *g;
}

void DestroyScreenGeometry() {
  instance().reset();
}

const QDShortRect& desktop_bounds() {
  return desktop();
}
