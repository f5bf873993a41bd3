// The effect passes of a placement: blurred sets are rendered as coverage
// into an 8-bit picture the placement keeps, blurred there and composited;
// unblurred sets are drawn straight from the outlines by the render slots.
//
// Cached pictures. Each picture's user_value holds a stamp of what it was
// rendered from: what the outlines are made of (glyphs, curve), the blur,
// the rendered area's size, the linear parts of the pass and placement
// transforms, and the mapped (and shifted) bounds relative to the area's
// corner. A pass whose picture still carries the stamp it would render, over
// the same area, keeps the picture as it is; so a text dragged by whole
// pixels (MoveBy carries the area along) and redrawn is not rendered or
// blurred again. Changed() and the knock-out (which rewrites a shadow
// picture in place) clear the stamp. Positions enter the stamp in 1/256
// pixel, so float rounding in a moved transform does not defeat the cache.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/text/DTCurveTransformation.h"
#include "app/text/PlacedGlyph.h"
#include "app/text/TextPlacement.h"
#include "rip/Blurs.h"
#include "rip/CoverageKernels.h"
#include "rip/DTShape.h"
#include "rip/LongRects.h"
#include "rip/MemoryBlocks.h"
#include "rip/PixelViewOps.h"

namespace text_effect_passes_detail {

constexpr int32_t kFullOpacity = 0x10000;

// An owned 8-bit picture of the size, or null when memory runs out even
// after the tile store gave some back.
RasterBitmap* NewPicture(int32_t width, int32_t height) {
  RasterBitmap* picture = new (std::nothrow) RasterBitmap;
  if (picture == nullptr) return nullptr;
  const IntRect size{0, 0, width, height};
  pixel_view_alloc<MaskPixel>(picture, size);
  if (picture->pixels == nullptr) {
    release_spare_memory();
    pixel_view_alloc<MaskPixel>(picture, size);
  }
  if (picture->pixels == nullptr) {
    delete picture;
    return nullptr;
  }
  return picture;
}

bool IsEmpty(const IntRect& r) {
  return r.left >= r.right || r.top >= r.bottom;
}

IntRect Intersection(IntRect a, const IntRect& b) {
  sect_long_rect(&a, b);
  return a;
}

// The part of `area` inside `rect` and inside a view that shows `rect`
// from its pixel (0, 0); empty when they do not meet.
IntRect ViewOverlap(const IntRect& area, const IntRect& rect, const RasterBitmap& view) {
  IntRect o = Intersection(area, rect);
  const IntRect shown{rect.left, rect.top, rect.left + view.width, rect.top + view.height};
  sect_long_rect(&o, shown);
  return o;
}

// The caller's coverage view to 0; the view describes memory it lends.
void ClearCoverage(const RasterBitmap& view) {
  if (!pixel_view_has_pixels(view)) return;
  for (int32_t y = 0; y < view.height; ++y)
    std::memset(pixel_view_row<MaskPixel>(view, y), 0, size_t(view.width));
}

// Whole pixels around a rectangle in 32 bits (the 16-bit rounding of the
// geometry would wrap a text far outside the buffer back into it).
IntRect RoundOut(const DTRect& r) {
  auto down = [](float v) {
    return std::isnan(v) ? 0 : int32_t(std::clamp(std::floor(double(v)), -1e9, 1e9));
  };
  auto up = [](float v) {
    return std::isnan(v) ? 0 : int32_t(std::clamp(std::ceil(double(v)), -1e9, 1e9));
  };
  return IntRect{down(r.left), down(r.top), up(r.right), up(r.bottom)};
}

int32_t Opacity16(float opacity) {
  return dt_float_to_fixed_truncated(opacity);
}

uint32_t Mix(uint32_t h, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    h ^= (v >> (8 * i)) & 0xFFu;
    h *= 16777619u;
  }
  return h;
}

uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

uint32_t Quantised(float f) {
  return uint32_t(int32_t(std::lround(double(f) * 256.0)));
}

