#include "BrushEngine/dabs/TextureFetch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/EngineScratch.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "rip/FixedMath.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"

namespace {

constexpr uint32_t kMultiColorBrush = 0x200000;
constexpr uint32_t kDeformableBrush = 0x400000;

plow_state g_plow;

const brush_variant* TextureVariant() {
  brush_variant** slot = engine_state().globals.current_variant;
  return slot ? *slot : nullptr;
}
QDRect Offset(const QDRect& r, uint32_t position) {
  const int16_t h = int16_t(position >> 16), v = int16_t(position & 0xFFFF);
  return {int16_t(r.top + v), int16_t(r.left + h), int16_t(r.bottom + v), int16_t(r.right + h)};
}

QDRect PenRect(const pen_image* pen) {
  return {int16_t(-pen->origin_row), int16_t(-pen->origin_column),
          int16_t(pen->rows - pen->origin_row), int16_t(pen->columns - pen->origin_column)};
}

int32_t Width(const QDRect& r) {
  return r.right - r.left;
}

// Reads plane rows over `rect` (picture coordinates) into `out` (rows of
// `stride` words, `rect` placed at (dst_row, dst_col)); rows outside the
// picture read its nearest edge row, columns outside repeat the nearest
// column read. False when no column lies inside.
bool ReadEdgeRepeated(TilePicture* plane, int32_t height, int32_t width, const QDRect& rect,
                      uint32_t* out, int32_t stride, int32_t dst_row, int32_t dst_col) {
  if (plane == nullptr || height <= 0 || width <= 0) return false;
  const int32_t l = std::max<int32_t>(rect.left, 0), r = std::min<int32_t>(rect.right, width);
  if (r <= l) return false;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint32_t* row = out + (dst_row + y - rect.top) * stride + dst_col;
    const int32_t yy = std::clamp(y, 0, height - 1);
    ReadPictureRow(plane, yy, l, r - l, row + (l - rect.left));
    for (int32_t x = rect.left; x < l; ++x) row[x - rect.left] = row[l - rect.left];
    for (int32_t x = r; x < rect.right; ++x) row[x - rect.left] = row[r - 1 - rect.left];
  }
  return true;
}

EnginePixel FillValue(const TargetFacts& s) {
  if (s.is_document) return s.paper_colour;
  return 0xFFFFFFFFu;
}

// Modes 1 and 2: one source row from column `col` for count pixels; whole
// rows after the first are copied from the first whole row read.
void ReadWrapped(TilePicture* plane, int32_t row, int32_t col, int32_t w, int32_t count,
                 EnginePixel* out) {
  int32_t pos = 0;
  const EnginePixel* whole = nullptr;
  const int32_t first = std::min(count, w - col);
  ReadPictureRow(plane, row, col, first, out);
  if (col == 0 && first == w) whole = out;
  pos = first;
  while (count - pos >= w) {
    if (whole) {
      std::memcpy(out + pos, whole, size_t(w) * sizeof(EnginePixel));
    } else {
      ReadPictureRow(plane, row, 0, w, out + pos);
      whole = out + pos;
    }
    pos += w;
  }
  if (pos < count) {
    if (whole)
      std::memcpy(out + pos, whole, size_t(count - pos) * sizeof(EnginePixel));
    else
      ReadPictureRow(plane, row, 0, count - pos, out + pos);
  }
}

}  // namespace

