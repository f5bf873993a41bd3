#include "app/shell/LegacyWindowDrawing.h"

#include <pixman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "app/shell/LegacyPalettes.h"

namespace pf = bw::platform;

namespace {

void fill(pf::Surface& s, int32_t left, int32_t top, int32_t right, int32_t bottom,
          uint32_t colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, s.width());
  bottom = std::min(bottom, s.height());
  if (right <= left || bottom <= top) return;
  pixman_fill(s.pixels(), s.width(), 32, left, top, right - left, bottom - top, colour);
}

pf::RegionRect intersect(const pf::RegionRect& a, const pf::RegionRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

bool inside(const pf::RegionRect& a, const pf::RegionRect& outer) {
  return a.left >= outer.left && a.top >= outer.top && a.right <= outer.right &&
         a.bottom <= outer.bottom;
}

// Seeds of the square root: entry t holds sqrt(t) * 256 (even shifts) and
// sqrt(2t) * 256 (odd shifts).
struct RootTables {
  std::array<int32_t, 128> even{};
  std::array<int32_t, 128> odd{};
  RootTables() {
    for (int32_t t = 0; t < 128; ++t) {
      even[static_cast<size_t>(t)] = static_cast<int32_t>(std::sqrt(double(t)) * 256.0);
      odd[static_cast<size_t>(t)] = static_cast<int32_t>(std::sqrt(double(2 * t)) * 256.0);
    }
  }
};

}  // namespace

bool draw_legacy_window(legacy_palette* palette, const pf::RegionRect& asked) {
  // A hosted palette's window is its host's, which draws the objects.
  if (palette == nullptr || palette->window == nullptr || palette_is_hosted(palette) ||
      !pf::IsWindowVisible(palette->window))
    return false;
  const pf::RegionRect structure = window_structure_bounds(palette->window);
  const int32_t w = structure.right - structure.left, h = structure.bottom - structure.top;
  const pf::RegionRect& c = palette->window->bounds;
  const pf::RegionRect content{c.left - structure.left, c.top - structure.top,
                               c.right - structure.left, c.bottom - structure.top};
  const int32_t cw = content.right - content.left, ch = content.bottom - content.top;
  // New pixels (a first draw, a new size) hold nothing yet: all of them are
  // drawn, whatever part was asked for.
  pf::RegionRect update = asked;
  if (palette->surface == nullptr || palette->surface->width() != w ||
      palette->surface->height() != h) {
    palette->surface = std::make_unique<pf::Surface>(w, h);
    update = structure;
  }
  if (palette->content_pixels == nullptr || palette->content_pixels->width() != cw ||
      palette->content_pixels->height() != ch) {
    palette->content_pixels = std::make_unique<pf::Surface>(cw, ch);
    update = structure;
  }
  pf::Surface& s = *palette->surface;
  const pf::RegionRect local{update.left - structure.left, update.top - structure.top,
                             update.right - structure.left, update.bottom - structure.top};
  if (!inside(local, content)) {
    fill(s, 0, 0, w, content.top, kPaletteFrameColour);
    fill(s, 0, content.bottom, w, h, kPaletteFrameColour);
    fill(s, 0, content.top, content.left, content.bottom, kPaletteFrameColour);
    fill(s, content.right, content.top, w, content.bottom, kPaletteFrameColour);
    if ((palette->flags & kPaletteHasGrowBox) != 0) {
      const QDRect box{pf::clamp_to_int16(content.bottom - kGrowBoxSize),
                       pf::clamp_to_int16(content.right - kGrowBoxSize),
                       pf::clamp_to_int16(content.bottom), pf::clamp_to_int16(content.right)};
      draw_bevel_edge(s, box, kBevelRight, kPaletteFrameColour);
    }
  }
  const pf::RegionRect clip = intersect(local, content);
  if (clip.right <= clip.left || clip.bottom <= clip.top) return true;
  // The objects draw into the window's own pixels, phase by phase, the
  // palette's own in list order, then those of the panel it shows, so that
  // the panels that draw through the window port (the colour wheel, the
  // lists) land over what the objects before them drew and under what the
  // objects after them draw; the frame's copy follows once all are done.
  pf::Surface& pixels = *palette->content_pixels;
  palette->window->surface = &pixels;
  const pf::RegionRect inner{clip.left - content.left, clip.top - content.top,
                             clip.right - content.left, clip.bottom - content.top};
  fill(pixels, inner.left, inner.top, inner.right, inner.bottom, kPaletteContentColour);
  if (palette->content != nullptr) {
    PaletteDrawTarget target{&pixels, 0, 0};
    const QDRect area{pf::clamp_to_int16(inner.top), pf::clamp_to_int16(inner.left),
                      pf::clamp_to_int16(inner.bottom), pf::clamp_to_int16(inner.right)};
    // Each object starts from the update's clip: some leave the clip open
    // when they are done, and the next would draw outside the part being
    // drawn again, over pixels nobody cleared.
    const auto draw = [&](palette_obj_base& o, int16_t phase) {
      pixels.SetClip(inner.left, inner.top, inner.right, inner.bottom);
      o.draw(target, area, phase);
    };
    compiled_palette& c = *palette->content;
    for (const int16_t phase : {kPaletteShadowPhase, kPalettePixelPhase, kPaletteDrawPhase}) {
      for (const auto& o : c.objects) draw(*o, phase);
      if ((palette->flags & kPaletteHasPanels) != 0 && c.current_state != nullptr)
        for (const auto& o : c.current_state->objects) draw(*o, phase);
    }
    pixels.ClearClip();
  }
  s.SetClip(clip.left, clip.top, clip.right, clip.bottom);
  s.Blit(pixels.pixels(), pixels.row_bytes(), content.left, content.top, cw, ch);
  s.ClearClip();
  return true;
}

void draw_bevel_edge(pf::Surface& s, const QDRect& r, int16_t type, uint32_t colour) {
  for (int32_t i = 0;; ++i) {
    switch (type) {
      case kBevelRight:
      case kBevelLeft: {
        const int32_t top = r.top + i, bottom = r.bottom - i;
        if (bottom <= top || r.right - r.left <= i) return;
        const int32_t x = type == kBevelRight ? r.right - 1 - i : r.left + i;
        fill(s, x, top, x + 1, bottom, colour);
        break;
      }
      case kBevelBottom:
      case kBevelTop: {
        const int32_t left = r.left + i, right = r.right - i;
        if (right <= left || r.bottom - r.top <= i) return;
        const int32_t y = type == kBevelBottom ? r.bottom - 1 - i : r.top + i;
        fill(s, left, y, right, y + 1, colour);
        break;
      }
      default:
        return;
    }
  }
}

int32_t integer_sqrt(int32_t v) {
  if (v <= 0) return 0;
  static const RootTables tables;
  int32_t shift = 0;
  while ((v >> shift) >= 128) ++shift;
  const auto t = static_cast<size_t>(v >> shift);
  const int64_t seed = (shift & 1) == 0 ? (int64_t{tables.even[t]} << (shift / 2)) >> 8
                                        : (int64_t{tables.odd[t]} << ((shift - 1) / 2)) >> 8;
  const int64_t s = std::max<int64_t>(seed, 1);
  return static_cast<int32_t>(s - (s * s - v) / (2 * s));
}