// What the outlines are made of: the glyphs (code, font, layout position,
// contour count), the baseline curve and the curve style. A layout that
// changes any of them changes the signature, whoever forgets to call
// Changed().
uint32_t ContentSignature(const CObjectPlacement& self) {
  uint32_t h = 2166136261u;
  if (const auto* text = dynamic_cast<const CTextPlacement*>(&self)) {
    h = Mix(h, text->GlyphCount());
    for (uint32_t i = 0; i < text->GlyphCount(); ++i) {
      const CPlacedGlyph* g = text->Glyph(i);
      if (g == nullptr) continue;
      const auto font = uint64_t(reinterpret_cast<uintptr_t>(g->Font()));
      h = Mix(h, g->Code());
      h = Mix(h, uint32_t(font));
      h = Mix(h, uint32_t(font >> 32));
      h = Mix(h, Bits(g->GetPosition().x));
      h = Mix(h, Bits(g->GetPosition().y));
      h = Mix(h, g->Contours().count());
    }
  }
  if (const DTCurveTransformation* curve = self.Curve()) {
    h = Mix(h, curve->Mode());
    h = Mix(h, Bits(curve->Alignment()));
    h = Mix(h, Bits(curve->Rotation()));
    h = Mix(h, Bits(curve->StartPoint().x));
    h = Mix(h, Bits(curve->StartPoint().y));
    const auto& points = curve->Polyline().points;
    h = Mix(h, points.count());
    for (uint32_t i = 0; i < points.count(); ++i) {
      h = Mix(h, Bits(points[i].x));
      h = Mix(h, Bits(points[i].y));
    }
  }
  if (self.Owner() != nullptr) h = Mix(h, self.Owner()->GetCurveStyle());
  return h;
}

// What a picture over `area` would be rendered from; never 0.
uint32_t Stamp(uint32_t content, int32_t kind, int32_t amount, int32_t direction,
               const IntRect& area, const DTMatrix& pass, const DTMatrix& placement,
               const DTRect& mapped) {
  uint32_t h = content;
  h = Mix(h, uint32_t(kind));
  h = Mix(h, uint32_t(amount));
  h = Mix(h, uint32_t(direction));
  h = Mix(h, uint32_t(area.right - area.left));
  h = Mix(h, uint32_t(area.bottom - area.top));
  for (float f :
       {pass.a, pass.b, pass.c, pass.d, placement.a, placement.b, placement.c, placement.d})
    h = Mix(h, Bits(f));
  h = Mix(h, Quantised(mapped.left - float(area.left)));
  h = Mix(h, Quantised(mapped.top - float(area.top)));
  h = Mix(h, Quantised(mapped.right - float(area.left)));
  h = Mix(h, Quantised(mapped.bottom - float(area.top)));
  return h == 0 ? 1 : h;
}

}  // namespace text_effect_passes_detail

// --- Setters -----------------------------------------------------------------------------

void CObjectPlacement::SetTextBlur(float v) {
  text_blur_ = v / kLayoutEm;
  if (v * kLayoutEm == 0.0f) FreePicture(&text_picture_);
}

void CObjectPlacement::SetTextDirectionalBlur(float v) {
  text_directional_blur_ = v / kLayoutEm;
  if (v * kLayoutEm == 0.0f) FreePicture(&text_picture_);
}

void CObjectPlacement::SetTextBlurDirection(float d) {
  text_blur_direction_ = d;
}

void CObjectPlacement::SetTextCompositeMethod(int16_t m) {
  text_composite_method_ = m;
}

void CObjectPlacement::SetShadowBlur(float v) {
  shadow_blur_ = v / kLayoutEm;
  // An inner shadow needs its plain coverage picture even unblurred.
  if (v * kLayoutEm == 0.0f && shadow_with_text_ == 0) FreePicture(&shadow_picture_);
}

void CObjectPlacement::SetShadowDirectionalBlur(float v) {
  shadow_directional_blur_ = v / kLayoutEm;
  if (v * kLayoutEm == 0.0f && shadow_with_text_ == 0) FreePicture(&shadow_picture_);
}

void CObjectPlacement::SetShadowBlurDirection(float d) {
  shadow_blur_direction_ = d;
}

void CObjectPlacement::SetShadowOpacity(float o) {
  shadow_opacity_ = o;
}

void CObjectPlacement::SetShadowCompositeMethod(int16_t m) {
  shadow_composite_method_ = m;
}

void CObjectPlacement::SetShadowFill(uint32_t fill) {
  shadow_fill_ = fill;
}

