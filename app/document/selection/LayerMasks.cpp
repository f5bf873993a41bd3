#include "app/document/selection/LayerMasks.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/ChannelScriptCommands.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace {

QDRect unite(const QDRect& a, const QDRect& b) {
  return QDRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

LayerMask* mask_of(const cruiser* f) {
  return f != nullptr ? static_cast<LayerMask*>(f->mask_entry) : nullptr;
}

layer* current_mask_layer(canvas* document) {
  return document != nullptr ? dynamic_cast<layer*>(document->current_floater) : nullptr;
}

// (Re)creates the mask's storage over `r` (document coordinates) filled
// with its default byte.
bool make_plane(LayerMask* m, layer* owner, const QDRect& r) {
  TilePictureRef plane;
  plane.Create(owner, int16_t((rect_width(r) + 3) / 4), rect_height(r),
               int32_t(uint32_t(m->default_byte) * 0x01010101u), kPixelARGB, 0, 0.0, 0.0);
  if (!plane.IsValid()) return false;
  m->plane = plane;
  m->width = rect_width(r);
  m->height = rect_height(r);
  return true;
}

void finish_mask_command(canvas* document, layer* l) {
  if (document == nullptr) return;
  inval_picture_rect(document, l != nullptr ? l->bounds : QDRect{0, 0, 0, 0});
  update_mask_display_state(document);
  rebuild_channel_list(document);
  mark_document_changed(document);
  update_document_menus();
}

// Reads the layer's pixels of document row y over [left, right).
bool read_layer_row(layer* l, int32_t y, int32_t left, int32_t count, uint32_t* row) {
  return ReadPictureRow(colour_plane_of(l), y - l->bounds.top + l->content_v,
                        left - l->bounds.left + l->content_h, count, row);
}

bool write_layer_row(layer* l, int32_t y, int32_t left, int32_t count, const uint32_t* row) {
  return WritePictureRow(colour_plane_of(l), y - l->bounds.top + l->content_v,
                         left - l->bounds.left + l->content_h, count, row);
}

}  // namespace

QDRect channel_origin(const LayerMask* m) {
  if (m == nullptr) return QDRect{0, 0, 0, 0};
  const int16_t dv = m->layer_bounds.top, dh = m->layer_bounds.left;
  return QDRect{int16_t(m->mask_rect.top + dv), int16_t(m->mask_rect.left + dh),
                int16_t(m->mask_rect.bottom + dv), int16_t(m->mask_rect.right + dh)};
}

void scale_channel_rects(LayerMask* mask, double x_factor, double y_factor) {
  if (mask == nullptr) return;
  const auto by = [](double f, int16_t v) {
    return int16_t(std::clamp(std::floor(f * v + 0.5), -32768.0, 32767.0));
  };
  for (QDRect* r : {&mask->layer_bounds, &mask->mask_rect})
    *r = QDRect{by(y_factor, r->top), by(x_factor, r->left), by(y_factor, r->bottom),
                by(x_factor, r->right)};
}

bool create_layer_mask(layer* l, const QDRect& a, const QDRect& b, uint8_t fill) {
  if (l == nullptr || l->mask_entry != nullptr) return false;
  const QDRect r = unite(a, b);
  if (rect_width(r) <= 0 || rect_height(r) <= 0) return false;
  auto* m = new (std::nothrow) LayerMask();
  if (m == nullptr) return false;
  list_init(m);  // in no list
  m->view_masked = 1;
  m->default_byte = fill;
  m->owner = l;
  if (!make_plane(m, l, r)) {
    delete m;
    return false;
  }
  m->layer_bounds = l->bounds;
  m->mask_rect = QDRect{int16_t(r.top - l->bounds.top), int16_t(r.left - l->bounds.left),
                        int16_t(r.bottom - l->bounds.top), int16_t(r.right - l->bounds.left)};
  // One buffer per thread of the largest team this process runs.
  const int threads = std::max({omp_get_max_threads(), omp_get_num_procs(), 1});
  try {
    m->thread_buffers.resize(size_t(threads));
    for (auto& buffer : m->thread_buffers) buffer.reset(new uint8_t[kLayerMaskTileBytes]);
  } catch (const std::bad_alloc&) {
    delete m;
    return false;
  }
  l->mask_entry = m;
  return true;
}

