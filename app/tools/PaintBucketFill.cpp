#include "app/tools/PaintBucketFill.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/TextureFetch.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/DragOutlines.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewState.h"
#include "app/services/InterfaceState.h"
#include "app/tools/PaintBucket.h"
#include "app/tools/ToolManager.h"
#include "app/tools/ToolMaterialSeams.h"
#include "foundation/VXToolbox.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"

namespace Quarn::Brushwerk::Tools {

namespace {

struct PaintBucketClickStore {
  PaintBucketClick click;
};
PaintBucketClickStore& bucket_click_store() {
  static PaintBucketClickStore store;
  return store;
}

layer* bucket_target_layer(canvas* document, picture* target) {
  return target != nullptr && target != document ? dynamic_cast<layer*>(target) : nullptr;
}

bool transparency_locked() {
  return layer_switches().preserve_transparency != 0;
}

QDRect bucket_whole_of(const picture* p) {
  return QDRect{0, 0, p->height, p->width};
}

QDRect bucket_qd_rect(const FillRect& r) {
  return QDRect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

// The rectangle held to the target and, for a layer, to the canvas under it.
QDRect clip_to_target(canvas* document, picture* target, const QDRect& rect) {
  QDRect r = qd_rect_intersect(rect, bucket_whole_of(target));
  if (layer* l = bucket_target_layer(document, target)) {
    QDRect on_canvas = qd_rect_offset(r, l->origin_h, l->origin_v);
    on_canvas = qd_rect_intersect(on_canvas, bucket_whole_of(document));
    r = qd_rect_offset(on_canvas, -l->origin_h, -l->origin_v);
  }
  return r;
}

uint16_t opacity_fraction(double opacity) {
  opacity = std::clamp(opacity, 0.0, 1.0);
  return static_cast<uint16_t>(std::min<int32_t>(65535, int32_t(opacity * 65536.0 + 0.5)));
}

// A layer pixel covered by the source with coverage a (0..255): the colour
// and its white amount move toward the source together.
uint32_t blend_into_layer_pixel(uint32_t pixel, uint32_t source, int32_t a) {
  if (a >= 255) return source & 0x00FFFFFFu;
  uint16_t w = 0, r = 0, g = 0, b = 0;
  if (!add_color_white_amount(pixel, a, &w, &r, &g, &b)) return pixel;
  const int32_t f = (a * 0x101) >> 1;
  auto toward = [f](uint16_t c, uint32_t s) {
    return int32_t(c) + (((int32_t(s) - int32_t(c)) * f + 0x4000) >> 15);
  };
  uint32_t out = 0;
  pack_color_white_amount(&out, w, toward(r, (source >> 16) & 0xFF),
                          toward(g, (source >> 8) & 0xFF), toward(b, source & 0xFF));
  return out;
}

// The mask channel being edited: its plane and where its pixel (0, 0) lies
// on the canvas.
struct FillChannel {
  void* entry = nullptr;
  int16_t kind = kChannelCanvas;
  TilePicture* plane = nullptr;
  int32_t origin_h = 0, origin_v = 0;
  bool is_mask() const {
    return kind == kChannelMask || kind == kChannelLayerBound2 || kind == kChannelLayerMask;
  }
};

int16_t channel_kind_of(canvas* document) {
  return current_channel_kind(document);
}

FillChannel bucket_channel_of(canvas* document) {
  FillChannel c;
  c.kind = channel_kind_of(document);
  if (!c.is_mask()) return c;
  c.entry = current_channel_object(document);
  if (c.entry != nullptr) c.plane = channel_entry_plane(c.entry);
  if (c.entry != nullptr) {
    const LongPoint o = channel_object_origin(c.entry);
    c.origin_h = o.x;
    c.origin_v = o.y;
  }
  return c;
}

bool bucket_has_selection(canvas* document, bool* floating) {
  *floating = false;
  return document != nullptr && document_has_active_selection(document, floating);
}

// The fill source's rows. Region passes ask in target coordinates; the
// clone source is read in canvas coordinates (the offset). The switches over
// every fill source or mode in this file are held to their whole family.
class FillSourceRows {
 public:
  FillSourceRows() = default;
  FillSourceRows(const FillSourceRows&) = delete;
  FillSourceRows& operator=(const FillSourceRows&) = delete;
  // A weave fill begun is ended on every path out of the pass.
  ~FillSourceRows() {
    if (weave_begun_) tool_material_services().weave_fill_end();
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch-enum"
  // `area` is what the pass fills (the weave's origin is its top-left).
  bool begin(int16_t source, uint32_t colour, int32_t dh, int32_t dv, const QDRect& area) {
    source_ = source;
    colour_ = colour & 0x00FFFFFFu;
    dh_ = dh;
    dv_ = dv;
    switch (static_cast<FillSource>(source)) {
      case kFillWithGradient: {
        const ToolMaterialServices& gradient = tool_material_services();
        if (gradient.render_gradient_row == nullptr) return false;
        if (gradient.build_gradient_ramp_table) gradient.build_gradient_ramp_table();
        return true;
      }
      case kFillWithCloneSource:
        return engine_host_store().clone_source != nullptr;
      case kFillWithWeave: {
        const ToolMaterialServices& weave = tool_material_services();
        if (weave.weave_fill_begin == nullptr || weave.weave_fill_row == nullptr ||
            weave.weave_fill_end == nullptr)
          return false;
        weave_begun_ = weave.weave_fill_begin(area.top, area.left, area.bottom, area.right);
        return weave_begun_;
      }
      case kFillWithColour:
      default:
        return true;
    }
  }
#pragma GCC diagnostic pop
  void row(int32_t x, int32_t y, int32_t n, uint32_t* out) const {
    switch (source_) {
      case kFillWithGradient:
        tool_material_services().render_gradient_row(out, x, y, n);
        break;
      case kFillWithCloneSource:
        std::fill(out, out + n, colour_);
        FetchTextureRow(int16_t(y + dv_), int16_t(x + dh_), int16_t(n), out);
        break;
      case kFillWithWeave:
        tool_material_services().weave_fill_row(y, x, n, out);
        break;
      default:
        std::fill(out, out + n, colour_);
        return;
    }
    for (int32_t i = 0; i < n; ++i) out[i] &= 0x00FFFFFFu;
  }

 private:
  int16_t source_ = 0;
  uint32_t colour_ = 0;
  int32_t dh_ = 0, dv_ = 0;
  bool weave_begun_ = false;
};

uint32_t current_fill_colour() {
  return engine_host_store().current_colour & 0x00FFFFFFu;
}

bool begin_source(FillSourceRows* rows, canvas* document, picture* target, const QDRect& area) {
  layer* l = bucket_target_layer(document, target);
  return rows->begin(paint_bucket_state().fill_source, current_fill_colour(),
                     l != nullptr ? l->origin_h : 0, l != nullptr ? l->origin_v : 0, area);
}

// Saves the rectangle (target coordinates) the pass is about to change.
// A gradient fill is fitted to what it covers before its rows are drawn:
// the fill's rectangle (target coordinates), or the region grown in it.
GradientFillRegion gradient_region_of(canvas* document, picture* target, const QDRect& r) {
  GradientFillRegion region;
  region.top = r.top;
  region.left = r.left;
  region.bottom = r.bottom;
  region.right = r.right;
  region.centre_h = int16_t((r.left + r.right) / 2);
  region.centre_v = int16_t((r.top + r.bottom) / 2);
  region.target = target;
  region.document = document;
  return region;
}

void fit_gradient_to_rect(canvas* document, picture* target, const QDRect& r) {
  const ToolMaterialServices& gradient = tool_material_services();
  if (paint_bucket_state().fill_source != kFillWithGradient || !gradient.setup_gradient_geometry)
    return;
  gradient.setup_gradient_geometry(gradient_region_of(document, target, r));
}

void fit_gradient_to_region(canvas* document, picture* target, const FillRegion& region,
                            const QDRect& r) {
  const ToolMaterialServices& gradient = tool_material_services();
  if (paint_bucket_state().fill_source != kFillWithGradient ||
      !gradient.setup_gradient_geometry_in_mask)
    return;
  GradientFillRegion fit = gradient_region_of(document, target, r);
  fit.mask = region.row(0);
  fit.mask_stride = int32_t(region.row_bytes());
  gradient.setup_gradient_geometry_in_mask(fit);
}

bool save_target_for_undo(canvas* document, picture* target, const QDRect& r, int16_t kind) {
  if (target == document) return save_rect_for_undo(document, r, kind);
  return save_floater_rect_for_undo(document, &r, kind);
}

template <typename T>
std::unique_ptr<T[]> bucket_row_buffer(int32_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(std::max(n, 1))]);
}

}  // namespace

// --- Rectangle passes ---

void fit_fill_gradient_to_rect(canvas* document, picture* target, const QDRect& rect) {
  fit_gradient_to_rect(document, target, rect);
}

bool fill_rect(canvas* document, picture* target, const QDRect& rect, double opacity,
               int16_t undo_kind) {
  TilePicture* plane = colour_plane_of(target);
  if (document == nullptr || plane == nullptr) return false;
  const QDRect r = clip_to_target(document, target, rect);
  if (qd_rect_empty(r)) return true;
  const int32_t w = r.right - r.left;
  auto existing = bucket_row_buffer<uint32_t>(w);
  auto source = bucket_row_buffer<uint32_t>(w);
  if (!existing || !source) return false;
  FillSourceRows rows;
  if (!begin_source(&rows, document, target, r)) return false;
  if (!save_target_for_undo(document, target, r, undo_kind)) return false;
  const uint16_t o = opacity_fraction(opacity);
  layer* l = bucket_target_layer(document, target);
  const bool whole = l != nullptr && !transparency_locked();
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if (o < 65535) ReadPictureRow(plane, y, r.left, w, existing.get());
    rows.row(r.left, y, w, source.get());
    if (!whole) {
      if (o < 65535)
        for (int32_t i = 0; i < w; ++i) source[i] = lerp_rgb(existing[i], source[i], o);
      PutPictureRowColor(plane, int16_t(y), r.left, int16_t(w), source.get());
    } else {
      const int32_t a = o >> 8;
      for (int32_t i = 0; i < w; ++i)
        source[i] = a == 255 ? source[i] : blend_into_layer_pixel(existing[i], source[i], a);
      WritePictureRow(plane, y, r.left, w, source.get());
    }
  }
  if (whole) update_layer_bounds(l, false);
  return true;
}