void CObjectPlacement::UpdateShadowFlags() {
  shadow_drawn_ = shadow_on_ != 0 ? 1 : 0;
  shadow_with_text_ = (shadow_on_ != 0 && shadow_only_ == 0) ? 1 : 0;
}

void CObjectPlacement::RefreshBounds() {
  // Only text placements have glyphs to bound; other kinds keep theirs.
  if (auto* text = dynamic_cast<CTextPlacement*>(this)) text->ComputeBounds(&bounds_);
}

// --- Blur passes ---------------------------------------------------------------------------

namespace text_effect_passes_detail {

// What both blur passes share: the area is worked out, the picture made or
// kept, the coverage rendered and `blur` applied. `margin_x` and `margin_y`
// grow the clipped area by the blur's spread.
template <class Blur>
bool RunBlurPass(CObjectPlacement* self, RasterBitmap** slot, IntRect* area,
                 const DTMatrix& transform, uint8_t* state, DTPoint offset, const IntRect* extra,
                 const DTRect& bounds, const IntRect& clip, int32_t margin_x, int32_t margin_y,
                 int32_t kind, int32_t amount, int32_t direction, Blur blur,
                 void (*release)(RasterBitmap**)) {
  RasterBitmap* old = *slot;
  *slot = nullptr;
  DTRect mapped = bounds;
  if (offset.x != 0.0f || offset.y != 0.0f) dt_rect_offset(&mapped, offset);
  dt_matrix_apply_rect(transform, &mapped);
  const bool has_bounds = !float_rect_is_empty(mapped);
  const bool has_extra = extra != nullptr && !IsEmpty(*extra);
  if (!has_bounds && !has_extra) {
    release(&old);
    return true;
  }
  IntRect b = has_bounds ? RoundOut(mapped) : *extra;
  if (has_bounds && has_extra) union_long_rect(&b, *extra);
  if (long_rects_disjoint(b, clip)) {
    release(&old);
    return true;
  }
  *state =
      (b.left < clip.left || b.top < clip.top || b.right > clip.right || b.bottom > clip.bottom)
          ? 1
          : 0;
  sect_long_rect(&b, clip);
  b.left -= margin_x;
  b.right += margin_x;
  b.top -= margin_y;
  b.bottom += margin_y;
  const int32_t width = b.right - b.left;
  const int32_t height = b.bottom - b.top;
  const uint32_t stamp =
      Stamp(ContentSignature(*self), kind, amount, direction, b, transform, self->Transform(),
            has_bounds ? mapped : DTRect{0.0f, 0.0f, 0.0f, 0.0f});
  if (old != nullptr && old->pixels != nullptr && uint32_t(old->user_value) == stamp &&
      area->left == b.left && area->top == b.top && area->right == b.right &&
      area->bottom == b.bottom) {
    *slot = old;
    return true;
  }
  RasterBitmap* picture = old;
  if (picture == nullptr || picture->pixels == nullptr || picture->width != width ||
      picture->height != height) {
    release(&old);
    picture = NewPicture(width, height);
    if (picture == nullptr) return false;
  }
  *area = b;
  pixel_view_fill<MaskPixel>(picture, 0);
  DTMatrix local = transform;
  dt_matrix_translate(&local, DTPoint{-float(b.left), -float(b.top)});
  self->RenderCoverage(offset, *picture, IntRect{0, 0, width, height}, local);
  blur(picture);
  picture->user_value = int32_t(stamp);
  *slot = picture;
  return true;
}

float PassScale(const DTMatrix& transform) {
  return dt_matrix_scale_factor(transform);
}

}  // namespace text_effect_passes_detail

bool CObjectPlacement::BlurPass(RasterBitmap** slot, IntRect* area, const DTMatrix& transform,
                                uint8_t* state, DTPoint offset, float amount,
                                const IntRect* extra) {
  using namespace text_effect_passes_detail;
  const float r = std::fabs(amount) * kLayoutEm * PassScale(transform);
  const int32_t radius = dt_float_to_fixed_truncated(r);
  const int32_t m = blur_margin(radius);
  return RunBlurPass(
      this, slot, area, transform, state, offset, extra, bounds_, draw_clip_, m, m, 1, radius, 0,
      [radius](RasterBitmap* picture) {
        if (radius != 0) pixel_view_blur<MaskPixel>(picture, radius);
      },
      &FreePicture);
}