void delete_layer_mask_object(LayerMask* mask) {
  delete mask;
}

void free_layer_mask(layer* l) {
  if (l == nullptr) return;
  delete_layer_mask_object(mask_of(l));
  l->mask_entry = nullptr;
}

void release_layer_mask(cruiser* floater) {
  if (auto* l = dynamic_cast<layer*>(floater)) {
    free_layer_mask(l);
  } else if (floater != nullptr) {
    delete_layer_mask_object(static_cast<LayerMask*>(floater->mask_entry));
    floater->mask_entry = nullptr;
  }
}

bool floater_layer_mask(const cruiser* floater, LayerMaskPlane* out) {
  auto* m = floater != nullptr ? static_cast<LayerMask*>(floater->mask_entry) : nullptr;
  if (m == nullptr || m->enabled == 0 || !m->plane.IsValid() || out == nullptr) return false;
  const QDRect r = channel_origin(m);
  *out = LayerMaskPlane{m->plane.GetPicture(), r.left, r.top};
  return true;
}

uint8_t layer_mask_value(LayerMask* m, int32_t x, int32_t y) {
  if (m == nullptr) return 255;
  const QDRect r = channel_origin(m);
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return m->default_byte;
  uint8_t b = m->default_byte;
  read_channel_bytes(m, int16_t(y - r.top), int16_t(x - r.left), 1, &b);
  return b;
}

void layer_mask_row(LayerMask* m, int32_t x, int32_t y, int32_t n, uint8_t* out) {
  if (n <= 0) return;
  if (m == nullptr) {
    std::memset(out, 255, size_t(n));
    return;
  }
  std::memset(out, m->default_byte, size_t(n));
  const QDRect r = channel_origin(m);
  if (y < r.top || y >= r.bottom) return;
  const int32_t left = std::max<int32_t>(x, r.left), right = std::min<int32_t>(x + n, r.right);
  if (right <= left) return;
  uint8_t* run = out + (left - x);
  if (!read_channel_bytes(m, int16_t(y - r.top), int16_t(left - r.left), int16_t(right - left),
                          run)) {
    // What a failed run read is not known: each byte as it alone reads.
    for (int32_t i = left; i < right; ++i) run[i - left] = layer_mask_value(m, i, y);
  }
}

const uint8_t* get_layer_mask_tile(LayerMask* m, int32_t y, int32_t x) {
  if (m == nullptr) return nullptr;
  const int thread = omp_get_thread_num();
  if (thread < 0 || size_t(thread) >= m->thread_buffers.size()) return nullptr;
  uint8_t* buffer = m->thread_buffers[size_t(thread)].get();
  std::memset(buffer, m->default_byte, kLayerMaskTileBytes);
  const QDRect r = channel_origin(m);
  const int32_t left = std::max<int32_t>(x, r.left);
  const int32_t right = std::min<int32_t>(x + kLayerMaskTileRowBytes, r.right);
  const int32_t top = std::max<int32_t>(y, r.top);
  const int32_t bottom = std::min<int32_t>(y + kLayerMaskTileRows, r.bottom);
  if (right <= left) return buffer;
  for (int32_t row = top; row < bottom; ++row)
    read_channel_bytes(m, int16_t(row - r.top), int16_t(left - r.left), int16_t(right - left),
                       buffer + size_t(row - y) * kLayerMaskTileRowBytes + size_t(left - x));
  return buffer;
}

