#include "app/shell/PaletteResize.h"

#include <algorithm>

#include "app/palettes/PaletteSections.h"
#include "app/palettes/ScrollBarObject.h"
#include "app/palettes/WindowList.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/LegacyWindowDrawing.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace {

constexpr int32_t kFixedMinHeight = kScrollBarSize + 16;
constexpr int32_t kFixedMinWidth = kScrollBarSize + 211;
constexpr int32_t kUnpanelledMargin = 12;
constexpr int32_t kSectionCountedHeight = 200;
// A section's width is at least this much more than the frame around the
// window's content.
constexpr int32_t kSectionMinWidth = 200;
constexpr int32_t kRedrawSlack = 2;

bool has_panels(const legacy_palette* p) {
  return (p->flags & kPaletteHasPanels) != 0;
}

int32_t width_of(const bp::RegionRect& r) {
  return r.right - r.left;
}

int32_t height_of(const bp::RegionRect& r) {
  return r.bottom - r.top;
}

struct Limits {
  int32_t min_width = 0, max_width = kMaxPaletteExtent;
  int32_t min_height = 0, max_height = kMaxPaletteExtent;
};

// The range a resize may take. A section that takes part narrows it with
// its own limits (when asked to) and never leaves less room than the window
// needs above and below it, nor more height than there is content to show.
Limits resize_limits(const legacy_palette* p, const palette_obj_base* section, bool use_limits) {
  Limits l;
  const int32_t width = width_of(p->window->bounds), height = height_of(p->window->bounds);
  if (section == nullptr) {
    const bp::RegionRect low = palette_min_extent(p), high = palette_max_extent(p);
    l.min_width = low.right;
    l.min_height = low.bottom;
    l.max_width = high.right;
    l.max_height = high.bottom;
    return l;
  }
  if (use_limits) {
    int16_t min_w = 0, min_h = 0, max_w = int16_t(kMaxPaletteExtent),
            max_h = int16_t(kMaxPaletteExtent);
    section->size_limits(&min_w, &min_h, &max_w, &max_h);
    const bp::RegionRect content = legacy_window_content_rect(p);
    const int32_t frame = (width - content.right) + content.left;
    l.min_width = std::max<int32_t>(min_w, frame + kSectionMinWidth);
    l.max_width = std::min<int32_t>(max_w, kMaxPaletteExtent);
    l.min_height = min_h;
    l.max_height = max_h;
  } else {
    l.min_width = l.max_width = width;
  }
  const QDRect& b = section->frame;
  const int32_t around = std::max(0, int32_t(b.top)) + std::max(0, height - b.bottom);
  l.min_height = std::max(l.min_height, around);
  int32_t lowest = 0;
  if (p->content != nullptr)
    for (const auto& o : p->content->objects) lowest = std::max<int32_t>(lowest, o->frame.bottom);
  l.max_height = std::min(l.max_height, height + std::max(0, lowest - height));
  l.max_height = std::max(l.max_height, l.min_height);
  l.max_width = std::max(l.max_width, l.min_width);
  return l;
}

int32_t clamp_to(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : std::min(value, high);
}

// Draws the window's part under a local rectangle.
void redraw_local(legacy_palette* p, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  bp::LocalToGlobal(p->window, &left, &top);
  bp::LocalToGlobal(p->window, &right, &bottom);
  draw_legacy_window(p, bp::RegionRect{left, top, right, bottom});
}

void redraw_whole(legacy_palette* p) {
  draw_legacy_window(p, window_structure_bounds(p->window));
}

}  // namespace

bp::RegionRect palette_min_extent(const legacy_palette* p) {
  if (p == nullptr) return {};
  if ((p->flags & kPaletteFixedExtents) != 0)
    return bp::RegionRect{0, 0, kFixedMinWidth, kFixedMinHeight};
  // The union of the objects' rectangles; a section counts 200 pixels
  // high, and a palette with panels leaves its scroll bars out.
  int32_t right = 0, bottom = 0;
  if (p->content != nullptr) {
    for (const auto& o : p->content->objects) {
      if (has_panels(p) && o->kind == kScrollBarKind) continue;
      const QDRect b = o->bounds();
      right = std::max<int32_t>(right, b.right);
      bottom = std::max<int32_t>(
          bottom, o->kind == kScoreCardKind ? b.top + kSectionCountedHeight : b.bottom);
    }
  }
  const int32_t margin = has_panels(p) ? 0 : kUnpanelledMargin;
  return bp::RegionRect{0, 0, right + margin, bottom + margin};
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
  compiled_palette_state* panel =
      has_panels(p) && p->content != nullptr ? p->content->current_state : nullptr;
  if (panel != nullptr) {
    // A palette showing a panel has the panel's size; the panel takes the
    // window's size as it stands plus the change, so that a panel whose
    // stored size differs from what is shown does not jump.
    if (p->window == nullptr) return;
    bp::RegionRect& b = p->window->bounds;
    panel->record.field_104 = int16_t(width_of(b) + width_delta);
    panel->record.field_108 = int16_t(height_of(b) + height_delta);
    b.right = b.left + panel->record.field_104;
    b.bottom = b.top + panel->record.field_108;
    bp::InvalWindowRegion(p->window, bp::Region(b));
    return;
  }
  p->expanded_width = int16_t(p->expanded_width + width_delta);
  p->expanded_height = int16_t(p->expanded_height + height_delta);
  if (p->window == nullptr) return;
  bp::RegionRect& b = p->window->bounds;
  b.right = b.left + p->expanded_width;
  b.bottom = b.top + p->expanded_height;
}