bool CObjectPlacement::DirectionalBlurPass(RasterBitmap** slot, IntRect* area,
                                           const DTMatrix& transform, uint8_t* state,
                                           DTPoint offset, float length, float direction,
                                           const IntRect* extra) {
  using namespace text_effect_passes_detail;
  const float l = std::fabs(length) * kLayoutEm * PassScale(transform);
  const int32_t fixed_length = dt_float_to_fixed_truncated(l);
  const int32_t fixed_direction = dt_float_to_fixed_truncated(direction);
  int32_t dx = 0;
  int32_t dy = 0;
  motion_blur_extent(fixed_length, fixed_direction, &dx, &dy);
  return RunBlurPass(
      this, slot, area, transform, state, offset, extra, bounds_, draw_clip_, dx, dy, 2,
      fixed_length, fixed_direction,
      [fixed_length, fixed_direction](RasterBitmap* picture) {
        if (fixed_length != 0)
          pixel_view_motion_blur<MaskPixel>(picture, fixed_length, fixed_direction);
      },
      &FreePicture);
}

// --- Knock-out, copies and composites -------------------------------------------------------

void CObjectPlacement::KnockOutShadow(const RasterBitmap* text, const IntRect& text_area,
                                      RasterBitmap* shadow, const IntRect& shadow_area) {
  using namespace text_effect_passes_detail;
  if (shadow == nullptr || shadow->pixels == nullptr) return;
  // The picture no longer holds the plain shifted copy a later pass keeps.
  shadow->user_value = 0;
  if (text == nullptr || text->pixels == nullptr || long_rects_disjoint(text_area, shadow_area)) {
    pixel_view_fill<MaskPixel>(shadow, 0);
    return;
  }
  const IntRect o = Intersection(text_area, shadow_area);
  for (int32_t y = 0; y < shadow->height; ++y) {
    MaskPixel* s = pixel_view_row<MaskPixel>(*shadow, y);
    const int32_t py = shadow_area.top + y;
    const bool row_meets = py >= o.top && py < o.bottom;
    const MaskPixel* t = row_meets ? pixel_view_row<MaskPixel>(*text, py - text_area.top) : nullptr;
    for (int32_t x = 0; x < shadow->width; ++x) {
      const int32_t px = shadow_area.left + x;
      const uint32_t tv = (row_meets && px >= o.left && px < o.right) ? t[px - text_area.left] : 0;
      s[x] = MaskPixel((tv * (255u - s[x]) + 127u) / 255u);
    }
  }
}

void CObjectPlacement::CopyCoverage(const RasterBitmap* picture, const IntRect& area,
                                    const RasterBitmap& view, const IntRect& rect) {
  using namespace text_effect_passes_detail;
  if (picture == nullptr || picture->pixels == nullptr || !pixel_view_has_pixels(view)) return;
  const IntRect o = ViewOverlap(area, rect, view);
  if (IsEmpty(o)) return;
  const size_t n = size_t(o.right - o.left);
  for (int32_t y = o.top; y < o.bottom; ++y) {
    const MaskPixel* from =
        pixel_view_row<MaskPixel>(*picture, y - area.top) + (o.left - area.left);
    MaskPixel* to = pixel_view_row<MaskPixel>(view, y - rect.top) + (o.left - rect.left);
    std::memcpy(to, from, n);
  }
}

void CObjectPlacement::CompositeCoverage(const RasterBitmap* picture, const IntRect& area,
                                         const RasterBitmap& destination, const IntRect& rect,
                                         uint32_t fill, float opacity, int16_t method) {
  using namespace text_effect_passes_detail;
  if (picture == nullptr || picture->pixels == nullptr || !pixel_view_has_pixels(destination))
    return;
  const IntRect o = ViewOverlap(
      area, Intersection(rect, IntRect{0, 0, destination.width, destination.height}), destination);
  if (IsEmpty(o)) return;
  const int16_t kernel = text_composite_kernel(method);
  const int32_t weight = Opacity16(opacity);
  for (int32_t y = o.top; y < o.bottom; ++y) {
    const MaskPixel* coverage =
        pixel_view_row<MaskPixel>(*picture, y - area.top) + (o.left - area.left);
    uint32_t* row = pixel_view_row<ArgbPixel>(destination, y) + o.left;
    composite_colour_byte_coverage(row, fill, coverage, o.right - o.left, weight, kernel, o.left,
                                   y);
  }
}

