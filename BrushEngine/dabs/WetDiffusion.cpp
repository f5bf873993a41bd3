#include "BrushEngine/dabs/WetDiffusion.h"

#include <algorithm>
#include <new>
#include <vector>

#include "BrushEngine/dabs/LockedTiles.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineAlerts.h"
#include "rip/PicDB.h"
#include "rip/Renderer.h"

namespace {

constexpr uint32_t kDryWorking = 0xFFFFFFFFu;

const brush_variant* WetVariant() {
  brush_variant** slot = engine_state().globals.current_variant;
  return slot ? *slot : nullptr;
}

int32_t Channel(uint32_t w, int i) {
  return int32_t((w >> (16 - 8 * i)) & 0xFF);
}

// The paper grain: one byte a pixel, wrapping at its width and height.
struct Grain {
  const uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0, row_bytes = 0, offset_x = 0, offset_y = 0;
  int32_t At(int32_t x, int32_t y) const {
    if (pixels == nullptr || width <= 0 || height <= 0) return 0;
    int32_t gx = (x + offset_x) % width, gy = (y + offset_y) % height;
    if (gx < 0) gx += width;
    if (gy < 0) gy += height;
    return pixels[size_t(gy) * size_t(row_bytes) + size_t(gx)];
  }
};

Grain CurrentGrain() {
  const engine_host_globals& g = engine_state().globals;
  Grain grain;
  if (g.grain_pixels && *g.grain_pixels && **g.grain_pixels && g.grain_width && g.grain_height) {
    grain.pixels = **g.grain_pixels;
    grain.width = *g.grain_width;
    grain.height = *g.grain_height;
    grain.row_bytes = g.grain_row_bytes ? *g.grain_row_bytes : grain.width;
    grain.offset_x = g.grain_offset_x ? *g.grain_offset_x : 0;
    grain.offset_y = g.grain_offset_y ? *g.grain_offset_y : 0;
    if (grain.row_bytes < grain.width) grain.pixels = nullptr;
  }
  return grain;
}

// Applies fn to every word of every tile of `plane` in the tile range of
// `r` (columns left / 240 to (right + 238) / 240, rows likewise).
template <class Fn>
void ForEachTileWord(TilePicture* plane, const QDRect& r, Fn fn) {
  if (plane == nullptr || !plane->valid) return;
  const int32_t c0 = std::max(0, r.left / kTileSize), r0 = std::max(0, r.top / kTileSize);
  const int32_t c1 = std::min<int32_t>(GetTilesAcross(plane) - 1, (r.right + 238) / kTileSize);
  const int32_t r1 = std::min<int32_t>(GetTilesDown(plane) - 1, (r.bottom + 238) / kTileSize);
  for (int32_t row = r0; row <= r1; ++row) {
    for (int32_t col = c0; col <= c1; ++col) {
      TileSlot* slot = GetTileSlot(plane, row * GetTilesAcross(plane) + col);
      if (TileSlotHasFlags(slot, kSlotConstant) && slot->tile.load() == nullptr &&
          slot->value.load() == 0)
        continue;  // all dry: nothing to change
      Tile* t = FetchTile(plane, int16_t(col), int16_t(row), true, false);
      if (t == nullptr) continue;
      uint32_t* w = GetTilePixels(t);
      for (int i = 0; i < kTileWords; ++i) fn(w[i]);
      UnlockTile(t);
    }
  }
}

struct Window {
  int32_t stride = 0;
  std::vector<uint32_t> working, output;  // five rows each
};

}  // namespace

void mix_wet_pixels(uint32_t p, uint32_t n, uint32_t* receiving, uint32_t* centre) {
  const dab_state* dab = engine_state().dab;
  if (dab == nullptr || dab->density_table == nullptr || dab->absorption_table == nullptr) return;
  const int16_t* D = dab->density_table;
  const uint8_t* A = dab->absorption_table;
  const int32_t last = Renderer::kDensityTableLength - 1;
  const uint32_t r_in = *receiving == 0 ? 0x00FFFFFFu : *receiving;
  const uint32_t c_in = *centre == 0 ? 0x00FFFFFFu : *centre;
  uint32_t r_out = kWetMixedTop, c_out = kWetMixedTop;
  for (int i = 0; i < 3; ++i) {
    const int32_t amount = (6 * std::max(0, D[Channel(p, i)] - D[Channel(n, i)])) >> 4;
    const int32_t up = std::clamp(D[Channel(r_in, i)] + amount, 0, last);
    const int32_t down = std::clamp(D[Channel(c_in, i)] - amount, 0, last);
    r_out |= uint32_t(A[up]) << (16 - 8 * i);
    c_out |= uint32_t(A[down]) << (16 - 8 * i);
  }
  *receiving = r_out;
  *centre = c_out;
}

