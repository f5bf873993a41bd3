#include "app/services/EffectPreview.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "app/services/CursorManager.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace {

namespace pf = bw::platform;

constexpr uint32_t kBgraPixelFormat = 0x42475241;  // 'BGRA'

EffectPreview& state() {
  static EffectPreview preview;
  return preview;
}

int16_t rect_width(const QDRect& r) {
  return int16_t(r.right - r.left);
}
int16_t rect_height(const QDRect& r) {
  return int16_t(r.bottom - r.top);
}

// Half the source less half the preview, each half truncated, when the
// source is at least as large; the preview starts centred on the source.
int16_t centred_offset(int16_t source, int16_t preview) {
  return source >= preview ? int16_t(source / 2 - preview / 2) : int16_t(0);
}

uint32_t* pixels_of(PixMap* map) {
  return map != nullptr ? static_cast<uint32_t*>(map->base_address) : nullptr;
}

int16_t buffer_width(const EffectPreview& p) {
  return p.work != nullptr ? p.work->bounds.right : int16_t(0);
}
int16_t buffer_height(const EffectPreview& p) {
  return p.work != nullptr ? p.work->bounds.bottom : int16_t(0);
}

// The visible rectangle moved by the layer's position: where the picture's
// pixels are in its own coordinates.
QDRect moved_by_layer(const QDRect& r, const PreviewPicture& picture) {
  const QDPoint at = picture.layer_position();
  return QDRect{int16_t(r.top - at.v), int16_t(r.left - at.h), int16_t(r.bottom - at.v),
                int16_t(r.right - at.h)};
}

void whiten_beyond(uint32_t* buffer, int16_t width, int16_t height, const QDRect& visible) {
  const int16_t w = rect_width(visible);
  const int16_t h = rect_height(visible);
  for (int16_t y = 0; y < height; ++y) {
    uint32_t* row = buffer + ptrdiff_t(y) * width;
    std::fill(row + (y < h ? w : 0), row + width, kPreviewWhite);
  }
}

// The unprocessed view shown while the image is dragged: the display
// composite, or the mask as grey outside composite mode.
void fill_display_unprocessed(EffectPreview& p) {
  PreviewPicture* picture = nullptr;
  QDRect visible{};
  preview_source_rect(&picture, &visible, false);
  uint32_t* display = pixels_of(p.display);
  if (picture == nullptr || display == nullptr) return;
  const int16_t width = buffer_width(p);
  const int16_t w = rect_width(visible);
  const bool grey_mask = p.composite_mode == 0 && picture->mask_channel_current();
  std::vector<uint8_t> mask(size_t(std::max<int16_t>(w, 0)));
  for (int16_t y = 0; y < rect_height(visible); ++y) {
    uint32_t* row = display + ptrdiff_t(y) * width;
    const int16_t at_y = int16_t(visible.top + y);
    if (grey_mask) {
      picture->read_mask(at_y, visible.left, w, mask.data());
      for (int16_t x = 0; x < w; ++x) row[x] = uint32_t(mask[size_t(x)]) * 0x010101u;
    } else {
      picture->read_display_composite(at_y, visible.left, w, row);
    }
  }
  whiten_beyond(display, width, buffer_height(p), visible);
}

QDPoint local_point(const EffectPreview& p, int32_t h, int32_t v) {
  if (p.dialog != nullptr && p.dialog->window != nullptr)
    pf::GlobalToLocal(p.dialog->window, &h, &v);
  return QDPoint{pf::clamp_to_int16(v), pf::clamp_to_int16(h)};
}

bool inside(const QDRect& r, QDPoint at) {
  return at.h >= r.left && at.h < r.right && at.v >= r.top && at.v < r.bottom;
}

}  // namespace

EffectPreview& effect_preview() {
  return state();
}

void reset_effect_preview() {
  EffectPreview& p = state();
  dispose_argb_pixmap(p.display);
  dispose_argb_pixmap(p.work);
  p = EffectPreview{};
}

PixMap* new_pixmap_with_buffer(int16_t height, int16_t width) {
  if (height < 0 || width < 0) return nullptr;
  PixMap* map = new_argb_pixmap();
  if (map == nullptr) return nullptr;
  map->component_count = 3;
  map->pixel_format = kBgraPixelFormat;
  auto* block = new (std::nothrow) uint32_t[size_t(height) * size_t(width)]();
  if (block == nullptr) {
    dispose_argb_pixmap(map);
    return nullptr;
  }
  attach_pixmap_buffer(map, height, width, block);
  return map;
}