bool layer_mask_from_transparency(layer* src, layer* dst, const QDRect& rect, bool make_opaque) {
  if (src == nullptr || dst == nullptr || !src->colour_plane.IsValid()) return false;
  if (dst != src && dst->mask_entry != nullptr) free_layer_mask(dst);
  if (dst->mask_entry == nullptr && !create_layer_mask(dst, src->bounds, rect, 0)) return false;
  LayerMask* m = mask_of(dst);
  const QDRect b = src->bounds;
  const int32_t w = rect_width(b);
  if (w <= 0) return true;
  std::vector<uint32_t> row;
  std::vector<uint8_t> bytes;
  try {
    row.resize(size_t(w));
    bytes.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const QDRect r = channel_origin(m);
  for (int32_t y = b.top; y < b.bottom; ++y) {
    read_layer_row(src, y, b.left, w, row.data());
    bool changed = false;
    for (int32_t i = 0; i < w; ++i) {
      bytes[size_t(i)] = uint8_t(255 - (row[size_t(i)] >> 24));
      if (make_opaque && bytes[size_t(i)] != 0 && (row[size_t(i)] >> 24) != 0) {
        row[size_t(i)] &= 0x00FFFFFFu;
        changed = true;
      }
    }
    if (changed) write_layer_row(src, y, b.left, w, row.data());
    // Within the mask's rectangle.
    const int32_t from = std::max<int32_t>(b.left, r.left),
                  to = std::min<int32_t>(b.right, r.right);
    if (y >= r.top && y < r.bottom && to > from)
      write_channel_bytes(m, int16_t(y - r.top), int16_t(from - r.left), int16_t(to - from),
                          bytes.data() + (from - b.left));
  }
  return true;
}

namespace {

// Rewrites every pixel of the layer's colour plane through `pixel` (the
// pixel, its mask byte), a row at a time; false without a mask or plane.
template <typename PixelFn>
bool rewrite_pixels_through_mask(layer* l, PixelFn pixel) {
  LayerMask* m = mask_of(l);
  if (m == nullptr || !l->colour_plane.IsValid()) return false;
  const QDRect b = l->bounds;
  const int32_t w = rect_width(b);
  if (w <= 0) return true;
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t y = b.top; y < b.bottom; ++y) {
    read_layer_row(l, y, b.left, w, row.data());
    for (int32_t i = 0; i < w; ++i) {
      uint32_t& p = row[size_t(i)];
      p = pixel(p, [&] { return layer_mask_value(m, b.left + i, y); });
    }
    write_layer_row(l, y, b.left, w, row.data());
  }
  return true;
}

}  // namespace

bool apply_layer_mask_to_pixels(layer* l) {
  return rewrite_pixels_through_mask(l, [](uint32_t p, auto mask_byte) {
    const uint32_t a = p >> 24;
    if (a == 255) return p;
    // Divided by 255 (rounded), so a byte of 255 keeps the pixel as it is.
    const uint32_t opacity = ((255 - a) * uint32_t(mask_byte()) + 127) / 255;
    return (p & 0x00FFFFFFu) | ((255 - opacity) << 24);
  });
}

bool transparency_from_layer_mask(layer* l) {
  return rewrite_pixels_through_mask(l, [](uint32_t p, auto mask_byte) {
    return (p & 0x00FFFFFFu) | (uint32_t(255 - mask_byte()) << 24);
  });
}