void diffuse_wet_paint(WetPaintRecord* record, PaintTarget* layer, PaintTarget* c, QDRect* rect,
                       int16_t passes, bool rect_given) {
  if (layer == nullptr || rect == nullptr || layer->wet_paint_record() == nullptr) return;
  engine_painting_state& e = engine_state();
  if (e.callbacks.set_wait_cursor) e.callbacks.set_wait_cursor();
  TilePicture* plane = layer->plane_tiles(TargetPlane::wet_paint);
  if (plane == nullptr || !plane->valid || passes <= 0) return;
  const int32_t grow = 2 * int32_t(passes);
  QDRect area{int16_t(std::max<int32_t>(0, rect->top - grow)),
              int16_t(std::max<int32_t>(0, rect->left - grow)),
              int16_t(std::min<int32_t>(layer->target_facts().height, rect->bottom + grow)),
              int16_t(std::min<int32_t>(layer->target_facts().width, rect->right + grow))};
  if (area.bottom <= area.top || area.right <= area.left) return;
  // Everything a pass can write: the area and two pixels around it.
  const QDRect reach{int16_t(std::max(0, area.top - 2)), int16_t(std::max(0, area.left - 2)),
                     int16_t(std::min<int32_t>(layer->target_facts().height, area.bottom + 2)),
                     int16_t(std::min<int32_t>(layer->target_facts().width, area.right + 2))};
  const int16_t tag = record ? record->tag : kWetPaintTag;
  if (!rect_given) {
    if (layer != c) {
      if (e.callbacks.save_floater_rect_for_undo)
        e.callbacks.save_floater_rect_for_undo(layer, &reach, tag);
    } else if (e.callbacks.save_rect_for_undo) {
      e.callbacks.save_rect_for_undo(layer, &reach, tag);
    }
  } else {
    // At stroke end the stroke's entry is still on top: the tiles the
    // grown area reaches go into it before they change.
    for (int32_t row = reach.top / kTileSize; row <= (reach.bottom - 1) / kTileSize; ++row)
      for (int32_t col = reach.left / kTileSize; col <= (reach.right - 1) / kTileSize; ++col)
        save_plane_tile_for_undo(layer, plane, nullptr, int16_t(col), int16_t(row));
  }
  Window win;
  const int32_t width = area.right - area.left;
  win.stride = width + 4;
  try {
    win.working.resize(size_t(5) * size_t(win.stride));
    win.output.resize(size_t(5) * size_t(win.stride));
  } catch (const std::bad_alloc&) {
    if (e.callbacks.show_alert) e.callbacks.show_alert(kEngineAlertOutOfMemory);
    return;
  }
  const Grain grain = CurrentGrain();
  const int32_t plane_h = layer->target_facts().height, plane_w = layer->target_facts().width;
  const int32_t x0 = area.left - 2;  // window column 0
  auto slot = [&](int32_t y) {
    return size_t(((y - (area.top - 2)) % 5 + 5) % 5) * size_t(win.stride);
  };
  auto load = [&](int32_t y) {
    const int32_t src = std::clamp(y, 0, plane_h - 1);
    uint32_t* out = win.output.data() + slot(y);
    const int32_t first = std::max(x0, 0), end = std::min(x0 + win.stride, plane_w);
    ReadPictureRowClipped(plane, int16_t(src), int16_t(first), int16_t(end - first),
                          out + (first - x0));
    for (int32_t i = 0; i < first - x0; ++i) out[i] = out[first - x0];
    for (int32_t i = end - x0; i < win.stride; ++i) out[i] = out[end - x0 - 1];
    uint32_t* work = win.working.data() + slot(y);
    for (int32_t i = 0; i < win.stride; ++i) work[i] = out[i] == 0 ? kDryWorking : out[i];
  };
  auto store = [&](int32_t y) {
    if (y < 0 || y >= plane_h) return;
    const int32_t first = std::max(x0, 0), end = std::min(x0 + win.stride, plane_w);
    WritePictureRow(plane, y, first, end - first, win.output.data() + slot(y) + (first - x0));
  };
  for (int16_t pass = 0; pass < passes; ++pass) {
    for (int32_t y = area.top - 2; y <= area.top + 2; ++y) load(y);
    for (int32_t y = area.top; y < area.bottom; ++y) {
      for (int32_t x = area.left; x < area.right; ++x) {
        auto work = [&](int32_t cx, int32_t cy) -> uint32_t& {
          return win.working[slot(cy) + size_t(cx - x0)];
        };
        auto out = [&](int32_t cx, int32_t cy) -> uint32_t& {
          return win.output[slot(cy) + size_t(cx - x0)];
        };
        const uint32_t P = work(x, y);
        if (P == kDryWorking || (P & kWetSettledMark)) continue;
        const int32_t gp = grain.At(x, y);
        auto score = [&](int32_t cx, int32_t cy) {
          const uint32_t N = work(cx, cy);
          int32_t s = INT32_MIN;
          for (int i = 0; i < 3; ++i) s = std::max(s, Channel(N, i) - Channel(P, i));
          return s + ((grain.At(cx, cy) - gp) >> 1);
        };
        static constexpr int kOrth[4][2] = {{0, -2}, {2, 0}, {0, 2}, {-2, 0}};
        static constexpr int kDiag[4][2] = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
        int32_t best_o = -256, best_d = -256, dir_o = -1, dir_d = -1;
        for (int k = 0; k < 4; ++k) {
          const int32_t s = score(x + kOrth[k][0], y + kOrth[k][1]);
          if (s > best_o) best_o = s, dir_o = k;
        }
        for (int k = 0; k < 4; ++k) {
          const int32_t s = score(x + kDiag[k][0], y + kDiag[k][1]);
          if (s > best_d) best_d = s, dir_d = k;
        }
        const bool diagonal = 4 * best_d > 5 * best_o;
        int32_t nx, ny, rx, ry;
        if (!diagonal) {
          if (dir_o < 0) continue;
          nx = rx = x + kOrth[dir_o][0];
          ny = ry = y + kOrth[dir_o][1];
        } else {
          if (dir_d < 0) continue;
          nx = x + kDiag[dir_d][0];
          ny = y + kDiag[dir_d][1];
          // The cell next to the candidate toward the centre with more grain
          // (the second on a tie).
          static constexpr int kFirst[4][2] = {{-2, -1}, {1, -2}, {2, 1}, {-1, 2}};
          static constexpr int kSecond[4][2] = {{-1, -2}, {2, -1}, {1, 2}, {-2, 1}};
          const int32_t ax = x + kFirst[dir_d][0], ay = y + kFirst[dir_d][1];
          const int32_t bx = x + kSecond[dir_d][0], by = y + kSecond[dir_d][1];
          if (grain.At(ax, ay) > grain.At(bx, by))
            rx = ax, ry = ay;
          else
            rx = bx, ry = by;
        }
        mix_wet_pixels(P, work(nx, ny), &out(rx, ry), &out(x, y));
      }
      store(y - 2);
      load(y + 3);
    }
    // The rows still in the window: the area's last two rows and the two
    // below it, which the last rows' mixes may have reached.
    for (int32_t y = area.bottom - 2; y <= area.bottom + 1; ++y)
      if (y >= area.top - 2) store(y);
  }
  *rect = area;
  if (!rect_given && e.callbacks.finish_undo_entry) e.callbacks.finish_undo_entry();
}