bool fill_rect_through_selection(canvas* document, picture* target, const QDRect& rect, bool invert,
                                 double opacity, int16_t undo_kind) {
  TilePicture* plane = colour_plane_of(target);
  TilePicture* canvas_plane = colour_plane_of(document);
  if (plane == nullptr || canvas_plane == nullptr) return false;
  const QDRect r = clip_to_target(document, target, rect);
  if (qd_rect_empty(r)) return true;
  const int32_t w = r.right - r.left;
  auto existing = bucket_row_buffer<uint32_t>(w);
  auto source = bucket_row_buffer<uint32_t>(w);
  auto mask = bucket_row_buffer<uint32_t>(w);
  if (!existing || !source || !mask) return false;
  FillSourceRows rows;
  if (!begin_source(&rows, document, target, r)) return false;
  if (!save_target_for_undo(document, target, r, undo_kind)) return false;
  const uint16_t o = opacity_fraction(opacity);
  layer* l = bucket_target_layer(document, target);
  const bool whole = l != nullptr && !transparency_locked();
  const int32_t dh = l != nullptr ? l->origin_h : 0, dv = l != nullptr ? l->origin_v : 0;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    ReadPictureRow(plane, y, r.left, w, existing.get());
    // The selection mask lives in the canvas's top bytes (0: selected).
    if (l != nullptr)
      ReadPictureRow(canvas_plane, y + dv, r.left + dh, w, mask.get());
    else
      std::copy(existing.get(), existing.get() + w, mask.get());
    rows.row(r.left, y, w, source.get());
    for (int32_t i = 0; i < w; ++i) {
      int32_t u = int32_t(mask[i] >> 24);
      if (invert) u = 255 - u;
      const uint32_t e = existing[i], s = source[i];
      if (u == 255 || o == 0) {
        source[i] = e;
        continue;
      }
      if (!whole) {
        uint32_t t = o == 65535 && u == 0 ? s : lerp_rgb(e, s, o);
        if (u > 0) t = lerp_rgb(e, t, uint16_t((255 - u) * 257));
        source[i] = (e & 0xFF000000u) | (t & 0x00FFFFFFu);
      } else {
        int32_t a = 255 - u;
        if (o < 65535) a = (int32_t(o) * (255 - u) + 0x8000) >> 16;
        source[i] = blend_into_layer_pixel(e, s, a);
      }
    }
    if (whole)
      WritePictureRow(plane, y, r.left, w, source.get());
    else
      PutPictureRowColor(plane, int16_t(y), r.left, int16_t(w), source.get());
  }
  if (whole) update_layer_bounds(l, false);
  return true;
}