bool copy_layer_mask_area(layer* l, const QDRect& rect, bool force) {
  LayerMask* m = mask_of(l);
  if (m == nullptr || !m->plane.IsValid()) return false;
  const QDRect nb = l->bounds;
  const QDRect ob = m->layer_bounds;
  if (!force && std::memcmp(&nb, &ob, sizeof(QDRect)) == 0) return true;
  const QDRect old_doc = channel_origin(m);
  QDRect target = old_doc;
  if (rect_width(nb) == rect_width(ob) && rect_height(nb) == rect_height(ob)) {
    // Moved: the mask moves with the layer.
    const int16_t dv = int16_t(nb.top - ob.top), dh = int16_t(nb.left - ob.left);
    target = QDRect{int16_t(old_doc.top + dv), int16_t(old_doc.left + dh),
                    int16_t(old_doc.bottom + dv), int16_t(old_doc.right + dh)};
    m->layer_bounds = nb;  // the relative rectangle stays
    const QDRect grown = unite(target, rect);
    if (std::memcmp(&grown, &target, sizeof(QDRect)) == 0 || rect_width(rect) <= 0 ||
        rect_height(rect) <= 0)
      return true;
    target = grown;
  } else {
    target = unite(nb, old_doc);
    if (std::memcmp(&target, &old_doc, sizeof(QDRect)) == 0) {
      m->layer_bounds = nb;
      m->mask_rect = QDRect{int16_t(old_doc.top - nb.top), int16_t(old_doc.left - nb.left),
                            int16_t(old_doc.bottom - nb.top), int16_t(old_doc.right - nb.left)};
      return true;
    }
    if (target.left == old_doc.left && target.top == old_doc.top) {
      // Growing right or down: whole tiles (960 mask columns, 240 rows).
      const int32_t w = rect_width(old_doc) +
                        (rect_width(target) - rect_width(old_doc) + kLayerMaskTileRowBytes - 1) /
                            kLayerMaskTileRowBytes * kLayerMaskTileRowBytes;
      const int32_t h = rect_height(old_doc) +
                        (rect_height(target) - rect_height(old_doc) + kLayerMaskTileRows - 1) /
                            kLayerMaskTileRows * kLayerMaskTileRows;
      target.right = int16_t(std::min<int32_t>(old_doc.left + w, 32767));
      target.bottom = int16_t(std::min<int32_t>(old_doc.top + h, 32767));
    }
  }
  // Re-create over `target` and copy the old bytes to where they belong now.
  const bool moved = rect_width(nb) == rect_width(ob) && rect_height(nb) == rect_height(ob);
  const int16_t source_left = moved ? int16_t(old_doc.left + nb.left - ob.left) : old_doc.left;
  const int16_t source_top = moved ? int16_t(old_doc.top + nb.top - ob.top) : old_doc.top;
  TilePictureRef old = m->plane;
  const int16_t old_w = m->width, old_h = m->height;
  if (!make_plane(m, l, target)) {
    m->plane = old;
    m->width = old_w;
    m->height = old_h;
    return false;
  }
  std::vector<uint8_t> bytes(size_t(std::max<int16_t>(old_w, 1)));
  const int16_t ox = int16_t(source_left - target.left), oy = int16_t(source_top - target.top);
  for (int16_t y = 0; y < old_h; ++y) {
    GetPictureRowBytes(old.GetPicture(), y, 0, old_w, bytes.data(), false);
    PutPictureRowBytes(m->plane.GetPicture(), int16_t(y + oy), ox, old_w, bytes.data());
  }
  m->layer_bounds = nb;
  m->mask_rect = QDRect{int16_t(target.top - nb.top), int16_t(target.left - nb.left),
                        int16_t(target.bottom - nb.top), int16_t(target.right - nb.left)};
  return true;
}

bool copy_layer_mask_to(layer* src, layer* dst, const QDRect& rect) {
  LayerMask* from = mask_of(src);
  if (from == nullptr || dst == nullptr) return false;
  if (mask_of(dst) == from) return true;
  free_layer_mask(dst);
  const QDRect r = channel_origin(from);
  if (!create_layer_mask(dst, r, rect, from->default_byte)) return false;
  LayerMask* to = mask_of(dst);
  const QDRect t = channel_origin(to);
  std::vector<uint8_t> row(static_cast<size_t>(std::max<int16_t>(from->width, 1)));
  for (int16_t y = 0; y < from->height; ++y) {
    read_channel_bytes(from, y, 0, from->width, row.data());
    write_channel_bytes(to, int16_t(y + r.top - t.top), int16_t(r.left - t.left), from->width,
                        row.data());
  }
  to->state_flag = from->state_flag;
  to->enabled = from->enabled;
  // The copy keeps its own rectangle (it may be larger) relative to the
  // source's fitted bounds, so that it follows dst as the source follows src.
  const int16_t dv = int16_t(t.top - from->layer_bounds.top);
  const int16_t dh = int16_t(t.left - from->layer_bounds.left);
  to->layer_bounds = from->layer_bounds;
  to->mask_rect = QDRect{dv, dh, int16_t(dv + rect_height(t)), int16_t(dh + rect_width(t))};
  return true;
}