bool CObjectPlacement::CompositeWithShadow(const RasterBitmap* text, const IntRect& text_area,
                                           const RasterBitmap& destination, const IntRect& rect,
                                           uint32_t text_fill, float text_opacity,
                                           const RasterBitmap* shadow, const IntRect& shadow_area,
                                           uint32_t shadow_fill, float shadow_opacity) {
  using namespace text_effect_passes_detail;
  if (text == nullptr || text->pixels == nullptr || !pixel_view_has_pixels(destination))
    return true;
  const IntRect o = ViewOverlap(
      text_area, Intersection(rect, IntRect{0, 0, destination.width, destination.height}),
      destination);
  if (IsEmpty(o)) return true;
  const int32_t width = o.right - o.left;
  uint32_t* colour = new (std::nothrow) uint32_t[size_t(width)];
  if (colour == nullptr) return false;
  const int16_t text_kernel = text_composite_kernel(text_composite_method_);
  const int16_t shadow_kernel = text_composite_kernel(shadow_composite_method_);
  const int32_t text_weight = Opacity16(text_opacity);
  const int32_t shadow_weight = Opacity16(shadow_opacity);
  const bool has_shadow = shadow != nullptr && shadow->pixels != nullptr;
  const IntRect s = has_shadow ? Intersection(shadow_area, o) : IntRect{0, 0, 0, 0};
  for (int32_t y = o.top; y < o.bottom; ++y) {
    std::fill(colour, colour + width, text_fill);
    composite_colour_uniform(shadow_kernel, shadow_weight, colour, shadow_fill, width, o.left, y);
    // Where the shifted copy covers the text, the text keeps its own colour.
    if (has_shadow && !IsEmpty(s) && y >= s.top && y < s.bottom) {
      const MaskPixel* copy =
          pixel_view_row<MaskPixel>(*shadow, y - shadow_area.top) + (s.left - shadow_area.left);
      composite_colour_byte_coverage(colour + (s.left - o.left), text_fill, copy, s.right - s.left,
                                     kFullOpacity, 0, s.left, y);
    }
    const MaskPixel* coverage =
        pixel_view_row<MaskPixel>(*text, y - text_area.top) + (o.left - text_area.left);
    uint32_t* row = pixel_view_row<ArgbPixel>(destination, y) + o.left;
    composite_colour_array_coverage(row, colour, coverage, width, text_weight, text_kernel, o.left,
                                    y);
  }
  delete[] colour;
  return true;
}

void CObjectPlacement::CoverageToTransparency(const RasterBitmap* picture, const IntRect& area,
                                              const RasterBitmap& view, const IntRect& rect) {
  using namespace text_effect_passes_detail;
  if (picture == nullptr || picture->pixels == nullptr || !pixel_view_has_pixels(view)) return;
  const IntRect o =
      ViewOverlap(area, Intersection(rect, IntRect{0, 0, view.width, view.height}), view);
  if (IsEmpty(o)) return;
  for (int32_t y = o.top; y < o.bottom; ++y) {
    const MaskPixel* coverage =
        pixel_view_row<MaskPixel>(*picture, y - area.top) + (o.left - area.left);
    uint32_t* row = pixel_view_row<ArgbPixel>(view, y) + o.left;
    for (int32_t x = 0; x < o.right - o.left; ++x)
      row[x] = (row[x] & 0x00FFFFFFu) | (uint32_t(255u - coverage[x]) << 24);
  }
}

// --- Pass drivers ---------------------------------------------------------------------------