bool init_preview(LegacyDialog* dialog, PreviewPicture* picture, const QDRect& source,
                  const QDRect& preview, uint8_t layer_composite_option, uint8_t composite_mode,
                  bool keep_reference) {
  EffectPreview& p = state();
  // A preview left open by a dialog that did not dispose it.
  dispose_preview_buffers();
  // A reference left by an earlier dialog would name a picture that may be
  // gone: it is kept only when asked for again.
  p.reference = keep_reference ? picture : nullptr;
  p.preview_rect = preview;
  p.dialog = dialog;
  p.picture = picture;
  p.layer_composite_option = layer_composite_option;
  p.composite_mode = composite_mode;
  p.offset_h = centred_offset(rect_width(source), rect_width(preview));
  p.offset_v = centred_offset(rect_height(source), rect_height(preview));
  if (picture == nullptr) return true;
  p.display = new_pixmap_with_buffer(rect_height(preview), rect_width(preview));
  p.work = p.display != nullptr ? new_pixmap_with_buffer(rect_height(preview), rect_width(preview))
                                : nullptr;
  if (p.work == nullptr) {
    dispose_argb_pixmap(p.display);
    p.display = nullptr;
    p.picture = nullptr;
    return false;
  }
  p.source_rect = source;
  p.picking = 0;
  p.mask_lane = 3;
  return true;
}

void preview_source_rect(PreviewPicture** picture, QDRect* rect, bool reference) {
  EffectPreview& p = state();
  const int16_t w = std::min(rect_width(p.source_rect), rect_width(p.preview_rect));
  const int16_t h = std::min(rect_height(p.source_rect), rect_height(p.preview_rect));
  p.offset_h =
      std::clamp<int16_t>(p.offset_h, 0, std::max<int16_t>(0, rect_width(p.source_rect) - w));
  p.offset_v =
      std::clamp<int16_t>(p.offset_v, 0, std::max<int16_t>(0, rect_height(p.source_rect) - h));
  const int16_t top = int16_t(p.source_rect.top + p.offset_v);
  const int16_t left = int16_t(p.source_rect.left + p.offset_h);
  *rect = QDRect{top, left, int16_t(top + h), int16_t(left + w)};
  if (p.picture == nullptr)
    *picture = nullptr;
  else
    *picture = reference ? p.reference : p.picture;
}

uint32_t* preview_fill_source() {
  EffectPreview& p = state();
  uint32_t* work = pixels_of(p.work);
  if (p.picture == nullptr || work == nullptr) return nullptr;
  p.row_width = buffer_width(p);
  PreviewPicture* picture = nullptr;
  QDRect visible{};
  preview_source_rect(&picture, &visible, false);
  const int16_t w = rect_width(visible);
  const bool mask = p.composite_mode == 0 && picture->mask_channel_current();
  const QDRect own = p.composite_mode != 0 ? visible : moved_by_layer(visible, *picture);
  std::vector<uint8_t> values(size_t(std::max<int16_t>(w, 0)));
  const int lane_shift = std::clamp<int16_t>(p.mask_lane, 0, 3) * 8;
  for (int16_t y = 0; y < rect_height(visible); ++y) {
    uint32_t* row = work + ptrdiff_t(y) * p.row_width;
    if (p.composite_mode != 0) {
      picture->read_display_composite(int16_t(visible.top + y), visible.left, w, row);
    } else if (mask) {
      if (p.mask_lane == 0) picture->read_canvas(int16_t(own.top + y), own.left, w, row);
      picture->read_mask(int16_t(own.top + y), own.left, w, values.data());
      for (int16_t x = 0; x < w; ++x)
        row[x] = (row[x] & ~(0xFFu << lane_shift)) | (uint32_t(values[size_t(x)]) << lane_shift);
    } else {
      picture->read_pixels(int16_t(own.top + y), own.left, w, row);
    }
  }
  whiten_beyond(work, p.row_width, buffer_height(p), visible);
  return work;
}

int16_t preview_pad_row(int16_t row, int16_t first_column) {
  EffectPreview& p = state();
  uint32_t* work = pixels_of(p.work);
  if (work != nullptr && row >= 0 && row < buffer_height(p) && first_column < p.row_width) {
    uint32_t* line = work + ptrdiff_t(row) * p.row_width;
    std::fill(line + std::max<int16_t>(first_column, 0), line + p.row_width, kPreviewWhite);
  }
  return p.row_width;
}

