#include "app/document/selection/SelectionPixels.h"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <new>
#include <vector>

#include "app/document/compositing/SelectionRows.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/MaskChannels.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Pigments.h"

namespace {

constexpr uint32_t kTop = 0xFF000000u;

uint16_t byte_weight(uint32_t byte) {
  return static_cast<uint16_t>((byte & 0xFFu) * 257u);
}

TilePicture* plane_or_null(TilePictureRef& plane) {
  return plane.IsValid() ? plane.GetPicture() : nullptr;
}

// A packed 10-bit triple with every channel scaled by m / 256.
uint32_t scale_density_triple(uint32_t v, uint32_t m) {
  return pack_10bit_triple((density_red(v) * int64_t(m)) >> 8, (density_green(v) * int64_t(m)) >> 8,
                           (density_blue(v) * int64_t(m)) >> 8);
}

// The extra planes of the target cleared by the mask bytes under one row.
struct ExtraPlanes {
  int16_t kind = 0;
  TilePicture* first = nullptr;   // watercolour deposit; liquid ink; depth
  TilePicture* second = nullptr;  // watercolour pigment; wet paint
  TilePicture* water = nullptr;   // watercolour only
  uint32_t depth_fill = 0;
};

void clear_extra_row(const ExtraPlanes& e, int16_t y, int16_t x, int32_t n, const uint32_t* mask,
                     std::vector<uint32_t>& row, bool* ok) {
  auto each = [&](TilePicture* plane, auto&& change) {
    if (plane == nullptr) return;
    if (!GetPictureRow(plane, y, x, int16_t(n), row.data())) {
      *ok = false;
      return;
    }
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t m = mask[i] >> 24;
      if (m != 255) row[size_t(i)] = change(row[size_t(i)], m);
    }
    *ok &= PutPictureRow(plane, y, x, int16_t(n), row.data());
  };
  if (e.kind == kFloaterWaterColour) {
    auto pigment = [](uint32_t v, uint32_t m) { return m == 0 ? 0u : scale_density_triple(v, m); };
    each(e.first, pigment);
    each(e.second, pigment);
    each(e.water, [](uint32_t v, uint32_t m) {
      if (m == 0) return 0u;
      return std::bit_cast<uint32_t>(std::bit_cast<float>(v) * (float(m) * (1.0f / 255.0f)));
    });
    return;
  }
  if (e.kind == kFloaterLiquidInk) {
    each(e.first, [](uint32_t v, uint32_t m) {
      constexpr float kEmpty = -0.5f;
      if (m == 0) return std::bit_cast<uint32_t>(kEmpty);
      const float f = std::bit_cast<float>(v);
      return std::bit_cast<uint32_t>(f + (1.0f - float(m) / 255.0f) * (kEmpty - f));
    });
    return;
  }
  const uint32_t fill = e.depth_fill;
  each(e.first, [fill](uint32_t v, uint32_t m) {
    if (m == 0) return fill;
    const int32_t f = int32_t(fill & 0xFFFFu), low = int32_t(v & 0xFFFFu);
    const int32_t moved = f + ((int32_t(m * 257 / 4) * (low - f)) >> 14);
    return (v & 0xFFFF0000u) | (uint32_t(moved) & 0xFFFFu);
  });
  const PigmentColourSettings* tables = pigment_colour_settings;
  each(e.second, [tables](uint32_t v, uint32_t m) {
    if (m == 0) return 0u;
    if (v == 0 || tables == nullptr || tables->absorption_table == nullptr ||
        tables->density_table == nullptr)
      return v;
    uint32_t out = v & kTop;
    for (int sh = 0; sh <= 16; sh += 8) {
      const int32_t l = tables->absorption_table[(v >> sh) & 0xFFu];
      out |= uint32_t(tables->density_table[(int32_t(m) * l) >> 8]) << sh;
    }
    return out;
  });
}

}  // namespace