namespace text_effect_passes_detail {

// The text set's blur pass, if it is blurred; with `plain`, an unblurred
// text is rendered into its picture as plain coverage. False when a picture
// could not be had.
bool TextBlurPass(CObjectPlacement* self, RasterBitmap** slot, IntRect* area, uint8_t* state,
                  const DTMatrix& transform, float direction, bool plain) {
  if (self->TextBlur() != 0.0f)
    return self->BlurPass(slot, area, transform, state, DTPoint{0.0f, 0.0f}, self->TextBlur(),
                          nullptr);
  if (self->TextDirectionalBlur() != 0.0f)
    return self->DirectionalBlurPass(slot, area, transform, state, DTPoint{0.0f, 0.0f},
                                     self->TextDirectionalBlur(), direction, nullptr);
  if (plain)
    return self->BlurPass(slot, area, transform, state, DTPoint{0.0f, 0.0f}, 0.0f, nullptr);
  return true;
}

bool ShadowBlurPass(CObjectPlacement* self, RasterBitmap** slot, IntRect* area, uint8_t* state,
                    const DTMatrix& transform, float direction, const IntRect* extra) {
  const DTPoint offset = self->GetShadowOffset();
  if (self->ShadowBlur() != 0.0f)
    return self->BlurPass(slot, area, transform, state, offset, self->ShadowBlur(), extra);
  if (self->ShadowDirectionalBlur() != 0.0f)
    return self->DirectionalBlurPass(slot, area, transform, state, offset,
                                     self->ShadowDirectionalBlur(), direction, extra);
  if (self->ShadowWithText() != 0)
    return self->BlurPass(slot, area, transform, state, offset, 0.0f, extra);
  return true;
}

}  // namespace text_effect_passes_detail

bool CObjectPlacement::RenderEffects(const RasterBitmap& destination, const IntRect& clip,
                                     const DTMatrix& transform, bool to_mask) {
  using namespace text_effect_passes_detail;
  RefreshBounds();
  if (float_rect_is_empty(bounds_) || (text_opacity_ == 0.0f && shadow_opacity_ == 0.0f))
    return true;
  draw_clip_ = clip;
  bool inner_shadow = false;
  if (shadow_drawn_ != 0) {
    const bool made =
        ShadowBlurPass(this, &shadow_picture_, &shadow_picture_area_, &shadow_picture_state_,
                       transform, shadow_blur_direction_, nullptr);
    inner_shadow = made && shadow_with_text_ != 0;
    if (made && shadow_with_text_ == 0 && shadow_opacity_ != 0.0f) {
      if (shadow_blur_ == 0.0f && shadow_directional_blur_ == 0.0f)
        RenderShadow(destination, clip, transform, to_mask);
      else
        CompositeCoverage(shadow_picture_, shadow_picture_area_, destination, clip, shadow_fill_,
                          shadow_opacity_, shadow_composite_method_);
    }
  }
  if (text_opacity_ == 0.0f) return true;
  const bool made = TextBlurPass(this, &text_picture_, &text_picture_area_, &text_picture_state_,
                                 transform, text_blur_direction_, false);
  if (text_blur_ > 0.0f || text_directional_blur_ > 0.0f) {
    if (!made) return true;
    // A shifted copy that misses the clip leaves no picture, and then the
    // whole text is in the inner shadow.
    if (inner_shadow) {
      CompositeWithShadow(text_picture_, text_picture_area_, destination, clip, text_fill_,
                          text_opacity_, shadow_picture_, shadow_picture_area_, shadow_fill_,
                          shadow_opacity_);
    } else {
      CompositeCoverage(text_picture_, text_picture_area_, destination, clip, text_fill_,
                        text_opacity_, text_composite_method_);
    }
  } else {
    RenderText(destination, clip, transform, to_mask, false);
  }
  return true;
}