bool fill_rect_in_channel(canvas* document, picture* target, const QDRect& rect, double opacity,
                          int16_t undo_kind) {
  const FillChannel channel = bucket_channel_of(document);
  if (channel.plane == nullptr)
    return fill_rect_through_selection(document, target, rect, false, opacity, undo_kind);
  TilePicture* canvas_plane = colour_plane_of(document);
  if (canvas_plane == nullptr) return false;
  // A mask channel is edited on the canvas itself.
  const QDRect r = clip_to_target(document, document, rect);
  if (qd_rect_empty(r)) return true;
  const int32_t w = r.right - r.left;
  auto values = bucket_row_buffer<uint32_t>(w);
  auto source = bucket_row_buffer<uint32_t>(w);
  auto mask = bucket_row_buffer<uint32_t>(w);
  if (!values || !source || !mask) return false;
  FillSourceRows rows;
  if (!begin_source(&rows, document, document, r)) return false;
  if (!save_rect_for_undo_ex(document, r, true, undo_kind)) return false;
  const uint16_t o = opacity_fraction(opacity);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const auto cy = int16_t(y - channel.origin_v), cx = int16_t(r.left - channel.origin_h);
    std::fill(values.get(), values.get() + w, 0u);
    ReadByteRowIntoChannel(channel.plane, cy, cx, int16_t(w), values.get(), 3, false);
    ReadPictureRow(canvas_plane, y, r.left, w, mask.get());
    rows.row(r.left, y, w, source.get());
    for (int32_t i = 0; i < w; ++i) {
      const int32_t u = int32_t(mask[i] >> 24);
      if (u == 255 || o == 0) continue;
      const uint32_t e = values[i] & 0xFF000000u;
      uint32_t t = uint32_t(colour_luminance(source[i])) << 24;
      if (o < 65535) t = lerp_argb(e, t, o) & 0xFF000000u;
      if (u > 0) t = lerp_argb(e, t, uint16_t((255 - u) * 257)) & 0xFF000000u;
      values[i] = t;
    }
    WriteByteRowFromChannel(channel.plane, cy, cx, int16_t(w), values.get(), 3, false);
  }
  return true;
}