namespace {

// The new extent of a mirrored mask along one axis: its first document
// position and length; false when empty or too long.
bool mirrored_extent(int32_t first, int32_t length, int32_t axis, int32_t* new_first,
                     int32_t* new_length) {
  const int32_t half = std::max(axis - first, length - (axis - first));
  if (half <= 0 || 2 * half > 0x7FFF) return false;
  *new_first = axis - half;
  *new_length = 2 * half;
  return true;
}

// A new storage of w x h mask bytes like the mask's.
bool mirrored_plane(LayerMask* m, int32_t w, int32_t h, TilePictureRef* out) {
  out->Create(m->owner, int16_t((w + 3) / 4), int16_t(h),
              int32_t(uint32_t(m->default_byte) * 0x01010101u), kPixelARGB, 0, 0.0, 0.0);
  return out->IsValid();
}

}  // namespace

bool mirror_layer_mask_horizontal(LayerMask* m, int32_t axis) {
  if (m == nullptr || !m->plane.IsValid() || m->width <= 0) return false;
  const QDRect old = channel_origin(m);
  int32_t left = 0, width = 0;
  if (!mirrored_extent(old.left, m->width, axis, &left, &width)) return false;
  std::vector<uint8_t> in, out;
  TilePictureRef plane;
  try {
    in.resize(size_t(m->width));
    out.resize(size_t(width));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!mirrored_plane(m, width, m->height, &plane)) return false;
  for (int16_t y = 0; y < m->height; ++y) {
    read_channel_bytes(m, y, 0, m->width, in.data());
    for (int32_t i = 0; i < width; ++i) {
      // Document column left + i shows column 2 axis - 1 - (left + i).
      const int32_t from = 2 * axis - 1 - (left + i) - old.left;
      out[size_t(i)] = from >= 0 && from < m->width ? in[size_t(from)] : uint8_t(255);
    }
    PutPictureRowBytes(plane.GetPicture(), y, 0, int16_t(width), out.data());
  }
  m->plane = plane;
  m->width = int16_t(width);
  m->mask_rect.left = int16_t(left - m->layer_bounds.left);
  m->mask_rect.right = int16_t(m->mask_rect.left + width);
  return true;
}

bool mirror_layer_mask_vertical(LayerMask* m, int32_t axis) {
  if (m == nullptr || !m->plane.IsValid() || m->height <= 0) return false;
  const QDRect old = channel_origin(m);
  int32_t top = 0, height = 0;
  if (!mirrored_extent(old.top, m->height, axis, &top, &height)) return false;
  std::vector<uint8_t> row;
  TilePictureRef plane;
  try {
    row.resize(size_t(m->width));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!mirrored_plane(m, m->width, height, &plane)) return false;
  for (int32_t j = 0; j < height; ++j) {
    const int32_t from = 2 * axis - 1 - (top + j) - old.top;
    if (from >= 0 && from < m->height)
      read_channel_bytes(m, int16_t(from), 0, m->width, row.data());
    else
      std::fill(row.begin(), row.end(), uint8_t(255));
    PutPictureRowBytes(plane.GetPicture(), int16_t(j), 0, m->width, row.data());
  }
  m->plane = plane;
  m->height = int16_t(height);
  m->mask_rect.top = int16_t(top - m->layer_bounds.top);
  m->mask_rect.bottom = int16_t(m->mask_rect.top + height);
  return true;
}