void FetchTextureRow(int16_t y, int16_t x, int16_t count, EnginePixel* out) {
  PaintTarget* s = engine_clone_source();
  if (s == nullptr || out == nullptr || count <= 0) return;
  const int16_t mode =
      engine_state().globals.clone_mode ? *engine_state().globals.clone_mode : kCloneModeNone;
  if (mode >= kCloneModeTwoPoint) {
    PaintTarget* front = engine_front_canvas();
    std::fill(out, out + count, front ? front->target_facts().paper_colour : 0xFFFFFFFFu);
    if (is_affine_clone_mode(mode)) {
      fetch_clone_row_affine(x, y, count, out);
    } else if (mode == kCloneModeFourPoint) {
      const brush_variant* v = TextureVariant();
      if (v != nullptr && v->clone_type == kClonePerspective)
        fetch_clone_row_perspective(x, y, count, out);
      else
        fetch_clone_row_bilinear(x, y, count, out);
    }
    return;
  }
  int16_t sx = x, sy = y;
  map_clone_pixel_pair(x, y, &sx, &sy);
  TilePicture* plane = s->plane_tiles(TargetPlane::colour);
  const TargetFacts facts = s->target_facts();
  int16_t h16 = facts.height, w16 = facts.width;
  if (auto size = engine_state().callbacks.get_picture_size) size(s, &h16, &w16);
  const int32_t H = h16, W = w16;
  if (plane == nullptr || H <= 0 || W <= 0) return;
  if (!facts.wrap_on) {
    const EnginePixel fill = FillValue(facts);
    if (sy < 0 || sy >= H || sx + count < 1 || sx >= W) {
      std::fill(out, out + count, fill);
      return;
    }
    const int32_t l = std::max<int32_t>(sx, 0), r = std::min<int32_t>(sx + count, W);
    std::fill(out, out + (l - sx), fill);
    std::fill(out + (r - sx), out + count, fill);
    ReadPictureRow(plane, sy, l, r - l, out + (l - sx));
    return;
  }
  const int32_t offset = uint16_t(facts.wrap_shift);
  switch (facts.wrap_mode) {
    case kWrapBrickRows: {
      const int32_t t = floor_div(sy, H);
      ReadWrapped(plane, floor_mod(sy, H), floor_mod(sx - t * offset, W), W, count, out);
      break;
    }
    case kWrapBrickColumns: {
      int32_t u = floor_div(sx, W);
      int32_t col = floor_mod(sx, W);
      int32_t row = floor_mod(sy - u * offset, H);
      int32_t pos = 0;
      while (pos < count) {
        const int32_t n = std::min<int32_t>(count - pos, W - col);
        ReadPictureRow(plane, row, col, n, out + pos);
        pos += n;
        col = 0;
        row = floor_mod(row - offset, H);
      }
      break;
    }
    default:  // kWrapRepeat and unknown modes
      ReadWrapped(plane, floor_mod(sy, H), floor_mod(sx, W), W, count, out);
      break;
  }
}

under_dab_buffers current_under_dab_buffers() {
  const engine_scratch& sc = current_engine_scratch();
  under_dab_buffers b;
  b.under_dab_pixels = reinterpret_cast<EnginePixel*>(sc.rect_a);
  b.under_dab_layer_pixels = reinterpret_cast<EnginePixel*>(sc.rect_b);
  b.carried_depth = reinterpret_cast<uint32_t*>(sc.rect_c);
  b.fresh_depth = reinterpret_cast<uint32_t*>(sc.rect_d);
  b.bounds = sc.pen_bounds;
  return b;
}

const plow_state& current_plow_state() {
  return g_plow;
}

QDRect* get_pen_bounds() {
  return engine_state().globals.pen_bounds;
}

bool stroke_uses_depth() {
  // The variant first: most do not plough, and the layer's plane look-up
  // (a virtual call reading the target's planes) is asked at every dab.
  const brush_variant* v = TextureVariant();
  if (v == nullptr || v->plow == 0.0f) return false;
  PaintTarget* l = engine_stroke_layer();
  return l != nullptr && l->has_plane(TargetPlane::depth);
}

void read_depth_under_dab(uint32_t position) {
  const under_dab_buffers b = current_under_dab_buffers();
  PaintTarget* l = engine_stroke_layer();
  g_plow.first_dab = true;
  if (b.carried_depth == nullptr || l == nullptr) return;
  g_plow.depth_rect = b.bounds;
  const QDRect r = Offset(b.bounds, position);
  const TargetFacts facts = l->target_facts();
  if (r.top >= facts.height || r.bottom < 1) return;
  ReadEdgeRepeated(l->plane_tiles(TargetPlane::depth), facts.height, facts.width, r,
                   b.carried_depth, Width(b.bounds), 0, 0);
}