bool fill_outside_rect(canvas* document, picture* target, const QDRect& bounds, const QDRect& hole,
                       int16_t undo_kind) {
  TilePicture* plane = colour_plane_of(target);
  if (document == nullptr || plane == nullptr) return false;
  const QDRect r = clip_to_target(document, target, bounds);
  if (qd_rect_empty(r)) return true;
  const int32_t w = r.right - r.left;
  auto source = bucket_row_buffer<uint32_t>(w);
  if (!source) return false;
  FillSourceRows rows;
  if (!begin_source(&rows, document, target, r)) return false;
  if (!save_target_for_undo(document, target, r, undo_kind)) return false;
  layer* l = bucket_target_layer(document, target);
  const bool whole = l != nullptr && !transparency_locked();
  auto write = [&](int32_t y, int32_t x0, int32_t x1) {
    if (x1 <= x0) return;
    const uint32_t* run = source.get() + (x0 - r.left);
    if (whole)
      WritePictureRow(plane, y, x0, x1 - x0, run);
    else
      PutPictureRowColor(plane, int16_t(y), int16_t(x0), int16_t(x1 - x0), run);
  };
  for (int32_t y = r.top; y < r.bottom; ++y) {
    rows.row(r.left, y, w, source.get());
    if (y >= hole.top && y < hole.bottom && hole.left < hole.right) {
      write(y, r.left, std::clamp<int32_t>(hole.left, r.left, r.right));
      write(y, std::clamp<int32_t>(hole.right, r.left, r.right), r.right);
    } else {
      write(y, r.left, r.right);
    }
  }
  if (whole) update_layer_bounds(l, false);
  return true;
}

bool fill_canvas_rect_with_value(canvas* document, const QDRect& rect, uint32_t value,
                                 bool through_selection) {
  TilePicture* plane = colour_plane_of(document);
  if (plane == nullptr) return false;
  const QDRect r = qd_rect_intersect(rect, bucket_whole_of(document));
  if (qd_rect_empty(r)) return true;
  const int32_t w = r.right - r.left;
  auto row = bucket_row_buffer<uint32_t>(w);
  if (!row) return false;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    ReadPictureRow(plane, y, r.left, w, row.get());
    for (int32_t i = 0; i < w; ++i) {
      const uint32_t e = row[i];
      const uint32_t u = e >> 24;  // 0: selected
      uint32_t t = value & 0x00FFFFFFu;
      if (through_selection && u != 0) t = u == 255 ? e : lerp_rgb(e, t, uint16_t((255 - u) * 257));
      row[i] = (e & 0xFF000000u) | (t & 0x00FFFFFFu);
    }
    PutPictureRowColor(plane, int16_t(y), r.left, int16_t(w), row.get());
  }
  invalidate_picture_rect(document, r);
  return true;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch-enum"
bool draw_fill_source_preview(uint32_t* buffer, int32_t stride, const QDRect& rect,
                              int16_t message) {
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (message != kFillPreviewDraw || buffer == nullptr || w <= 0 || h <= 0 || stride < w)
    return false;
  const ToolMaterialServices& src = tool_material_services();
  switch (static_cast<FillSource>(paint_bucket_state().fill_source)) {
    case kFillWithColour:
      for (int32_t y = 0; y < h; ++y)
        std::fill(buffer + size_t(y) * size_t(stride), buffer + size_t(y) * size_t(stride) + w,
                  current_fill_colour());
      return true;
    case kFillWithGradient: {
      // A 64 x 64 gradient; the rectangle shows its middle.
      constexpr int32_t kSide = 64;
      constexpr size_t kPixels = size_t(kSide) * kSide;
      if (src.render_gradient_thumbnail == nullptr) return false;
      auto image = bucket_row_buffer<uint32_t>(int32_t(kPixels));
      if (!image) return false;
      std::fill(image.get(), image.get() + kPixels, 0u);
      src.render_gradient_thumbnail(image.get(), kSide, kSide);
      const int32_t x0 = (kSide - std::min(w, kSide)) / 2, y0 = (kSide - std::min(h, kSide)) / 2;
      for (int32_t y = 0; y < std::min(h, kSide); ++y) {
        const uint32_t* row = image.get() + size_t(y0 + y) * kSide;
        std::copy(row + x0, row + x0 + std::min(w, kSide), buffer + size_t(y) * size_t(stride));
      }
      return true;
    }
    case kFillWithCloneSource: {
      picture* clone = picture_globals().clone_source;
      TilePicture* plane = colour_plane_of(clone);
      if (plane == nullptr || rect.left < 0 || rect.top < 0 || rect.right > clone->width ||
          rect.bottom > clone->height)
        return false;
      for (int32_t y = 0; y < h; ++y)
        ReadPictureRow(plane, rect.top + y, rect.left, w, buffer + size_t(y) * size_t(stride));
      return true;
    }
    case kFillWithWeave: {
      // The weave from its origin, as a fill of the rectangle would start.
      if (src.weave_fill_begin == nullptr || src.weave_fill_row == nullptr ||
          src.weave_fill_end == nullptr ||
          !src.weave_fill_begin(0, 0, int16_t(std::min(h, 32767)), int16_t(std::min(w, 32767))))
        return false;
      for (int32_t y = 0; y < h; ++y)
        src.weave_fill_row(y, 0, w, buffer + size_t(y) * size_t(stride));
      src.weave_fill_end();
      return true;
    }
    default:
      return false;
  }
}
#pragma GCC diagnostic pop