palette_obj_base* resizing_section(const legacy_palette* p) {
  if (p == nullptr || !has_panels(p) || p->content == nullptr) return nullptr;
  palette_obj_base* only = nullptr;
  for (const auto& o : p->content->objects) {
    if (o->kind != kScoreCardKind) continue;
    if (only != nullptr) return nullptr;
    only = o.get();
  }
  return only;
}

void start_palette_resize(legacy_palette* p, int32_t h, int32_t v) {
  palette_obj_base* section = resizing_section(p);
  track_palette_resize(p, section, section != nullptr, h, v);
}

void track_palette_resize(legacy_palette* p, palette_obj_base* section, bool use_limits, int32_t h,
                          int32_t v) {
  if (p == nullptr || p->window == nullptr || (p->flags & kPaletteHasGrowBox) == 0) return;
  const Limits l = resize_limits(p, section, use_limits);
  int32_t width = width_of(p->window->bounds), height = height_of(p->window->bounds);
  if (!has_panels(p) || p->content == nullptr || p->content->current_state == nullptr) {
    p->expanded_width = int16_t(width);
    p->expanded_height = int16_t(height);
  }
  int32_t applied_width = width, applied_height = height;
  bp::LocalToGlobal(p->window, &h, &v);
  for (;;) {
    int32_t mh = h, mv = v;
    if (bp::TrackMouseLocation(&mh, &mv, nullptr) == bp::kMouseTrackReleased) break;
    // Unclamped, so that going back and forth past a limit does not drift.
    width += mh - h;
    height += mv - v;
    h = mh;
    v = mv;
    int32_t new_height = clamp_to(height, l.min_height, l.max_height);
    int32_t new_width = clamp_to(width, l.min_width, l.max_width);
    if (new_height == applied_height && new_width == applied_width) continue;
    if (section != nullptr) {
      QDPoint size{int16_t(new_height), int16_t(new_width)};
      section->constrain_size(QDPoint{int16_t(new_height), int16_t(new_width)}, &size);
      new_height = size.v;
      new_width = size.h;
      if (new_height == applied_height && new_width == applied_width) continue;
    }
    const int32_t dh = new_height - applied_height, dw = new_width - applied_width;
    const int32_t old_height = applied_height, old_width = applied_width;
    applied_height = new_height;
    applied_width = new_width;
    grow_palette_window(p, dh, dw);
    // A drawer's bar stays along its right edge, its range the new height.
    if ((p->flags & kPaletteHasScrollBar) != 0) update_palette_scroll_bar(p, true);
    if (section != nullptr) {
      section->grow(int16_t(dw), int16_t(dh));
      relayout_palette_window(p, false);
      redraw_whole(p);
      continue;
    }
    if (dh != 0)
      redraw_local(p, 0, std::min(old_height, new_height) - kScrollBarSize - kRedrawSlack,
                   new_width, new_height);
    if (dw != 0) {
      if (has_panels(p) && p->content != nullptr) {
        // Each section takes the content's new width.
        const int32_t content_width = legacy_window_content_rect(p).right;
        for (const auto& o : p->content->objects)
          if (o->kind == kScoreCardKind)
            o->grow(int16_t(content_width - (o->frame.right - o->frame.left)), 0);
        redraw_whole(p);
      } else {
        redraw_local(p, std::min(old_width, new_width) - kScrollBarSize - kRedrawSlack, 0,
                     new_width, new_height);
      }
    }
  }
}

void compiled_palette_grow(window_object* object, const bp::EventRecord& event) {
  legacy_palette* p = compiled_palette_of(object);
  if (p == nullptr || p->window == nullptr) return;
  int32_t h = event.h, v = event.v;
  bp::GlobalToLocal(p->window, &h, &v);
  start_palette_resize(p, h, v);
}