void plow_depth_step(uint32_t position, const pen_image* pen) {
  const under_dab_buffers b = current_under_dab_buffers();
  PaintTarget* l = engine_stroke_layer();
  if (b.carried_depth == nullptr || b.fresh_depth == nullptr || pen == nullptr || l == nullptr)
    return;
  const QDRect& pb = b.bounds;
  const int32_t stride = Width(pb);
  // The pen rectangle in buffer coordinates, kept inside the buffer.
  QDRect p = PenRect(pen);
  p.top = std::max(p.top, pb.top), p.left = std::max(p.left, pb.left);
  p.bottom = std::min(p.bottom, pb.bottom), p.right = std::min(p.right, pb.right);
  if (p.bottom <= p.top || p.right <= p.left) return;
  auto at = [&](int32_t y, int32_t x) -> uint32_t& {
    return b.carried_depth[(y - pb.top) * stride + (x - pb.left)];
  };
  // (a) extend the carried depth to the pen rectangle by its edges.
  const QDRect d = g_plow.depth_rect;
  if (d.bottom > d.top && d.right > d.left) {
    const int32_t top = std::clamp<int32_t>(p.top, d.top, d.bottom - 1);
    const int32_t bottom = std::clamp<int32_t>(p.bottom - 1, d.top, d.bottom - 1);
    for (int32_t y = std::max(p.top, d.top); y < std::min(p.bottom, d.bottom); ++y) {
      for (int32_t x = p.left; x < std::min(p.right, d.left); ++x) at(y, x) = at(y, d.left);
      for (int32_t x = std::max(p.left, d.right); x < p.right; ++x) at(y, x) = at(y, d.right - 1);
    }
    for (int32_t y = p.top; y < d.top && y < p.bottom; ++y)
      for (int32_t x = p.left; x < p.right; ++x) at(y, x) = at(top, x);
    for (int32_t y = std::max(p.top, d.bottom); y < p.bottom; ++y)
      for (int32_t x = p.left; x < p.right; ++x) at(y, x) = at(bottom, x);
  }
  // (b) the dab's rectangle in the picture.
  const QDRect r = dab_rect_at(pen, position);
  const TargetFacts facts = l->target_facts();
  if (r.top >= facts.height || r.bottom <= 0 || r.left >= facts.width || r.right <= 0) return;
  // (c) raise.
  for (int32_t y = p.top; y < p.bottom; ++y) raise_depth_row(&at(y, p.left), Width(p));
  // (d) smear along the move (the fresh buffer serves as scratch).
  const int16_t h = int16_t(position >> 16), v = int16_t(position & 0xFFFF);
  if (g_plow.first_dab) {
    g_plow.first_dab = false;
  } else {
    smear_depth_block(&at(p.top, p.left), stride, p.bottom - p.top, Width(p), h - g_plow.last_h,
                      v - g_plow.last_v, b.fresh_depth);
  }
  // (e), (f)
  g_plow.last_h = h;
  g_plow.last_v = v;
  const QDRect moved = Offset(p, position);
  ReadEdgeRepeated(l->plane_tiles(TargetPlane::depth), facts.height, facts.width, moved,
                   b.fresh_depth, stride, p.top - pb.top, p.left - pb.left);
}

void blend_plowed_depth(uint32_t, const pen_image* pen) {
  const under_dab_buffers b = current_under_dab_buffers();
  const brush_variant* v = TextureVariant();
  if (b.carried_depth == nullptr || b.fresh_depth == nullptr || pen == nullptr || v == nullptr)
    return;
  g_plow.depth_rect = PenRect(pen);
  const int64_t p = std::min<int64_t>(0xFFFF, int64_t(double(v->plow) * 65536.0 + 0.5));
  const int32_t n = Width(b.bounds) * (b.bounds.bottom - b.bounds.top);
  for (int32_t i = 0; i < n; ++i) {
    const int64_t c = b.carried_depth[i] & 0xFFFF, f = b.fresh_depth[i] & 0xFFFF;
    b.carried_depth[i] = (b.carried_depth[i] & 0xFFFF0000u) |
                         uint32_t(((c * (0xFFFF - p) + f * p + 0x8000) >> 16) & 0xFFFF);
  }
}