// --- The region fill of modes 2 and 3 ---

namespace {

struct RegionBinding {
  TilePicture* plane = nullptr;
  FillChannel channel;
  FillSourceRows rows;
};

uint32_t region_read_colour(void* c, int32_t x, int32_t y) {
  return GetPicturePixel(static_cast<RegionBinding*>(c)->plane, int16_t(y), int16_t(x));
}
uint32_t region_read_channel(void* c, int32_t x, int32_t y) {
  const FillChannel& ch = static_cast<RegionBinding*>(c)->channel;
  return GetPictureByte(ch.plane, int16_t(y - ch.origin_v), int16_t(x - ch.origin_h));
}
void region_source_row(void* c, int32_t x, int32_t y, int32_t n, uint32_t* out) {
  static_cast<RegionBinding*>(c)->rows.row(x, y, n, out);
}
void region_write_colour(void* c, int32_t x, int32_t y, int32_t n, const uint32_t* px) {
  PutPictureRowColor(static_cast<RegionBinding*>(c)->plane, int16_t(y), int16_t(x), int16_t(n), px);
}
void region_write_pixels(void* c, int32_t x, int32_t y, int32_t n, const uint32_t* px) {
  WritePictureRow(static_cast<RegionBinding*>(c)->plane, y, x, n, px);
}
void region_write_channel(void* c, int32_t x, int32_t y, int32_t n, const uint8_t* bytes) {
  const FillChannel& ch = static_cast<RegionBinding*>(c)->channel;
  auto words = bucket_row_buffer<uint32_t>(n);
  if (!words) return;
  for (int32_t i = 0; i < n; ++i) words[i] = uint32_t(bytes[i]) << 24;
  WriteByteRowFromChannel(ch.plane, int16_t(y - ch.origin_v), int16_t(x - ch.origin_h), int16_t(n),
                          words.get(), 3, false);
}

enum class RegionResult { kFilled, kOutOfMemory, kSourceMissing };

// Grows the region from (x, y) and fills it; `span_memory_failed` tells
// whether the search dropped spans.
RegionResult fill_region_at(canvas* document, picture* target, const FillChannel& channel,
                            int32_t x, int32_t y, bool threshold, bool* span_memory_failed,
                            QDRect* filled) {
  PaintBucketState& s = paint_bucket_state();
  RegionBinding binding;
  binding.plane = colour_plane_of(target);
  binding.channel = channel;
  const bool on_channel = channel.plane != nullptr;
  FillTarget t;
  t.width = target->width;
  t.height = target->height;
  t.channel_target = on_channel;
  t.transparent_seed = paint_bucket_click().transparent_seed && target != document;
  t.read_colour = &region_read_colour;
  t.read_channel = on_channel ? &region_read_channel : nullptr;
  t.context = &binding;
  FillRegion region;
  if (!region.allocate(t)) return RegionResult::kOutOfMemory;
  FillMatch match;
  match.limit = s.match_limit;
  match.threshold = static_cast<uint8_t>(std::clamp<int32_t>(s.mask_threshold_byte, 0, 255));
  match.limit_rect = s.limit;
  const bool soft = !on_channel && !threshold && (s.antialias != 0 || s.feather != 0);
  if (threshold) {
    s.match_kind = static_cast<int16_t>(FillMatchKind::kThreshold);
    match.kind = FillMatchKind::kThreshold;
    region.span_fill(x, y, match);
  } else {
    const bool exact = s.tolerance == 0 && s.feather == 0 && s.antialias == 0;
    s.match_kind = static_cast<int16_t>(exact ? FillMatchKind::kExact : FillMatchKind::kDistance);
    match.kind = static_cast<FillMatchKind>(s.match_kind);
    region.search_by_colour(x, y, match);
    if (soft && s.antialias != 0) region.dilate(match.limit_rect);
  }
  *span_memory_failed = region.span_memory_failed();
  const FillRect& b = region.bounds();
  QDRect r = qd_rect_intersect(bucket_qd_rect(b), bucket_whole_of(target));
  *filled = r;
  if (qd_rect_empty(r)) return RegionResult::kFilled;
  if (!binding.rows.begin(s.fill_source, current_fill_colour(), 0, 0, r))
    return RegionResult::kSourceMissing;
  fit_gradient_to_region(document, target, region, r);
  const bool saved = on_channel ? save_rect_for_undo_ex(document, r, true, kUndoPaintBucket)
                                : save_target_for_undo(document, target, r, kUndoPaintBucket);
  if (!saved) return RegionResult::kOutOfMemory;
  FillRowWriter w;
  w.source_row = &region_source_row;
  w.write_colour = &region_write_colour;
  w.write_pixels = &region_write_pixels;
  w.write_channel = &region_write_channel;
  w.context = &binding;
  bool ok = false;
  if (on_channel || (!threshold && !soft))
    ok = region.fill_hard(w);
  else if (threshold)
    ok = region.fill_by_threshold(w, target != document && !transparency_locked());
  else
    ok = region.fill_soft(w, s.tolerance, s.feather, s.antialias != 0);
  return ok ? RegionResult::kFilled : RegionResult::kOutOfMemory;
}

bool bucket_point_in(const QDRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch-enum"
bool run_fill(int32_t x, int32_t y, bool pick_by_pixel) {
  PaintBucketClick& c = bucket_click_store().click;
  PaintBucketState& s = paint_bucket_state();
  canvas* document = c.document;
  picture* target = c.target;
  if (document == nullptr || target == nullptr || colour_plane_of(target) == nullptr) return false;
  const FillChannel channel = bucket_channel_of(document);
  set_document_cursor(kCursorFillRunning);
  if (target->width <= 0 || target->height <= 0) return false;
  x = std::clamp<int32_t>(x, 0, target->width - 1);
  y = std::clamp<int32_t>(y, 0, target->height - 1);
  c.x = x;
  c.y = y;
  if (s.fill_source == kFillWithCloneSource && engine_host_store().clone_source == nullptr) {
    show_document_alert(kAlertFillWithoutCloneSource);
    set_document_cursor(kCursorFillReset);
    return false;
  }
  layer* l = bucket_target_layer(document, target);
  const int32_t dh = l != nullptr ? l->origin_h : 0, dv = l != nullptr ? l->origin_v : 0;
  const QDRect canvas_bounds = bucket_whole_of(document);
  auto in_target = [&](const QDRect& r) { return qd_rect_offset(r, -dh, -dv); };
  bool floating = false;
  bucket_has_selection(document, &floating);
  const QDRect floating_bounds = document->marquee_rect;
  QDRect filled = canvas_bounds;  // in canvas coordinates
  bool ok = true;
  bool changed = true;
  bool span_failed = false;

  // The old click records decide the selection modes by the selected
  // outlines: 1 fill, 0 only beep, and the inversion. The vector outlines
  // are not built yet: a document has none selected and its outline
  // selection flag is clear, so only a shown marquee fills, inverted.
  auto outline_rule = [&](bool* invert, QDRect* rect) -> bool {
    if (document->marquee_shown == 0) return false;
    *rect = canvas_bounds;
    *invert = true;
    return true;
  };

  switch (static_cast<FillMode>(s.what_to_fill)) {
    case kFillSelection:
    case kFillMaskSelection: {
      bool invert = false;
      QDRect rect = canvas_bounds;
      bool fill = true;
      if (pick_by_pixel) {
        const uint32_t m =
            GetPicturePixel(colour_plane_of(document), int16_t(y + dv), int16_t(x + dh)) >> 24;
        invert = m >= 128;  // half inside counts as outside
        rect = invert ? canvas_bounds : document->marquee_rect;
        if (s.what_to_fill == kFillMaskSelection && invert) fill = false;
      } else {
        fill = outline_rule(&invert, &rect);
        if (!fill) Beep(1);
      }
      if (!fill) {
        changed = false;
        break;
      }
      filled = rect;
      fit_gradient_to_rect(document, target, in_target(rect));
      if (s.what_to_fill == kFillSelection)
        ok = fill_rect_through_selection(document, target, in_target(rect), invert, 1.0,
                                         kUndoPaintBucket);
      else
        ok = fill_rect_in_channel(document, target, in_target(rect), 1.0, kUndoPaintBucket);
      if (!ok) show_document_alert(kAlertOutOfMemory);
      break;
    }
    case kFillRegion:
    case kFillMaskThreshold: {
      QDRect region{0, 0, 0, 0};
      const RegionResult result =
          fill_region_at(document, target, channel.plane != nullptr ? channel : FillChannel{}, x, y,
                         s.what_to_fill == kFillMaskThreshold, &span_failed, &region);
      filled = qd_rect_offset(region, dh, dv);
      if (result == RegionResult::kSourceMissing) {
        set_document_cursor(kCursorFillReset);
        return false;
      }
      ok = result == RegionResult::kFilled;
      if (!ok) {
        if (!user_cancelled()) show_document_alert(kAlertOutOfMemory);
      }
      break;
    }
    case kFillFloatingSelection:
      if (floating && bucket_point_in(floating_bounds, x + dh, y + dv)) {
        filled = floating_bounds;
        fit_gradient_to_rect(document, target, in_target(floating_bounds));
        ok = fill_rect(document, target, in_target(floating_bounds), 1.0, kUndoPaintBucket);
      } else if (floating) {
        fit_gradient_to_rect(document, target, in_target(canvas_bounds));
        ok = fill_outside_rect(document, target, in_target(canvas_bounds),
                               in_target(floating_bounds), kUndoPaintBucket);
      } else {
        fit_gradient_to_rect(document, target, in_target(canvas_bounds));
        ok = fill_rect(document, target, in_target(canvas_bounds), 1.0, kUndoPaintBucket);
      }
      if (!ok) show_document_alert(kAlertOutOfMemory);
      break;
    case kFillMaskFloating:
      if (floating && bucket_point_in(floating_bounds, x + dh, y + dv)) {
        filled = floating_bounds;
        fit_gradient_to_rect(document, target, in_target(floating_bounds));
        ok = fill_rect_in_channel(document, target, in_target(floating_bounds), 1.0,
                                  kUndoPaintBucket);
        if (!ok) show_document_alert(kAlertOutOfMemory);
      } else {
        changed = false;
      }
      break;
    case kFillWholeCanvas:
    default:
      fit_gradient_to_rect(document, target, in_target(canvas_bounds));
      ok = fill_rect(document, target, in_target(canvas_bounds), 1.0, kUndoPaintBucket);
      if (!ok) show_document_alert(kAlertOutOfMemory);
      break;
  }
  if (ok && changed) {
    finish_undo_entry();
    invalidate_picture_rect(document, qd_rect_intersect(filled, canvas_bounds));
    mark_document_changed(document);
    if (l != nullptr && !transparency_locked()) update_layer_bounds(l, false);
    update_document_menus();
  }
  set_document_cursor(kCursorFillReset);
  if (span_failed) Beep(1);
  return ok;
}
#pragma GCC diagnostic pop

// --- The click ---

const PaintBucketClick& paint_bucket_click() {
  return bucket_click_store().click;
}

namespace {

// The view point snapped to the guides, in target coordinates.
void view_to_target(const DocEventContext& event, canvas* document, picture* target, int32_t* x,
                    int32_t* y) {
  QDPoint p{int16_t(event.where.v), int16_t(event.where.h)};
  if (document->guides != nullptr && document->guides->shown != 0 && document->guides->snap != 0)
    hit_test_guides(document, &p);
  const QDPoint pic = canvas_view_to_picture(document, p);
  *x = pic.h;
  *y = pic.v;
  if (layer* l = bucket_target_layer(document, target)) {
    *x -= l->origin_h;
    *y -= l->origin_v;
  }
}

void whole_target_limit(const picture* target) {
  PaintBucketState& s = paint_bucket_state();
  s.limit = {0, 0, target->height, target->width};
  s.target_width = target->width;
  s.target_height = target->height;
}

}  // namespace

bool fill_tool_click(const DocEventContext& event, bool playback) {
  PaintBucketClick& c = bucket_click_store().click;
  PaintBucketState& s = paint_bucket_state();
  canvas* document = event.document;
  if (document == nullptr || colour_plane_of(document) == nullptr) return false;
  c = PaintBucketClick{};
  c.document = document;
  c.target = document;
  const int16_t channel = channel_kind_of(document);
  const bool on_mask =
      channel == kChannelMask || channel == kChannelLayerBound2 || channel == kChannelLayerMask;
  bool floating = false;
  if (on_mask) {
    const bool selection = bucket_has_selection(document, &floating);
    s.what_to_fill = !selection ? kFillRegion : floating ? kFillMaskFloating : kFillMaskSelection;
  } else {
    if (cruiser* f = document->current_floater) {
      if (f->kind == kFloaterGroup) return false;
      // Other kinds take the fill once the plug-in host's commit of the
      // dynamic layers has made them pixels (not built yet).
      if (f->kind != kFloaterPixel) return false;
      auto* l = dynamic_cast<layer*>(document->current_floater);
      if (l == nullptr || colour_plane_of(l) == nullptr) return false;
      c.target = l;
    }
    const bool selection = bucket_has_selection(document, &floating);
    if (s.layer_option == 1)
      s.what_to_fill = kFillMaskThreshold;
    else
      s.what_to_fill = !selection ? kFillRegion
                       : floating ? kFillFloatingSelection
                                  : kFillSelection;
  }
  picture* target = c.target;
  if (!playback) {
    whole_target_limit(target);
    c.view_h = event.where.h;
    c.view_v = event.where.v;
    c.frame = QDRect{int16_t(event.where.v), int16_t(event.where.h), int16_t(event.where.v + 1),
                     int16_t(event.where.h + 1)};
    view_to_target(event, document, target, &c.x, &c.y);
  } else {
    const FillRect kept = s.limit;
    whole_target_limit(target);
    if (s.limit_set_by_script) s.limit = kept;
    c.x = event.where.h;
    c.y = event.where.v;
  }
  if (s.what_to_fill == kFillRegion) {
    const auto px = int16_t(std::clamp<int32_t>(c.x, 0, std::max(target->width - 1, 0)));
    const auto py = int16_t(std::clamp<int32_t>(c.y, 0, std::max(target->height - 1, 0)));
    uint32_t pixel = GetPicturePixel(colour_plane_of(target), py, px);
    c.transparent_seed = false;
    if (target != document && engine_host_store().keep_mask_byte == 0 && (pixel >> 24) >= 250) {
      pixel = transparency_map_entry(uint8_t(pixel >> 24));
      c.transparent_seed = true;
    }
    if (!on_mask && fill_locked_out(pixel)) return false;
  }
  if (playback) {
    run_fill(c.x, c.y, true);
    record_paint_bucket_click(c.x, c.y);
    c.transparent_seed = false;
    return false;
  }
  if (s.what_to_fill != kFillRegion && s.what_to_fill != kFillMaskThreshold) {
    set_document_cursor(kCursorFillBusy);
    run_fill(c.x, c.y, true);
    record_paint_bucket_options_5();
    record_paint_bucket_click(c.x, c.y);
    return false;
  }
  set_document_cursor(kCursorFillTracking);
  c.frame_shown = false;
  return true;
}

void fill_tool_drag(const DocEventContext& event) {
  PaintBucketClick& c = bucket_click_store().click;
  if (c.document == nullptr || c.target == nullptr) return;
  int32_t x = 0, y = 0;
  view_to_target(event, c.document, c.target, &x, &y);
  FillRect limit;
  const bool shown = fill_drag_limit(c.x, c.y, x, y, &limit);
  // The frame is an outline over the view: the old one goes, a new one is
  // shown only around a rectangle that is not empty.
  if (c.frame_shown) draw_drag_outline(event.view, QDRect{0, 0, 0, 0}, true, kOutlineViewRect);
  if (shown) {
    paint_bucket_state().limit = limit;
    QDRect on_canvas = bucket_qd_rect(limit);
    if (layer* l = bucket_target_layer(c.document, c.target))
      on_canvas = qd_rect_offset(on_canvas, l->origin_h, l->origin_v);
    draw_drag_outline(event.view, on_canvas, false, kOutlineViewRect);
  }
  // The frame in the view, symmetric about the click as the limit is.
  const int32_t dh = std::abs(event.where.h - c.view_h), dv = std::abs(event.where.v - c.view_v);
  c.frame = QDRect{int16_t(c.view_v - dv), int16_t(c.view_h - dh), int16_t(c.view_v + dv),
                   int16_t(c.view_h + dh)};
  c.frame_shown = shown;
}

void fill_tool_release(const DocEventContext& event) {
  PaintBucketClick& c = bucket_click_store().click;
  PaintBucketState& s = paint_bucket_state();
  if (c.document == nullptr || c.target == nullptr) return;
  if (c.frame_shown) draw_drag_outline(event.view, QDRect{0, 0, 0, 0}, true, kOutlineViewRect);
  c.frame_shown = false;
  s.limit = fill_release_limit(s.limit, c.frame.right - c.frame.left, c.frame.bottom - c.frame.top,
                               c.target->width, c.target->height);
  set_document_cursor(kCursorFillBusy);
  run_fill(c.x, c.y, true);
  record_paint_bucket_options_5();
  record_paint_bucket_limit_rect();
  record_paint_bucket_click(c.x, c.y);
  c.transparent_seed = false;
}

bool play_paint_bucket_click_3(int16_t x, int16_t y) {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  DocEventContext event;
  event.document = document;
  event.where = {y, x};
  event.flags = kToolEventPlayback;
  ToolManager& manager = GetToolManager();
  if (!manager.push_temporary_tool(kFillTool)) return false;
  manager.GetCurrentTool()->MouseDown(event);
  manager.pop_temporary_tool();
  return true;
}

bool play_paint_bucket_click(int16_t x, int16_t y) {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  PaintBucketClick& c = bucket_click_store().click;
  PaintBucketState& s = paint_bucket_state();
  c = PaintBucketClick{};
  c.document = document;
  auto* l = dynamic_cast<layer*>(document->current_floater);
  c.target = l != nullptr && colour_plane_of(l) != nullptr ? static_cast<picture*>(l) : document;
  const FillRect kept = s.limit;
  whole_target_limit(c.target);
  if (s.limit_set_by_script) s.limit = kept;
  s.tolerance = s.feather = s.antialias = 0;
  s.tolerance_fixed = s.feather_fixed = 0;
  s.match_limit = 0;
  run_fill(x, y, false);
  record_paint_bucket_old_click(x, y);
  return true;
}

void reset_paint_bucket_click_for_tests() {
  bucket_click_store() = PaintBucketClickStore{};
}

}  // namespace Quarn::Brushwerk::Tools
