#include "app/document/render/MarqueeAnts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/view/EditArea.h"
#include "app/services/Progress.h"
#include "platform/os/clock.h"
#include "platform/toolbox/surface.h"

namespace {

constexpr int32_t kRulerBand = 15;

// A one-bit picture, rows padded to 32 bits, most significant bit first.
struct OneBitMap {
  QDRect bounds{0, 0, 0, 0};  // view coordinates
  int32_t row_bytes = 0;
  std::vector<uint8_t> bits;

  int32_t width() const { return bounds.right - bounds.left; }
  int32_t height() const { return bounds.bottom - bounds.top; }
  void size_to(const QDRect& r) {
    bounds = r;
    row_bytes = ((width() + 31) >> 3) & ~3;
    bits.assign(size_t(row_bytes) * size_t(std::max(height(), 0)), 0);
  }
  void set(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    bits[size_t(y) * size_t(row_bytes) + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
  }
  bool test(int32_t x, int32_t y) const {
    return (bits[size_t(y) * size_t(row_bytes) + size_t(x >> 3)] & (0x80 >> (x & 7))) != 0;
  }
};

struct AntsState {
  OneBitMap outline;
  OneBitMap band;
  // What the outline picture was drawn for: a zoom, scroll or rotation of
  // the view, or another document, draws it again.
  const canvas* document = nullptr;
  ViewTransformPair transform{};
  uint32_t last_frame = 0;
  int32_t phase = 0;
};

AntsState& ants() {
  static AntsState state;
  return state;
}

void draw_line(OneBitMap* map, LongPoint a, LongPoint b) {
  const int32_t dx = b.x - a.x, dy = b.y - a.y;
  if (dx == 0 && dy == 0) return map->set(a.x, a.y);
  if (dy == 0) {
    for (int32_t x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) map->set(x, a.y);
    return;
  }
  if (dx == 0) {
    for (int32_t y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) map->set(a.x, y);
    return;
  }
  if (std::abs(dx) < 3 && std::abs(dy) < 3) {
    map->set(a.x, a.y);
    map->set(b.x, b.y);
    return;
  }
  // Along the longer axis, the other coordinate stepped by a 16.16 slope
  // and rounded.
  const bool wide = std::abs(dx) >= std::abs(dy);
  const int32_t steps = wide ? std::abs(dx) : std::abs(dy);
  const int32_t slope = int32_t((int64_t(wide ? dy : dx) << 16) / steps);
  for (int32_t i = 0; i <= steps; ++i) {
    const int32_t along = (wide ? a.x : a.y) + (((wide ? dx : dy) > 0) ? i : -i);
    const int32_t across = (wide ? a.y : a.x) + int32_t((int64_t(slope) * i + 0x8000) >> 16);
    if (wide)
      map->set(along, across);
    else
      map->set(across, along);
  }
}

void rebuild_cache(EditArea* area, const QDRect& clip) {
  AntsState& s = ants();
  s.outline.size_to(clip);
  s.band.size_to(QDRect{0, clip.left, int16_t(kAntsBandRows), clip.right});
  canvas* c = area->document;
  if (c->marquee_outline.next != nullptr) {
    // A large outline takes a while: progress every 256th segment, no
    // cancel (the cache is needed whole).
    const int32_t n = marquee_segment_count(c);
    begin_progress("Computing Selection Marquee");
    int32_t done = 0;
    for (ListLinks* l = c->marquee_outline.next; l != &c->marquee_outline; l = l->next, ++done) {
      if ((done & 255) == 0) update_progress(float(done) / float(std::max(n, 1)), false);
      const marquee_segment* seg = marquee_segment_of(l);
      LongPoint a = edit_area_picture_fx_to_view(*area, LongPoint{seg->x1, seg->y1});
      LongPoint b = edit_area_picture_fx_to_view(*area, LongPoint{seg->x2, seg->y2});
      a = LongPoint{a.x - clip.left, a.y - clip.top};
      b = LongPoint{b.x - clip.left, b.y - clip.top};
      draw_line(&s.outline, a, b);
    }
    end_progress();
  }
  s.document = c;
  s.transform = c->view_transform;
  set_view_marquee_built(true);
}

bool same_view(const AntsState& s, const canvas* c) {
  return s.document == c &&
         std::memcmp(&s.transform, &c->view_transform, sizeof(ViewTransformPair)) == 0;
}

// Outline pixels become white (the bit-clear copy), then those under a set
// pattern bit black (the exclusive-or copy of the band).
void draw_ants(EditArea* area, const QDRect& clip) {
  AntsState& s = ants();
  bw::platform::Surface* surface = area->surface;
  if (surface == nullptr || s.outline.bits.empty()) return;
  for (int32_t top = clip.top; top < clip.bottom; top += kAntsBandRows) {
    const int32_t bottom = std::min<int32_t>(top + kAntsBandRows, clip.bottom);
    for (int32_t y = top; y < bottom; ++y) {
      const int32_t row = y - clip.top, band_row = y - top;
      const auto pattern = uint8_t(kAntsPattern[(s.phase + y) & 7]);
      for (int32_t i = 0; i < s.outline.row_bytes; ++i) {
        s.band.bits[size_t(band_row) * size_t(s.band.row_bytes) + size_t(i)] =
            s.outline.bits[size_t(row) * size_t(s.outline.row_bytes) + size_t(i)] & pattern;
      }
      if (y < 0 || y >= surface->height()) continue;
      uint32_t* pixels = surface->pixels() + size_t(y) * size_t(surface->width());
      for (int32_t x = clip.left; x < clip.right; ++x) {
        if (x < 0 || x >= surface->width() || !s.outline.test(x - clip.left, row)) continue;
        uint32_t& p = pixels[x];
        p |= 0x00FFFFFFu;
        if (s.band.test(x - clip.left, band_row)) p ^= 0x00FFFFFFu;
      }
    }
  }
}

}  // namespace

void animate_marquee(EditArea* area, bool advance) {
  if (area == nullptr || area->document == nullptr) return;
  AntsState& s = ants();
  const uint32_t now = bw::platform::TickCount();
  if (s.last_frame != 0 && now - s.last_frame < kAntsFrameTicks) return;
  s.last_frame = now;
  canvas* c = area->document;
  QDRect clip = area->drawing;
  if (c->ruler_settings != nullptr && c->ruler_settings->shown != 0) {
    clip.top = int16_t(std::max<int32_t>(clip.top, area->visible.top + kRulerBand));
    clip.left = int16_t(std::max<int32_t>(clip.left, area->visible.left + kRulerBand));
  }
  if (c->selection_active != 0 && c->marquee_shown != 0 && !qd_rect_empty(clip)) {
    if (!view_marquee_built() || !same_view(s, c) || s.outline.bounds.top != clip.top ||
        s.outline.bounds.left != clip.left || s.outline.width() != clip.right - clip.left ||
        s.outline.height() != clip.bottom - clip.top) {
      rebuild_cache(area, clip);
      advance = false;
    }
    draw_ants(area, clip);
  }
  if (advance) s.phase = (s.phase + 1) & 7;
}

void request_marquee_frame() {
  ants().last_frame = 0;
}

int32_t marquee_ants_phase() {
  return ants().phase;
}

void reset_marquee_ants_for_tests() {
  ants() = AntsState{};
}