void set_saved_dab_position(uint32_t position) {
  g_plow.saved_h = int16_t(position >> 16);
  g_plow.saved_v = int16_t(position & 0xFFFF);
  g_plow.saved_set = true;
}

bool uses_saved_dab_position() {
  const brush_variant* v = TextureVariant();
  const auto mode = engine_state().callbacks.current_brush_mode_code;
  return (mode != nullptr && MethodCategory(mode()) == MethodCategory::kClone) ||
         (v != nullptr && (v->behavior_flags & kMultiColorBrush));
}

bool uses_deformable_model() {
  const brush_variant* v = TextureVariant();
  if (v == nullptr || (v->behavior_flags & kDeformableBrush) == 0) return false;
  const auto style = engine_state().callbacks.brush_draw_style_flag;
  return !(style != nullptr && style() != 0);
}

bool read_paint_under_rect(const QDRect& r, EnginePixel* out, int32_t stride, int32_t dst_row,
                           int32_t dst_col, EnginePixel* layer_rows, int32_t layer_stride) {
  PaintTarget* l = engine_stroke_layer();
  dab_state* s = engine_state().dab;
  if (out == nullptr || l == nullptr || s == nullptr) return false;
  const TargetFacts facts = l->target_facts();
  if (r.top >= facts.height || r.bottom <= 0 || r.left >= facts.width || r.right <= 0) return false;
  if (s->sample_layers_below) {
    PaintTarget* c = engine_stroke_canvas();
    const auto under = engine_state().callbacks.composite_row_under_layer;
    if (c == nullptr || layer_rows == nullptr || under == nullptr) return false;
    const int32_t lc = std::max<int32_t>(r.left, 0), rc = std::min<int32_t>(r.right, facts.width);
    for (int32_t y = r.top; y < r.bottom; ++y) {
      const int32_t yy = std::clamp<int32_t>(y, 0, facts.height - 1);
      EnginePixel* row = out + (dst_row + y - r.top) * stride + dst_col;
      EnginePixel* layer_row = layer_rows + (dst_row + y - r.top) * layer_stride + dst_col;
      under(c, l, int16_t(yy), int16_t(lc), int16_t(rc - lc), row + (lc - r.left),
            layer_row + (lc - r.left));
      for (int32_t x = r.left; x < lc; ++x) row[x - r.left] = row[lc - r.left];
      for (int32_t x = rc; x < r.right; ++x) row[x - r.left] = row[rc - 1 - r.left];
    }
    return true;
  }
  if (!ReadEdgeRepeated(l->plane_tiles(TargetPlane::colour), facts.height, facts.width, r, out,
                        stride, dst_row, dst_col))
    return false;
  if (s->write_layer_transparency) {
    for (int32_t y = 0; y < r.bottom - r.top; ++y) {
      EnginePixel* row = out + (dst_row + y) * stride + dst_col;
      for (int32_t x = 0; x < Width(r); ++x) {
        uint16_t w = 0, red = 0, green = 0, blue = 0;
        unpack_color_white_amount(row[x], &w, &red, &green, &blue);
        row[x] = (uint32_t(red & 0xFF) << 24) | (uint32_t(green & 0xFF) << 16) |
                 (uint32_t(blue & 0xFF) << 8) | uint32_t(w & 0xFF);
      }
    }
  }
  return true;
}

void read_pixels_under_dab(uint32_t position) {
  if (uses_saved_dab_position() && g_plow.saved_set)
    position = (uint32_t(uint16_t(g_plow.saved_h)) << 16) | uint16_t(g_plow.saved_v);
  const under_dab_buffers b = current_under_dab_buffers();
  const int32_t stride = Width(b.bounds);
  read_paint_under_rect(Offset(b.bounds, position), b.under_dab_pixels, stride, 0, 0,
                        b.under_dab_layer_pixels, stride);
}

void set_plow_depth_rect(const QDRect& rect) {
  g_plow.depth_rect = rect;
}

void clear_saved_dab_position() {
  g_plow.saved_set = false;
}

void reset_texture_fetch_for_tests() {
  g_plow = plow_state{};
}