bool make_rows(int32_t n, std::initializer_list<std::vector<uint32_t>*> rows) {
  if (!row_buffers_granted()) return false;
  try {
    for (std::vector<uint32_t>* r : rows) r->assign(size_t(std::max<int32_t>(n, 1)), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

SelectionPixelFaults& selection_pixel_faults() {
  static SelectionPixelFaults faults;
  return faults;
}

bool row_buffers_granted() {
  int32_t& left = selection_pixel_faults().row_buffers_before_refusal;
  if (left == 0) return false;
  if (left > 0) --left;
  return true;
}

bool offset_selection_mask(canvas* document, int32_t dh, int32_t dv) {
  if (document == nullptr || (dh == 0 && dv == 0)) return true;
  TilePicture* plane = colour_plane_of(document);
  if (plane == nullptr) return false;
  const int32_t w = document->width, h = document->height;
  std::vector<uint32_t> row(size_t(std::max<int32_t>(w, 1))), source(row.size());
  bool ok = true;
  // Moving up reads rows below the one written, moving down rows above:
  // walk so that no row is read after it was overwritten.
  const bool top_down = dv <= 0;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t y = top_down ? i : h - 1 - i;
    const int32_t sy = y - dv;
    std::fill(row.begin(), row.end(), 0xFF000000u);
    if (sy >= 0 && sy < h) {
      ok &= GetPictureRow(plane, int16_t(sy), 0, int16_t(w), source.data());
      for (int32_t x = 0; x < w; ++x) {
        const int32_t sx = x - dh;
        if (sx >= 0 && sx < w) row[size_t(x)] = source[size_t(sx)] & 0xFF000000u;
      }
    }
    ok &= PutPictureRowTopByte(plane, int16_t(y), 0, int16_t(w), row.data());
  }
  return ok;
}

namespace {

// A selected pixel (mask m < 255) becomes at least as transparent as it is
// selected: wholly when m is 0, else to 255 - m.
inline uint32_t erased_transparency(uint32_t m, uint32_t t) {
  if (m == 255 || t == 255) return t;
  return m == 0 ? 255 : std::max(255 - m, t);
}

// The rows of `area` (canvas coordinates) over a target whose pixel (x, y)
// lies on the canvas at (x + h, y + v) and which is w x h_ pixels: `erase`
// is given each row's canvas mask bytes and the target's row position.
template <typename EraseRow>
bool erase_rows(canvas* document, const QDRect& area, int32_t h, int32_t v, int32_t width,
                int32_t height, bool with_progress, EraseRow erase) {
  TilePicture* mask = colour_plane_of(document);
  if (mask == nullptr) return false;
  const int32_t top = std::max<int32_t>({area.top, v, 0});
  const int32_t left = std::max<int32_t>({area.left, h, 0});
  const int32_t bottom = std::min<int32_t>({area.bottom, v + height, document->height});
  const int32_t right = std::min<int32_t>({area.right, h + width, document->width});
  if (top >= bottom || left >= right) return true;
  const int32_t n = right - left;
  std::vector<uint32_t> under(static_cast<size_t>(n));
  if (with_progress) {
    TVXStringUTF8 caption;
    if (!localized_string(1, 47, &caption)) caption = "Filling";
    begin_progress(caption);
  }
  bool ok = true;
  for (int32_t y = top; y < bottom; ++y) {
    if (with_progress) update_progress(float(y - top) / float(bottom - top));
    if (!GetPictureRow(mask, int16_t(y), int16_t(left), int16_t(n), under.data())) {
      ok = false;
      continue;
    }
    ok &= erase(int16_t(y - v), int16_t(left - h), int16_t(n), under.data());
  }
  if (with_progress) end_progress();
  return ok;
}

}  // namespace

bool erase_selection_from_layer(canvas* document, layer* l, const QDRect& area,
                                bool with_progress) {
  if (document == nullptr || l == nullptr) return true;
  TilePicture* pixels = colour_plane_of(l);
  if (pixels == nullptr || colour_plane_of(document) == nullptr) return false;
  std::vector<uint32_t> row;
  return erase_rows(document, area, l->origin_h, l->origin_v, l->width, l->height, with_progress,
                    [&](int16_t y, int16_t x, int16_t n, const uint32_t* under) {
                      row.resize(size_t(n));
                      if (!GetPictureRow(pixels, y, x, n, row.data())) return false;
                      for (int16_t i = 0; i < n; ++i) {
                        const uint32_t t =
                            erased_transparency(under[i] >> 24, row[size_t(i)] >> 24);
                        row[size_t(i)] = (t << 24) | (row[size_t(i)] & 0x00FFFFFFu);
                      }
                      return PutPictureRow(pixels, y, x, n, row.data());
                    });
}

bool erase_selection_from_channel(canvas* document, mask_channel* channel, const QDRect& area,
                                  bool with_progress) {
  if (document == nullptr || channel == nullptr) return true;
  // A layer's channel lies over the canvas where the layer does.
  const auto* owner = dynamic_cast<const layer*>(channel->owner);
  const int32_t h = owner != nullptr ? owner->origin_h : 0;
  const int32_t v = owner != nullptr ? owner->origin_v : 0;
  std::vector<uint8_t> bytes;
  return erase_rows(document, area, h, v, channel->width, channel->height, with_progress,
                    [&](int16_t y, int16_t x, int16_t n, const uint32_t* under) {
                      bytes.resize(size_t(n));
                      if (!read_channel_bytes(channel, y, x, n, bytes.data())) return false;
                      for (int16_t i = 0; i < n; ++i)
                        bytes[size_t(i)] =
                            uint8_t(erased_transparency(under[i] >> 24, bytes[size_t(i)]));
                      return write_channel_bytes(channel, y, x, n, bytes.data());
                    });
}

bool blend_filter_result_through_selection(canvas* document, picture* target, const QDRect& area) {
  if (document == nullptr || target == nullptr) return true;
  TilePicture* plane = colour_plane_of(target);
  if (plane == nullptr) return false;
  const int32_t top = std::max<int32_t>(area.top, 0);
  const int32_t left = std::max<int32_t>(area.left, 0);
  const int32_t bottom = std::min<int32_t>(area.bottom, target->height);
  const int32_t right = std::min<int32_t>(area.right, target->width);
  if (top >= bottom || left >= right) return true;
  const auto n = int16_t(right - left);
  std::vector<uint32_t> result(static_cast<size_t>(n)), before(static_cast<size_t>(n));
  bool ok = true;
  for (int32_t y = top; y < bottom; ++y) {
    if (!GetPictureRow(plane, int16_t(y), int16_t(left), n, result.data())) {
      ok = false;
      continue;
    }
    read_row_before_change(document, int16_t(y), int16_t(left), n, before.data());
    if (!blend_row_in_selection(target, int16_t(y), int16_t(left), n, result.data(), before.data(),
                                true)) {
      ok = false;
      continue;
    }
    ok &= PutPictureRow(plane, int16_t(y), int16_t(left), n, result.data());
  }
  return ok;
}

bool clear_area_through_selection(canvas* document, picture* target, const QDRect& area,
                                  uint32_t value, bool through_selection, bool with_progress) {
  if (document == nullptr || target == nullptr) return true;
  TilePicture* pixels = colour_plane_of(target);
  TilePicture* mask = colour_plane_of(document);
  if (pixels == nullptr || mask == nullptr) return false;
  const bool is_canvas = target == document;
  const int32_t top = std::max<int32_t>(area.top, 0), left = std::max<int32_t>(area.left, 0);
  const int32_t bottom = std::min<int32_t>(area.bottom, target->height);
  const int32_t right = std::min<int32_t>(area.right, target->width);
  if (top >= bottom || left >= right) return true;
  const int32_t n = right - left;
  std::vector<uint32_t> row, under, old, extra;
  if (!make_rows(n, {&row, &under, &old, &extra})) return false;

  ExtraPlanes e;
  e.kind = target->kind;
  if (e.kind == kFloaterWaterColour) {
    e.first = plane_or_null(target->depth_plane);
    e.second = plane_or_null(target->wet_plane);
    e.water = plane_or_null(target->wet_paint_plane);
  } else if (e.kind == kFloaterLiquidInk) {
    e.first = plane_or_null(target->depth_plane);
  } else {
    e.first = plane_or_null(target->depth_plane);
    e.second = plane_or_null(target->wet_paint_plane);
    if (e.first != nullptr) e.depth_fill = GetPictureFillValue(e.first);
  }
  if (with_progress) {
    TVXStringUTF8 caption;
    localized_string(1, 47, &caption);
    begin_progress(caption);
  }
  const int16_t oh = is_canvas ? int16_t(0) : target->origin_h;
  const int16_t ov = is_canvas ? int16_t(0) : target->origin_v;
  const uint32_t value_t = value >> 24;
  bool ok = true;
  for (int32_t y = top; y < bottom; ++y) {
    const int16_t ty = int16_t(y), tx = int16_t(left);
    if (!GetPictureRow(pixels, ty, tx, int16_t(n), row.data())) {
      ok = false;
      continue;
    }
    // The mask under the row: the canvas's own top bytes, or the canvas
    // under the layer (outside the canvas nothing is selected).
    if (is_canvas) {
      std::copy(row.begin(), row.begin() + n, under.begin());
    } else {
      std::fill(under.begin(), under.end(), kTop);
      const int32_t cy = y + ov;
      if (cy >= 0 && cy < document->height) {
        const int32_t cl = std::max<int32_t>(left + oh, 0);
        const int32_t cr = std::min<int32_t>(right + oh, document->width);
        if (cl < cr && !GetPictureRow(mask, int16_t(cy), int16_t(cl), int16_t(cr - cl),
                                      under.data() + (cl - left - oh)))
          ok = false;
      }
    }
    if (through_selection) {
      for (int32_t i = 0; i < n; ++i) {
        uint32_t& p = row[size_t(i)];
        const uint32_t m = under[size_t(i)] >> 24;
        if (is_canvas) {
          if (m == 0)
            p = (value & ~kTop) | (p & kTop);
          else if (m != 255)
            p = lerp_rgb(value, p, byte_weight(m)) | (p & kTop);
          continue;
        }
        const uint32_t t = p >> 24;
        if (m == 0 || t == 255) {
          p = value;
        } else if (m != 255) {
          const int32_t moved =
              int32_t(value_t) + ((int32_t(m) * (int32_t(t) - int32_t(value_t)) + 128) >> 8);
          p = (uint32_t(moved) << 24) | (p & ~kTop);
        }
      }
      ok &= PutPictureRow(pixels, ty, tx, int16_t(n), row.data());
    } else {
      std::copy(row.begin(), row.begin() + n, old.begin());
      std::fill(row.begin(), row.begin() + n, value);
      ok &= blend_row_in_selection(target, ty, tx, int16_t(n), row.data(), old.data(), !is_canvas);
      ok &= PutPictureRow(pixels, ty, tx, int16_t(n), row.data());
    }
    clear_extra_row(e, ty, tx, n, under.data(), extra, &ok);
    if (with_progress) update_progress(float(y - top + 1) / float(bottom - top), false);
  }
  if (with_progress) end_progress();
  if (e.kind == kFloaterWaterColour || e.kind == kFloaterLiquidInk) {
    const QDRect done{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
    wet_layer_kind(e.kind).shade_rect(target, &done);
  }
  return ok;
}

namespace {

Status fill_current_layer(canvas* document, const QDRect* area, uint32_t colour, bool opaque) {
  if (document == nullptr) return Status::from_code(kVXErrUserCancelled);
  auto* l = dynamic_cast<layer*>(document->current_floater);
  TilePicture* pixels = colour_plane_of(l);
  if (l == nullptr || l->kind != kFloaterPixel || pixels == nullptr)
    return Status::from_code(kVXErrUserCancelled);
  const QDRect r = area != nullptr ? *area : l->bounds;
  // Canvas coordinates into the layer's planes, clipped to them.
  const int32_t top = std::max<int32_t>(r.top - l->origin_v, 0);
  const int32_t left = std::max<int32_t>(r.left - l->origin_h, 0);
  const int32_t bottom = std::min<int32_t>(r.bottom - l->origin_v, l->height);
  const int32_t right = std::min<int32_t>(r.right - l->origin_h, l->width);
  if (top >= bottom || left >= right) return Status::success();
  const int32_t n = right - left;
  std::vector<uint32_t> row;
  if (!make_rows(n, {&row})) return Status::alert(kAlertOutOfMemory);
  bool ok = true;
  for (int32_t y = top; y < bottom; ++y) {
    if (!GetPictureRow(pixels, int16_t(y), int16_t(left), int16_t(n), row.data())) {
      ok = false;
      continue;
    }
    if (opaque)
      make_row_opaque(n, row.data());
    else
      for (int32_t i = 0; i < n; ++i) row[size_t(i)] = (row[size_t(i)] & kTop) | (colour & ~kTop);
    ok &= PutPictureRow(pixels, int16_t(y), int16_t(left), int16_t(n), row.data());
  }
  invalidate_floater(document, l);
  // A row the tiles could not take is memory that could not be had.
  return ok ? Status::success() : Status::alert(kAlertOutOfMemory);
}

}  // namespace

Status fill_layer_colour_keep_alpha(canvas* document, const QDRect* area, uint32_t colour) {
  return fill_current_layer(document, area, colour, false);
}

Status make_layer_area_opaque(canvas* document, const QDRect* area) {
  return fill_current_layer(document, area, 0, true);
}

void make_row_opaque(int32_t n, uint32_t* d) {
  for (int32_t i = 0; i < n; ++i) d[i] &= ~kTop;
}

void blend_row_by_mask(int32_t n, uint32_t* d, const uint32_t* s, const uint32_t* m) {
  for (int32_t i = 0; i < n; ++i)
    d[i] = lerp_rgb(d[i], s[i], byte_weight(m[i] >> 24)) | (s[i] & kTop);
}

void blend_row_by_src_alpha(int32_t n, uint32_t* d, const uint32_t* s) {
  for (int32_t i = 0; i < n; ++i)
    d[i] = lerp_rgb(d[i], s[i], byte_weight(s[i] >> 24)) | (s[i] & kTop);
}

void blend_row_argb_by_mask(int32_t n, uint32_t* d, const uint32_t* s, const uint32_t* m) {
  for (int32_t i = 0; i < n; ++i) d[i] = lerp_argb(d[i], s[i], byte_weight(m[i] >> 24));
}

void blend_row_argb_by_mask_keep_low(int32_t n, uint32_t* d, const uint32_t* s, const uint32_t* m) {
  for (int32_t i = 0; i < n; ++i)
    d[i] = (lerp_argb(d[i], s[i], byte_weight(m[i] >> 24)) & ~0xFFu) | (s[i] & 0xFFu);
}

void blend_row_argb_by_low(int32_t n, uint32_t* d, const uint32_t* s) {
  for (int32_t i = 0; i < n; ++i)
    d[i] = (lerp_argb(d[i], s[i], byte_weight(s[i])) & ~0xFFu) | (s[i] & 0xFFu);
}