void preview_blank_remaining_rows(int16_t next_row, int16_t /*rows_done*/) {
  EffectPreview& p = state();
  uint32_t* work = pixels_of(p.work);
  uint32_t* display = pixels_of(p.display);
  if (p.picture == nullptr || work == nullptr || display == nullptr) return;
  const int16_t width = buffer_width(p);
  const int16_t height = buffer_height(p);
  if (next_row < height)
    std::fill(work + ptrdiff_t(std::max<int16_t>(next_row, 0)) * width,
              work + ptrdiff_t(height) * width, kPreviewWhite);
  std::memcpy(display, work, size_t(width) * size_t(height) * 4);
  if (p.composite_mode != 0 || p.picture->mask_channel_current()) return;
  PreviewPicture* picture = nullptr;
  QDRect visible{};
  preview_source_rect(&picture, &visible, false);
  // The compositor places the layer itself: it is given document
  // coordinates and the layer's pixels in the layer's own.
  const int16_t w = rect_width(visible);
  for (int16_t y = 0; y < rect_height(visible); ++y)
    picture->composite_layer(int16_t(visible.top + y), visible.left, w, work + ptrdiff_t(y) * width,
                             p.layer_composite_option, display + ptrdiff_t(y) * width);
}

void draw_preview() {
  EffectPreview& p = state();
  if (p.dialog == nullptr || p.dialog->port == nullptr) return;
  LegacyPort& port = *p.dialog->port;
  const uint32_t* display = pixels_of(p.display);
  if (p.picture == nullptr || display == nullptr) {
    port_paint_rect(port, p.preview_rect, kPreviewNoneGrey);
    return;
  }
  const int16_t width = buffer_width(p);
  for (int16_t y = 0; y < buffer_height(p); ++y) {
    const int32_t py = p.preview_rect.top + y;
    if (py < 0 || py >= port.height) continue;
    for (int16_t x = 0; x < width; ++x) {
      const int32_t px = p.preview_rect.left + x;
      if (px < 0 || px >= port.width) continue;
      if (port.clipped && !inside(port.clip, QDPoint{int16_t(py), int16_t(px)})) continue;
      port.pixels[size_t(py) * size_t(port.width) + size_t(px)] =
          display[int32_t(y) * width + x] & 0x00FFFFFFu;
    }
  }
}

bool preview_track_click(const pf::EventRecord& event) {
  EffectPreview& p = state();
  if (p.picture == nullptr || p.display == nullptr) return false;
  QDPoint last = local_point(p, event.h, event.v);
  if (!inside(p.preview_rect, last)) return false;
  SetCursorById(kPreviewDragCursorId, false, nullptr);
  for (;;) {
    int32_t h = 0;
    int32_t v = 0;
    const int16_t answer = pf::TrackMouseLocation(&h, &v, nullptr);
    if (answer == pf::kMouseTrackReleased) break;
    const QDPoint now = local_point(p, h, v);
    if (now == last) continue;
    // The image follows the pointer.
    p.offset_h = pf::clamp_to_int16(int32_t(p.offset_h) - (now.h - last.h));
    p.offset_v = pf::clamp_to_int16(int32_t(p.offset_v) - (now.v - last.v));
    last = now;
    fill_display_unprocessed(p);
    draw_preview();
  }
  SetCursorById(kArrowCursorId, false, nullptr);
  invalidate_preview();
  return true;
}

void preview_adjust_cursor(const pf::EventRecord& event) {
  EffectPreview& p = state();
  if (p.picture == nullptr) return;
  if (!inside(p.preview_rect, local_point(p, event.h, event.v))) {
    SetCursorById(kArrowCursorId, false, nullptr);
    return;
  }
  const bool pick = p.picking != 0 && (event.modifiers & pf::kModifierCommand) != 0;
  SetCursorById(pick ? kPreviewPickCursorId : kPreviewDragCursorId, false, nullptr);
}

bool preview_pixel_at(QDPoint point, uint32_t* pixel) {
  EffectPreview& p = state();
  const uint32_t* display = pixels_of(p.display);
  if (display == nullptr || !inside(p.preview_rect, point)) return false;
  *pixel = display[int32_t(point.v - p.preview_rect.top) * buffer_width(p) +
                   (point.h - p.preview_rect.left)];
  return true;
}

void invalidate_preview() {
  EffectPreview& p = state();
  if (p.picture != nullptr && p.dialog != nullptr && p.dialog->port != nullptr)
    port_invalidate(*p.dialog->port, p.preview_rect);
}

void dispose_preview_buffers() {
  EffectPreview& p = state();
  if (p.picture == nullptr) return;
  dispose_argb_pixmap(p.display);
  dispose_argb_pixmap(p.work);
  p.display = nullptr;
  p.work = nullptr;
  p.picture = nullptr;
}

void set_preview_mask_lane(int16_t lane) {
  state().mask_lane = lane;
}

bw::platform::WindowRef preview_window() {
  const EffectPreview& p = state();
  return p.picture != nullptr && p.dialog != nullptr ? p.dialog->window : nullptr;
}