namespace {

// A w x h byte image the shears work in.
struct ShearImage {
  int32_t w = 0;
  int32_t h = 0;
  std::vector<uint8_t> bytes;
  uint8_t at(int32_t x, int32_t y) const { return bytes[size_t(y) * size_t(w) + size_t(x)]; }
};

// The byte at fractional position f of a line of n bytes (get(i)), linear
// between its two neighbours, `fill` outside.
template <class Get>
uint8_t shear_sample(double f, int32_t n, uint8_t fill, Get get) {
  const double fl = std::floor(f);
  const auto i = int32_t(fl);
  const double t = f - fl;
  const double a = (i >= 0 && i < n) ? get(i) : fill;
  const double b = (i + 1 >= 0 && i + 1 < n) ? get(i + 1) : fill;
  return uint8_t(std::lround(a + (b - a) * t));
}

// Shifts every row (horizontal) or column by factor x (its distance from
// the image's middle) into an image wider or taller by an even margin.
bool shear_image(const ShearImage& in, bool rows, double factor, uint8_t fill, ShearImage* out) {
  const int32_t across = rows ? in.h : in.w;  // lines
  const int32_t along = rows ? in.w : in.h;   // bytes a line
  const auto margin = int32_t(std::ceil(std::fabs(factor) * across / 2.0));
  const int32_t n = along + 2 * margin;
  if (n > 0x7FFF) return false;
  out->w = rows ? n : in.w;
  out->h = rows ? in.h : n;
  try {
    out->bytes.assign(size_t(out->w) * size_t(out->h), fill);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t line = 0; line < across; ++line) {
    const double shift = factor * (line + 0.5 - across / 2.0);
    for (int32_t j = 0; j < n; ++j) {
      const double f = j - margin - shift;
      const uint8_t v = shear_sample(
          f, along, fill, [&](int32_t i) { return rows ? in.at(i, line) : in.at(line, i); });
      if (rows)
        out->bytes[size_t(line) * size_t(n) + size_t(j)] = v;
      else
        out->bytes[size_t(j) * size_t(out->w) + size_t(line)] = v;
    }
  }
  return true;
}

}  // namespace