void finish_wet_stroke(WetPaintRecord* record, PaintTarget* layer, PaintTarget* c, QDRect* rect,
                       bool diffuse, bool rect_given) {
  if (layer == nullptr || c == nullptr) return;
  engine_painting_state& e = engine_state();
  QDRect area = (rect_given && rect != nullptr)
                    ? *rect
                    : QDRect{0, 0, layer->target_facts().height, layer->target_facts().width};
  const brush_variant* v = WetVariant();
  const int16_t passes = v ? v->post_diffuse : 0;
  if (diffuse && passes != 0) {
    diffuse_wet_paint(record, layer, c, &area, passes, rect_given);
    mark_settled_wet_paint(&area, layer);
    if (record) record->pending = 0;
  }
  if (rect_given) {
    if (e.callbacks.accumulate_stroke_rect) e.callbacks.accumulate_stroke_rect(&area, false, true);
    if (record) {
      if (record->bounds.left == record->bounds.right) {
        record->bounds = area;
      } else {
        record->bounds.top = std::min(record->bounds.top, area.top);
        record->bounds.left = std::min(record->bounds.left, area.left);
        record->bounds.bottom = std::max(record->bounds.bottom, area.bottom);
        record->bounds.right = std::max(record->bounds.right, area.right);
      }
    }
    if (rect) *rect = area;
  } else if (e.callbacks.inval_picture_rect) {
    e.callbacks.inval_picture_rect(c, &area);
  }
  if (record) record->dry = 0;
}

void diffuse_all_wet_paint(WetPaintRecord* record, PaintTarget* layer, PaintTarget* c) {
  if (layer == nullptr || c == nullptr) return;
  const QDRect all{0, 0, c->target_facts().height, c->target_facts().width};
  clear_settled_marks(&all, layer);
  finish_wet_stroke(record, layer, c, nullptr, true, false);
}

void fill_dry_wet_words(PaintTarget*, TilePicture* plane) {
  if (plane == nullptr || !plane->valid) return;
  const int32_t across = GetTilesAcross(plane), down = GetTilesDown(plane);
  for (int32_t row = 0; row < down; ++row) {
    for (int32_t col = 0; col < across; ++col) {
      Tile* t = FetchTile(plane, int16_t(col), int16_t(row), true, false);
      if (t == nullptr) continue;
      uint32_t* w = GetTilePixels(t);
      for (int i = 0; i < kTileWords; ++i)
        if (w[i] == 0) w[i] = 0x00FFFFFFu;
      UnlockTile(t);
    }
  }
}

void mark_settled_wet_paint(const QDRect* rect, PaintTarget* layer) {
  if (rect == nullptr || layer == nullptr) return;
  ForEachTileWord(layer->plane_tiles(TargetPlane::wet_paint), *rect, [](uint32_t& w) {
    if (w != 0) w |= kWetSettledMark;
  });
}

void clear_settled_marks(const QDRect* rect, PaintTarget* layer) {
  if (rect == nullptr || layer == nullptr) return;
  ForEachTileWord(layer->plane_tiles(TargetPlane::wet_paint), *rect, [](uint32_t& w) {
    if (w != 0) w &= ~kWetSettledMark;
  });
}