bool CObjectPlacement::RenderEffectCoverage(const RasterBitmap& text_view,
                                            const RasterBitmap& shadow_view, const IntRect& rect,
                                            const DTMatrix& transform, bool* out_separate) {
  using namespace text_effect_passes_detail;
  ClearCoverage(text_view);
  ClearCoverage(shadow_view);
  if (out_separate != nullptr) *out_separate = shadow_with_text_ == 0;
  draw_clip_ = rect;
  if (float_rect_is_empty(bounds_)) return true;
  // The views show `rect` from their pixel (0, 0).
  DTMatrix local = transform;
  dt_matrix_translate(&local, DTPoint{-float(rect.left), -float(rect.top)});
  const IntRect local_clip{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  const bool text_blurred = text_blur_ != 0.0f || text_directional_blur_ != 0.0f;
  bool text_made = false;
  if (text_opacity_ != 0.0f) {
    text_made = TextBlurPass(this, &text_picture_, &text_picture_area_, &text_picture_state_,
                             transform, text_blur_direction_, shadow_with_text_ != 0);
    if (text_blurred || shadow_with_text_ != 0) {
      if (text_made) CopyCoverage(text_picture_, text_picture_area_, text_view, rect);
    } else {
      RenderCoverageAtOrigin(text_view, local_clip, local);
    }
  }
  if (shadow_drawn_ != 0 && shadow_opacity_ != 0.0f) {
    const bool with_text = shadow_with_text_ != 0;
    const RasterBitmap* text = (with_text && text_made) ? text_picture_ : nullptr;
    const bool made = ShadowBlurPass(this, &shadow_picture_, &shadow_picture_area_,
                                     &shadow_picture_state_, transform, shadow_blur_direction_,
                                     text != nullptr ? &text_picture_area_ : nullptr);
    if (with_text && made)
      KnockOutShadow(text, text_picture_area_, shadow_picture_, shadow_picture_area_);
    if (shadow_blur_ != 0.0f || shadow_directional_blur_ != 0.0f || with_text) {
      if (made) CopyCoverage(shadow_picture_, shadow_picture_area_, shadow_view, rect);
    } else {
      RenderShadowCoverage(shadow_view, local_clip, local);
    }
  }
  return true;
}

bool CObjectPlacement::RenderTextLayerPass(const RasterBitmap& destination, const IntRect& clip,
                                           const DTMatrix& transform) {
  using namespace text_effect_passes_detail;
  if (float_rect_is_empty(bounds_) || text_opacity_ == 0.0f) return true;
  draw_clip_ = clip;
  const bool made = TextBlurPass(this, &text_picture_, &text_picture_area_, &text_picture_state_,
                                 transform, text_blur_direction_, false);
  if (text_blur_ > 0.0f || text_directional_blur_ > 0.0f) {
    if (made) CoverageToTransparency(text_picture_, text_picture_area_, destination, clip);
    return true;
  }
  RenderText(destination, clip, transform, true, false);
  return true;
}

bool CObjectPlacement::RenderShadowLayerPass(const RasterBitmap& destination, const IntRect& clip,
                                             const DTMatrix& transform) {
  using namespace text_effect_passes_detail;
  if (float_rect_is_empty(bounds_) || shadow_opacity_ == 0.0f) return true;
  draw_clip_ = clip;
  if (shadow_drawn_ == 0) return true;
  const bool with_text = shadow_with_text_ != 0;
  bool text_made = false;
  if (with_text)
    text_made = TextBlurPass(this, &text_picture_, &text_picture_area_, &text_picture_state_,
                             transform, text_blur_direction_, true);
  const RasterBitmap* text = text_made ? text_picture_ : nullptr;
  const bool made = ShadowBlurPass(this, &shadow_picture_, &shadow_picture_area_,
                                   &shadow_picture_state_, transform, shadow_blur_direction_,
                                   text != nullptr ? &text_picture_area_ : nullptr);
  if (with_text && made)
    KnockOutShadow(text, text_picture_area_, shadow_picture_, shadow_picture_area_);
  if (shadow_blur_ != 0.0f || shadow_directional_blur_ != 0.0f || with_text) {
    if (made) CoverageToTransparency(shadow_picture_, shadow_picture_area_, destination, clip);
    return true;
  }
  RenderShadow(destination, clip, transform, true);
  return true;
}

// --- Effect margin --------------------------------------------------------------------------

void CObjectPlacement::GrowByEffectMargin(DTRect* r, bool shadow) const {
  if (float_rect_is_empty(*r)) return;
  const float blur = shadow ? shadow_blur_ : text_blur_;
  const bool directional = blur == 0.0f;
  const float amount =
      directional ? (shadow ? shadow_directional_blur_ : text_directional_blur_) : blur;
  if (amount > 0.0f) {
    const int32_t a = dt_float_to_fixed_truncated(amount * kLayoutEm);
    float mx = 0.0f;
    float my = 0.0f;
    if (directional) {
      int32_t dx = 0;
      int32_t dy = 0;
      const float direction = shadow ? shadow_blur_direction_ : text_blur_direction_;
      motion_blur_extent(a, dt_float_to_fixed_truncated(direction), &dx, &dy);
      mx = float(dx);
      my = float(dy);
    } else {
      mx = my = float(blur_margin(a));
    }
    r->left -= mx;
    r->right += mx;
    r->top -= my;
    r->bottom += my;
  }
  // The shadow's rectangle is where the shadow lies, blurred or not, so
  // every caller bounds it the same way.
  if (shadow) dt_rect_offset(r, shadow_offset_);
}