bool rotate_layer_mask(LayerMask* m, double angle, QDRect* rect, uint8_t fill) {
  if (m == nullptr || !m->plane.IsValid() || m->width <= 0 || m->height <= 0) return false;
  constexpr double kPi = 3.14159265358979323846;
  angle = std::remainder(angle, 2 * kPi);  // -pi .. pi
  ShearImage image;
  image.w = m->width;
  image.h = m->height;
  try {
    image.bytes.resize(size_t(image.w) * size_t(image.h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const bool half_turn = std::fabs(angle) > kPi / 2;
  for (int32_t y = 0; y < image.h; ++y)
    read_channel_bytes(m, int16_t(y), 0, int16_t(image.w),
                       image.bytes.data() + size_t(y) * size_t(image.w));
  if (half_turn) {
    std::reverse(image.bytes.begin(), image.bytes.end());
    angle -= angle > 0 ? kPi : -kPi;
  }
  // The turned size: the bounds of the turned rectangle, kept of the same
  // parity as the sheared image so that it is cut out centred exactly.
  const double c = std::fabs(std::cos(angle)), s = std::fabs(std::sin(angle));
  ShearImage a, b, turned;
  const double shear = -std::tan(angle / 2);
  if (!shear_image(image, true, shear, fill, &a) ||
      !shear_image(a, false, std::sin(angle), fill, &b) ||
      !shear_image(b, true, shear, fill, &turned))
    return false;
  auto fit = [](double size, int32_t whole) {
    auto n = int32_t(std::lround(size));
    if ((whole - n) % 2 != 0) ++n;
    return std::clamp(n, 1, whole);
  };
  const int32_t w = fit(image.w * c + image.h * s, turned.w);
  const int32_t h = fit(image.w * s + image.h * c, turned.h);
  const int32_t x0 = (turned.w - w) / 2, y0 = (turned.h - h) / 2;
  TilePictureRef plane;
  if (!mirrored_plane(m, w, h, &plane)) return false;
  for (int32_t y = 0; y < h; ++y)
    PutPictureRowBytes(plane.GetPicture(), int16_t(y), 0, int16_t(w),
                       turned.bytes.data() + size_t(y + y0) * size_t(turned.w) + size_t(x0));
  // Centred where the old rectangle was (its centre doubled, to stay whole).
  const QDRect old = channel_origin(m);
  const int32_t cx2 = old.left + old.right, cy2 = old.top + old.bottom;
  const auto top = int32_t(std::floor((cy2 - h) / 2.0));
  const auto left = int32_t(std::floor((cx2 - w) / 2.0));
  const QDRect r{int16_t(top), int16_t(left), int16_t(top + h), int16_t(left + w)};
  m->plane = plane;
  m->width = int16_t(w);
  m->height = int16_t(h);
  m->mask_rect =
      QDRect{int16_t(r.top - m->layer_bounds.top), int16_t(r.left - m->layer_bounds.left),
             int16_t(r.bottom - m->layer_bounds.top), int16_t(r.right - m->layer_bounds.left)};
  if (rect != nullptr) *rect = r;
  return true;
}

void copy_layer_mask_to(cruiser* source, cruiser* copy, const QDRect& clip) {
  copy_layer_mask_to(dynamic_cast<layer*>(source), dynamic_cast<layer*>(copy), clip);
}

void copy_floater_mask_area(cruiser* floater, const QDRect& bounds, bool force) {
  auto* l = dynamic_cast<layer*>(floater);
  if (l == nullptr) return;
  if (l->mask_entry != nullptr) copy_layer_mask_area(l, bounds, force);
  l->mask_area_synced = 1;
}

void layer_mask_from_transparency(layer* l) {
  canvas* document = get_current_picture();
  const QDRect whole =
      document != nullptr ? QDRect{0, 0, document->height, document->width} : l->bounds;
  layer_mask_from_transparency(l, l, whole, true);
}

bool is_layer_mask_selected(canvas* document) {
  return document != nullptr &&
         is_layer_mask_selected(document, dynamic_cast<layer*>(document->current_floater));
}

bool is_layer_mask_selected(canvas* document, const layer* l) {
  channel_entry* e = selected_channel_entry(document);
  return e != nullptr && l != nullptr && e->kind == kChannelLayerMask &&
         e->mask == static_cast<void*>(mask_of(l));
}

namespace {

// The layer-mask entry the stroke paints into, or null.
const LayerMask* paint_origin_mask(const void* stroke_channel) {
  const auto* o = static_cast<const channel_object*>(stroke_channel);
  if (o == nullptr || !o->is_entry) return nullptr;
  const auto* e = static_cast<const channel_entry*>(o);
  return e->kind == kChannelLayerMask ? static_cast<const LayerMask*>(e->mask) : nullptr;
}

const cruiser* paint_origin_layer(const cruiser* l) {
  if (l != nullptr) return l;
  const canvas* document = get_current_picture();
  return document != nullptr ? document->current_floater : nullptr;
}

}  // namespace

int16_t paint_origin_h(const cruiser* l, const void* stroke_channel) {
  if (const LayerMask* m = paint_origin_mask(stroke_channel)) return channel_origin(m).left;
  const cruiser* f = paint_origin_layer(l);
  return f != nullptr ? f->origin_h : int16_t(0);
}

int16_t paint_origin_v(const cruiser* l, const void* stroke_channel) {
  if (const LayerMask* m = paint_origin_mask(stroke_channel)) return channel_origin(m).top;
  const cruiser* f = paint_origin_layer(l);
  return f != nullptr ? f->origin_v : int16_t(0);
}

// --- Commands ---

bool new_layer_mask_command(canvas* document) {
  layer* l = current_mask_layer(document);
  if (l == nullptr || l->mask_entry != nullptr) return false;
  if (!create_layer_mask(l, l->bounds, QDRect{0, 0, document->height, document->width}, 255))
    return false;
  if (document->undo_disabled == 0) {
    if (!push_undo_entry(document, kUndoLayerMaskAdded, kRecordNewLayerMask, false)) {
      show_document_alert(kAlertUndoFailed);
      free_layer_mask(l);
      return false;
    }
    if (undo_stack_entry* u = top_undo_entry(document)) u->held_floater = l;
  }
  finish_mask_command(document, l);
  record_channel_command(kRecordNewLayerMask);
  if (document->undo_disabled == 0) finish_undo_entry();
  return true;
}

bool new_layer_mask_from_transparency(canvas* document, layer* l) {
  if (l == nullptr) l = current_mask_layer(document);
  if (document == nullptr || l == nullptr || l->kind != kFloaterPixel) return false;
  if (document->undo_disabled == 0) {
    if (!push_undo_entry(document, kUndoTransparencyFromMask, kRecordNewLayerMaskFromTransparency,
                         false)) {
      show_document_alert(kAlertUndoFailed);
      return false;
    }
    if (undo_stack_entry* u = top_undo_entry(document)) {
      u->held_floater = l;
      u->layer_mask = l->mask_entry;
    }
  }
  const bool ok =
      layer_mask_from_transparency(l, l, QDRect{0, 0, document->height, document->width}, true);
  finish_mask_command(document, l);
  if (ok) record_channel_command(kRecordNewLayerMaskFromTransparency);
  if (document->undo_disabled == 0) finish_undo_entry();
  return ok;
}

bool toggle_layer_mask(canvas* document) {
  layer* l = current_mask_layer(document);
  LayerMask* m = mask_of(l);
  if (m == nullptr) return false;
  m->enabled = m->enabled ? 0 : 1;
  finish_mask_command(document, l);
  return true;
}

bool apply_current_layer_mask(canvas* document) {
  layer* l = current_mask_layer(document);
  if (mask_of(l) == nullptr) return false;
  // A layer that draws itself is turned into pixels only when the user agrees.
  if (l->kind != kFloaterPixel || l->render_cache != nullptr) {
    const auto playing = document_script_services().script_playing;
    if (!confirm_commit_dynamic_layer(playing == nullptr || !playing())) return false;
  }
  if (document->undo_disabled == 0 && !push_layer_mask_entry(document, l, kRecordApplyLayerMask)) {
    show_document_alert(kAlertUndoFailed);
    return false;
  }
  apply_layer_mask_to_pixels(l);
  if (document->undo_disabled != 0) delete_layer_mask_object(mask_of(l));
  l->mask_entry = nullptr;  // the undo entry holds it
  finish_mask_command(document, l);
  record_channel_command(kRecordApplyLayerMask);
  if (document->undo_disabled == 0) finish_undo_entry();
  return true;
}

bool delete_current_layer_mask(canvas* document) {
  layer* l = current_mask_layer(document);
  if (mask_of(l) == nullptr) return false;
  if (document->undo_disabled == 0) {
    if (!push_undo_entry(document, kUndoLayerMaskRemoved, kRecordDeleteLayerMask, false)) {
      show_document_alert(kAlertUndoFailed);
      return false;
    }
    if (undo_stack_entry* u = top_undo_entry(document)) {
      u->held_floater = l;
      u->layer_mask = l->mask_entry;
    }
  } else {
    delete_layer_mask_object(mask_of(l));
  }
  l->mask_entry = nullptr;
  finish_mask_command(document, l);
  record_channel_command(kRecordDeleteLayerMask);
  if (document->undo_disabled == 0) finish_undo_entry();
  return true;
}
