#include "app/document/compositing/SelectionRows.h"

#include <omp.h>

#include <algorithm>
#include <new>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/RowBuffers.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"

namespace {

constexpr uint32_t kTop = 0xFF000000u;

inline uint16_t weight(uint32_t m) {
  return static_cast<uint16_t>((m >> 24) * 257u);
}

// new := colour of lerp(new, old, weight of the mask byte) with old's top byte.
inline uint32_t blend_keep_top(uint32_t n, uint32_t o, uint32_t mask_pixel) {
  return lerp_rgb(n, o, weight(mask_pixel)) | (o & kTop);
}

}  // namespace

namespace {

// The shared body of the row and column writers.
bool put_in_selection(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* n,
                      const uint32_t* o, bool column) {
  TilePicture* plane = colour_plane_of(p);
  if (plane == nullptr || count <= 0) return true;
  canvas* c = get_current_picture();
  auto read = [&](TilePicture* t, int16_t ry, int16_t rx, uint32_t* buf) {
    return column ? ReadPictureColumnClipped(t, ry, rx, count, buf)
                  : ReadPictureRowClipped(t, ry, rx, count, buf);
  };
  if (c == nullptr || c->mask_rows == 0) {
    if (!column) {
      PutPictureRowColor(plane, y, x, count, n);
      return true;
    }
    if (!ensure_own_row_buffers(count)) return false;
    uint32_t* old = row_buffer_a();
    read(plane, y, x, old);
    for (int i = 0; i < count; ++i) n[i] = (n[i] & ~kTop) | (old[i] & kTop);
    WritePictureColumn(plane, y, x, count, n);
    return true;
  }
  if (!ensure_own_row_buffers(count)) return false;
  if (o == nullptr) {
    read(plane, y, x, row_buffer_a());
    o = row_buffer_a();
  }
  if (p == c) {
    for (int i = 0; i < count; ++i) n[i] = blend_keep_top(n[i], o[i], o[i]);
  } else {
    uint32_t* m = row_buffer_b();
    TilePicture* canvas_plane = colour_plane_of(c);
    if (canvas_plane != nullptr) {
      read(canvas_plane, static_cast<int16_t>(y + p->origin_v),
           static_cast<int16_t>(x + p->origin_h), m);
    } else {
      std::fill(m, m + count, 0u);  // no canvas pixels: nothing is protected
    }
    for (int i = 0; i < count; ++i) n[i] = blend_keep_top(n[i], o[i], m[i]);
  }
  if (column)
    WritePictureColumn(plane, y, x, count, n);
  else
    WritePictureRow(plane, y, x, count, n);
  return true;
}

}  // namespace

bool put_layer_row_in_selection(picture* p, int16_t y, int16_t x, int16_t count,
                                uint32_t* new_pixels, const uint32_t* old_pixels) {
  return put_in_selection(p, y, x, count, new_pixels, old_pixels, false);
}

bool put_layer_column_in_selection(picture* p, int16_t y, int16_t x, int16_t count,
                                   uint32_t* new_pixels, const uint32_t* old_pixels) {
  return put_in_selection(p, y, x, count, new_pixels, old_pixels, true);
}

bool blend_row_in_selection(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* n,
                            const uint32_t* o, bool whole_pixels) {
  if (p == nullptr || count <= 0) return true;
  canvas* c = get_current_picture();
  TilePicture* canvas_plane = colour_plane_of(c);
  const SelectionPaintSide side = selection_paint_side(c);
  if (p == c || side == SelectionPaintSide::anywhere || canvas_plane == nullptr) {
    for (int i = 0; i < count; ++i) n[i] = blend_keep_top(n[i], o[i], o[i]);
    return true;
  }
  if (!ensure_own_row_buffers(count)) return false;
  uint32_t* m = row_buffer_a();
  ReadPictureRowClipped(canvas_plane, static_cast<int16_t>(y + p->origin_v),
                        static_cast<int16_t>(x + p->origin_h), count, m);
  // The mask byte weights the old pixel: drawing outside keeps the selected
  // pixels, so it weights by the byte's complement.
  if (side == SelectionPaintSide::outside)
    for (int i = 0; i < count; ++i) m[i] ^= kTop;
  for (int i = 0; i < count; ++i)
    n[i] = whole_pixels ? lerp_argb(n[i], o[i], weight(m[i])) : blend_keep_top(n[i], o[i], m[i]);
  return true;
}

void copy_plane_rect_masked(const QDRect& source, int16_t h, int16_t v, uint32_t mask,
                            picture* from, picture* to) {
  TilePicture* src = colour_plane_of(from);
  TilePicture* dst = colour_plane_of(to);
  if (src == nullptr || dst == nullptr) return;
  // Clip in 32 bits: the source to its picture, then the destination to its.
  int32_t left = source.left, top = source.top, right = source.right, bottom = source.bottom;
  int32_t dh = h, dv = v;
  if (left < 0) {
    dh -= left;
    left = 0;
  }
  if (top < 0) {
    dv -= top;
    top = 0;
  }
  right = std::min<int32_t>(right, from->width);
  bottom = std::min<int32_t>(bottom, from->height);
  if (dh < 0) {
    left -= dh;
    dh = 0;
  }
  if (dv < 0) {
    top -= dv;
    dv = 0;
  }
  right = std::min<int32_t>(right, left + (to->width - dh));
  bottom = std::min<int32_t>(bottom, top + (to->height - dv));
  const int32_t w = right - left, rows = bottom - top;
  if (w <= 0 || rows <= 0) return;
  auto* s_row = new (std::nothrow) uint32_t[static_cast<size_t>(w)];
  auto* d_row = new (std::nothrow) uint32_t[static_cast<size_t>(w)];
  if (s_row != nullptr && d_row != nullptr) {
    const bool upward = from == to && dv > top && dv < bottom;
    for (int32_t k = 0; k < rows; ++k) {
      int32_t i = upward ? rows - 1 - k : k;
      ReadPictureRow(src, top + i, left, w, s_row);
      if (mask != 0xFFFFFFFFu) {
        ReadPictureRow(dst, dv + i, dh, w, d_row);
        for (int32_t j = 0; j < w; ++j) s_row[j] = (s_row[j] & mask) | (d_row[j] & ~mask);
      }
      WritePictureRow(dst, dv + i, dh, w, s_row);
    }
  }
  delete[] s_row;
  delete[] d_row;
}

void read_row_before_change(canvas* document, int16_t y, int16_t x, int16_t count,
                            uint32_t* buffer) {
  if (document == nullptr || buffer == nullptr || count <= 0) return;
  auto* entry = dynamic_cast<undo_stack_entry*>(GetCurrentUndoRecord(document));
  picture* target = entry != nullptr ? entry->target : nullptr;
  if (target == nullptr) {
    if (TilePicture* live = colour_plane_of(document)) ReadPictureRow(live, y, x, count, buffer);
    return;
  }
  TilePictureRef& plane =
      target->kind == kFloaterWaterColour ? target->wet_plane : target->colour_plane;
  if (!plane.IsValid()) return;
  TilePicture* saved = saved_colour_plane(entry);
  if (saved != nullptr)
    ReadRowPreferSaved(saved, plane.GetPicture(), y, x, count, buffer);
  else
    ReadPictureRow(plane.GetPicture(), y, x, count, buffer);
}

void adopt_plane(TilePictureRef& plane) {
  if (TilePicture* t = plane.GetPicture()) RebindPictureTiles(t);
}
