#include "app/shell/PaletteResize.h"

#include <algorithm>

#include "app/shell/LegacyPalettes.h"
#include "app/shell/WindowList.h"
#include "platform/events.h"
#include "platform/window.h"

namespace bp = bw::platform;

namespace {

constexpr int32_t kFixedMinHeight = kScrollBarSize + 16;
constexpr int32_t kFixedMinWidth = kScrollBarSize + 211;
constexpr int32_t kUnpanelledMargin = 12;

bool has_panels(const legacy_palette* p) {
  return (p->flags & kPaletteHasPanels) != 0;
}

int32_t width_of(const bp::RegionRect& r) {
  return r.right - r.left;
}

int32_t height_of(const bp::RegionRect& r) {
  return r.bottom - r.top;
}

}  // namespace

bp::RegionRect palette_min_extent(const legacy_palette* p) {
  if (p == nullptr) return {};
  if ((p->flags & kPaletteFixedExtents) != 0)
    return bp::RegionRect{0, 0, kFixedMinWidth, kFixedMinHeight};
  const int32_t margin = has_panels(p) ? 0 : kUnpanelledMargin;
  return bp::RegionRect{0, 0, margin, margin};
}

bp::RegionRect palette_max_extent(const legacy_palette* p) {
  if (p == nullptr) return {};
  if (!has_panels(p)) return bp::RegionRect{0, 0, p->expanded_width, p->expanded_height};
  const int32_t width =
      kPanelledMaxWidth + ((p->flags & kPaletteFixedExtents) != 0 ? kScrollBarSize : 0);
  const int32_t height = p->window != nullptr ? height_of(p->window->bounds) : p->expanded_height;
  return bp::RegionRect{0, 0, width, height};
}

bp::RegionRect legacy_window_content_rect(const legacy_palette* p) {
  if (p == nullptr || p->window == nullptr) return {};
  bp::RegionRect r{0, 0, width_of(p->window->bounds), height_of(p->window->bounds)};
  if (has_panels(p)) {
    r.top += 1;
    r.right -= kScrollBarSize + 1;
    if ((p->flags & kPaletteHorizontalScrollBar) != 0) r.bottom -= kScrollBarSize;
  }
  return r;
}

void grow_palette_window(legacy_palette* p, int32_t height_delta, int32_t width_delta) {
  if (p == nullptr) return;
  p->expanded_width = int16_t(p->expanded_width + width_delta);
  p->expanded_height = int16_t(p->expanded_height + height_delta);
  if (p->window == nullptr) return;
  bp::RegionRect& b = p->window->bounds;
  b.right = b.left + p->expanded_width;
  b.bottom = b.top + p->expanded_height;
}

void track_palette_resize(legacy_palette* p, int32_t h, int32_t v) {
  if (p == nullptr || p->window == nullptr || (p->flags & kPaletteHasGrowBox) == 0) return;
  const bp::RegionRect low = palette_min_extent(p);
  const bp::RegionRect high = palette_max_extent(p);
  p->expanded_width = int16_t(width_of(p->window->bounds));
  p->expanded_height = int16_t(height_of(p->window->bounds));
  int32_t width = p->expanded_width, height = p->expanded_height;
  int32_t applied_width = width, applied_height = height;
  bp::LocalToGlobal(p->window, &h, &v);
  for (;;) {
    int32_t mh = h, mv = v;
    if (bp::TrackMouseLocation(&mh, &mv, nullptr) == bp::kMouseTrackReleased) break;
    width += mh - h;
    height += mv - v;
    h = mh;
    v = mv;
    const int32_t new_height = height < low.bottom ? low.bottom : std::min(height, high.bottom);
    const int32_t new_width = width < low.right ? low.right : std::min(width, high.right);
    if (new_height == applied_height && new_width == applied_width) continue;
    grow_palette_window(p, new_height - applied_height, new_width - applied_width);
    applied_height = new_height;
    applied_width = new_width;
  }
}

void compiled_palette_grow(window_object* object, const bp::EventRecord& event) {
  legacy_palette* p = compiled_palette_of(object);
  if (p == nullptr || p->window == nullptr) return;
  int32_t h = event.h, v = event.v;
  bp::GlobalToLocal(p->window, &h, &v);
  track_palette_resize(p, h, v);
}
