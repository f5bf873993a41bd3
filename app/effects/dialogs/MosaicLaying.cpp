#include "app/effects/dialogs/MosaicLaying.h"

#include <algorithm>
#include <cmath>

#include "BrushEngine/dabs/ColourVariability.h"
#include "app/colour/CurrentColours.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/MosaicEdit.h"
#include "app/document/model/MosaicGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/VlrStore.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CanvasCommands.h"
#include "app/tools/SelectionToolClasses.h"
#include "platform/os/clock.h"
#include "platform/os/trig.h"
#include "rip/FixedMath.h"
#include "rip/QDRects.h"
#include "rip/Random.h"

namespace bw::effectsdialogs {

namespace {

constexpr int32_t kOne = 0x10000;
// Each gap is lengthened and each tile shortened by this much (1/256 px)
// so that two tiles of a straight stroke never touch.
constexpr int32_t kTileSlack = 256;

int32_t fx_mul(int32_t a, int32_t b) {
  return int32_t((int64_t(a) * b) >> 16);
}

struct Walker {
  canvas* doc = nullptr;
  TilePoint last{0, 0};
  int32_t travelled = 0;
  int32_t next_event = 0;
  int phase = 0;
  TilePoint tile_start{0, 0};
  TilePoint start_cut{0, 0};
  int32_t start_width = 0;
  bool first_tile = true;
  QDRect refresh{0, 0, 0, 0};
  bool refresh_empty = true;
  int32_t since_refresh = 0;
  uint32_t refresh_tick = 0;
  std::vector<MosaicTile*> stroke;
  int32_t strokes_since_reserve = 0;
  int32_t tiles_since_reserve = 0;
};

Walker g_walker;

// The unit direction `n` turned by a random angle of up to the cut angle.
TilePoint turned_by_random_cut(TilePoint n) {
  const int32_t angle =
      int32_t(int64_t(mosaic_settings().values[kStyleCutAngle]) * (random16() - 32768) / 65536);
  const int32_t c = FracCos(angle) >> 14, s = FracSin(angle) >> 14;
  return {fx_mul(n.x, c) - fx_mul(n.y, s), fx_mul(n.x, s) + fx_mul(n.y, c)};
}

int32_t width_at(int32_t q) {
  const int32_t* v = mosaic_settings().values;
  const int32_t factor = kOne + fx_mul(v[kStylePressure] - kOne, kOne - q);
  return randomize_value(fx_mul(v[kStyleWidth], factor), v[kStyleWidthVariation]);
}

int32_t next_gap() {
  const int32_t* v = mosaic_settings().values;
  return randomize_value(v[kStyleGrout], v[kStyleGroutVariation]) + kTileSlack;
}

void flush_refresh() {
  Walker& w = g_walker;
  if (!w.refresh_empty && w.doc != nullptr) inval_picture_rect(w.doc, w.refresh);
  w.refresh_empty = true;
  w.since_refresh = 0;
  w.refresh_tick = TickCount();
}

int64_t side_of(TilePoint a, TilePoint b, TilePoint p) {
  return (int64_t(b.x) - a.x) * (int64_t(p.y) - a.y) - (int64_t(b.y) - a.y) * (int64_t(p.x) - a.x);
}

bool same(TilePoint a, TilePoint b) {
  return a.x == b.x && a.y == b.y;
}

}  // namespace

int32_t randomize_value(int32_t v, int32_t spread) {
  const int64_t r = random16() - 32768;
  const int64_t f = r * spread / 65536 + 65536;
  return int32_t(int64_t(v) * f / 65536);
}

uint32_t tile_colour_variation(uint32_t colour) {
  return apply_colour_variability(0xFF000000u | colour) & 0x00FFFFFFu;
}

bool lay_tile(canvas* c, TilePoint start, TilePoint start_cut, int32_t start_width, TilePoint end,
              TilePoint end_cut, int32_t end_width, bool record) {
  if (c == nullptr) return false;
  const bool from_clone = Quarn::Brushwerk::Tools::engine_clone_colour_active();
  if (from_clone && !Quarn::Brushwerk::Menus::clone_source_usable_now()) return false;
  const auto at = [](TilePoint p, TilePoint cut, int32_t half) {
    return TilePoint{p.x + fx_mul(half, cut.x), p.y + fx_mul(half, cut.y)};
  };
  const TilePoint s1 = at(start, start_cut, start_width / 2);
  const TilePoint s0 = at(start, start_cut, -start_width / 2);
  const TilePoint e1 = at(end, end_cut, end_width / 2);
  const TilePoint e0 = at(end, end_cut, -end_width / 2);
  const bool triangle = start_width == 0;
  if (triangle) {
    if (same(s1, e1) || same(e0, e1) || same(e0, s1)) return false;
  } else {
    const int64_t a = side_of(s1, e1, e0), b = side_of(s1, e1, s0);
    const int64_t p = side_of(s1, s0, e0), q = side_of(s1, s0, e1);
    if (a == 0 || b == 0 || (a > 0) != (b > 0)) return false;
    if (p == 0 || q == 0 || (p > 0) != (q > 0)) return false;
  }
  const TilePoint centre{int32_t((int64_t(s1.x) + e1.x + e0.x + s0.x) / 4),
                         int32_t((int64_t(s1.y) + e1.y + e0.y + s0.y) / 4)};
  uint32_t colour = current_colour_slot().rgb & 0x00FFFFFFu;
  if (from_clone) {
    EnginePixel px = 0xFF000000u | colour;
    FetchCanvasSourceRow(int16_t((centre.y + 0x8000) >> 16), int16_t((centre.x + 0x8000) >> 16), 1,
                         &px);
    colour = px & 0x00FFFFFFu;
  }
  colour = tile_colour_variation(colour);
  MosaicTile* tile = vlr_new_record();
  TilePolygon* shape = tile != nullptr ? vlr_new_polygon(triangle ? 3 : 4) : nullptr;
  const int16_t style = shape != nullptr ? find_or_add_tile_style(c, mosaic_settings().values) : -1;
  if (shape == nullptr || style < 0) {
    if (shape != nullptr) mosaic_free(shape);
    vlr_free_record(tile);
    return false;
  }
  TilePoint* v = tile_vertices(shape);
  v[0] = s1;
  v[1] = e1;
  v[2] = e0;
  if (!triangle) v[3] = s0;
  v[shape->n] = s1;
  polygon_compute_bounds(shape);
  tile->shape = shape;
  tile->colour = colour;
  tile->style_id = style;
  QDRect painted;
  if (!add_laid_tile(c, tile, &painted)) return false;
  Walker& w = g_walker;
  if (!qd_rect_empty(painted)) {
    w.refresh = w.refresh_empty ? painted : qd_rect_union(w.refresh, painted);
    w.refresh_empty = false;
  }
  if (++w.since_refresh >= 8 || TickCount() - w.refresh_tick > 5) {
    w.doc = c;
    flush_refresh();
  }
  ++w.tiles_since_reserve;
  if (record) w.stroke.push_back(tile);
  return true;
}

void tile_walker_start(canvas* c, TilePoint point) {
  Walker& w = g_walker;
  w.doc = c;
  w.last = point;
  w.travelled = 0;
  w.next_event = next_gap();
  w.phase = 0;
  w.first_tile = true;
  w.refresh_empty = true;
  w.since_refresh = 0;
  w.refresh_tick = TickCount();
  w.stroke.clear();
}

void tile_walker_step(TilePoint point, int32_t pressure) {
  Walker& w = g_walker;
  const int32_t dx = point.x - w.last.x, dy = point.y - w.last.y;
  int32_t d = int_distance(dx, dy);
  if (d <= 0) return;
  const TilePoint u{int32_t((int64_t(dx) << 16) / d), int32_t((int64_t(dy) << 16) / d)};
  const TilePoint normal{-u.y, u.x};
  const int32_t* values = mosaic_settings().values;
  TilePoint from = w.last;
  int32_t left = d;
  const int32_t total = d;
  int32_t walked = 0;
  while (w.travelled + left >= w.next_event) {
    const int32_t s = w.next_event - w.travelled;
    walked += s;
    const TilePoint e{from.x + int32_t(int64_t(dx) * walked / total),
                      from.y + int32_t(int64_t(dy) * walked / total)};
    if (w.phase == 0) {
      w.tile_start = e;
      w.start_cut = turned_by_random_cut(normal);
      w.start_width = width_at(pressure);
      w.next_event +=
          randomize_value(values[kStyleLength], values[kStyleLengthVariation]) - kTileSlack;
      w.phase = 1;
    } else {
      const TilePoint end_cut = turned_by_random_cut(normal);
      const int32_t end_width = width_at(pressure);
      if (w.first_tile && mosaic_options().pointed_start) w.start_width = 0;
      lay_tile(w.doc, w.tile_start, w.start_cut, w.start_width, e, end_cut, end_width, true);
      w.first_tile = false;
      w.next_event += next_gap();
      w.phase = 0;
    }
    w.travelled += s;
    left -= s;
  }
  w.travelled += left;
  w.last = point;
}

int32_t finish_tile_stroke(canvas* c) {
  Walker& w = g_walker;
  flush_refresh();
  const auto laid = int32_t(w.stroke.size());
  if (!w.stroke.empty()) {
    // Unmarked, a movie's next frame change would drop the tiles unwritten.
    MarkDocumentChanged(c, true);
    record_laid_tiles(c, w.stroke);
  }
  w.stroke.clear();
  if (++w.strokes_since_reserve >= 50 || w.tiles_since_reserve > 1000) {
    reserve_tile_memory();
    w.strokes_since_reserve = 0;
    w.tiles_since_reserve = 0;
  }
  return laid;
}

int32_t lay_tiles_stroke(canvas* c, const std::function<bool(MosaicSample*)>& next) {
  std::vector<MosaicSample> ring;  // the last accepted samples
  MosaicSample s;
  int32_t accepted = 0;
  bool started = false;
  const auto smoothed = [&ring]() {
    const MosaicSample& a = ring[ring.size() - 3];
    const MosaicSample& b = ring[ring.size() - 2];
    const MosaicSample& cc = ring[ring.size() - 1];
    MosaicSample out = b;
    out.pressure = int32_t((int64_t(a.pressure) + 2 * int64_t(b.pressure) + cc.pressure) / 4);
    // Distance of b from the line a-c, in pixels.
    const double ax = a.at.x / 65536.0, ay = a.at.y / 65536.0;
    const double cx = cc.at.x / 65536.0, cy = cc.at.y / 65536.0;
    const double bx = b.at.x / 65536.0, by = b.at.y / 65536.0;
    const double len = std::hypot(cx - ax, cy - ay);
    const double off = len > 0 ? std::abs((cx - ax) * (by - ay) - (cy - ay) * (bx - ax)) / len : 0;
    if (off < 5.0)
      out.at = {int32_t((int64_t(a.at.x) + 2 * int64_t(b.at.x) + cc.at.x) / 4),
                int32_t((int64_t(a.at.y) + 2 * int64_t(b.at.y) + cc.at.y) / 4)};
    return out;
  };
  while (next(&s)) {
    if (!s.button_down) break;
    if (!ring.empty()) {
      const MosaicSample& prev = ring.back();
      const int64_t px = (s.at.x >> 16) - (prev.at.x >> 16),
                    py = (s.at.y >> 16) - (prev.at.y >> 16);
      const int64_t d2 = px * px + py * py;
      const bool later = s.ticks - prev.ticks >= 3;
      if (!(later ? d2 > 1 : d2 > 9)) continue;
    }
    ring.push_back(s);
    if (ring.size() > 4) ring.erase(ring.begin());
    ++accepted;
    if (accepted == 2) {
      tile_walker_start(c, ring[0].at);
      started = true;
    } else if (accepted > 2) {
      const MosaicSample b = smoothed();
      tile_walker_step(b.at, b.pressure);
    }
  }
  if (!started || accepted < 2) return 0;
  tile_walker_step(ring.back().at, ring.back().pressure);
  return finish_tile_stroke(c);
}

int32_t walk_tile_row(canvas* c, const std::vector<TilePoint>& ring, int32_t offset) {
  if (ring.size() < 2) return 0;
  const size_t n = ring.size();
  size_t i = 1;
  // The start of the row: `offset` along the outline.
  int32_t rest = offset;
  while (rest > 0 && i < n) {
    const int32_t seg = int_distance(ring[i].x - ring[i - 1].x, ring[i].y - ring[i - 1].y);
    if (seg > rest) break;
    rest -= seg;
    ++i;
  }
  if (i >= n) return 0;
  tile_walker_start(c, ring[i]);
  for (size_t k = i + 1; k < n; ++k) tile_walker_step(ring[k], kOne);
  // Round again while a tile and its gap still fit, so the row closes.
  const int32_t* v = mosaic_settings().values;
  int64_t budget = int64_t(v[kStyleLength]) + v[kStyleGrout] + offset;
  TilePoint prev = ring[n - 1];
  for (size_t k = 0; k < n && budget > 0; ++k) {
    tile_walker_step(ring[k], kOne);
    budget -= int_distance(ring[k].x - prev.x, ring[k].y - prev.y);
    prev = ring[k];
  }
  return finish_tile_stroke(c);
}

namespace {

void outline_rings(const ListLinks* list, std::vector<std::vector<TilePoint>>* rings) {
  for (const ListLinks* l = list->next; l != list && l != nullptr; l = l->next) {
    const frisket* f = frisket_of(l);
    if (f->group == 0 && f->point_count >= 2) {
      std::vector<TilePoint> r;
      for (int16_t i = 0; i <= f->point_count && size_t(i) < f->points.size(); ++i)
        r.push_back({f->points[size_t(i)].x - kOne / 2, f->points[size_t(i)].y - kOne / 2});
      rings->push_back(std::move(r));
    }
    outline_rings(&f->children, rings);
  }
}

std::vector<std::vector<TilePoint>> selected_rings(canvas* c) {
  std::vector<std::vector<TilePoint>> rings;
  for (ListLinks* l = c->friskets.next; l != &c->friskets && l != nullptr; l = l->next) {
    frisket* f = frisket_of(l);
    if ((f->flags & kFrisketSelected) == 0) continue;
    std::vector<std::vector<TilePoint>> own;
    if (f->group == 0 && f->point_count >= 2) {
      std::vector<TilePoint> r;
      for (int16_t i = 0; i <= f->point_count && size_t(i) < f->points.size(); ++i)
        r.push_back({f->points[size_t(i)].x - kOne / 2, f->points[size_t(i)].y - kOne / 2});
      own.push_back(std::move(r));
    }
    outline_rings(&f->children, &own);
    for (auto& r : own) rings.push_back(std::move(r));
  }
  return rings;
}

}  // namespace

bool tile_selection_edge(canvas* c) {
  if (c == nullptr) return false;
  bool is_rect = false;
  if (!has_active_selection(c, &is_rect)) return false;
  if (is_rect || c->rect_selection != 0) {
    const QDRect& r = c->target_rect;
    const int32_t l = int32_t(r.left) << 16, t = int32_t(r.top) << 16;
    const int32_t rr = (int32_t(r.right) - 1) << 16, b = (int32_t(r.bottom) - 1) << 16;
    tile_walker_start(c, {l, t});
    for (TilePoint p : {TilePoint{rr, t}, TilePoint{rr, b}, TilePoint{l, b}, TilePoint{l, t}})
      tile_walker_step(p, kOne);
    finish_tile_stroke(c);
    return true;
  }
  const auto rings = selected_rings(c);
  for (const auto& r : rings) walk_tile_row(c, r, 0);
  return !rings.empty();
}

bool fill_selection_with_tiles(canvas* c) {
  if (c == nullptr) return false;
  const int32_t* v = mosaic_settings().values;
  const int32_t width = std::max(v[kStyleWidth], 1);
  bool any = false;
  for (ListLinks* l = c->friskets.next; l != &c->friskets && l != nullptr; l = l->next) {
    frisket* f = frisket_of(l);
    if ((f->flags & kFrisketSelected) == 0 || f->group != 0 || f->point_count < 3) continue;
    any = true;
    const int32_t larger = std::max(f->bounds[2] - f->bounds[0], f->bounds[3] - f->bounds[1]);
    const int32_t rows = int32_t(std::lround(double(larger - width) / width)) / 2 + 1;
    TilePolygon* p = vlr_new_polygon(f->point_count);
    if (p == nullptr) break;
    for (int16_t i = 0; i < f->point_count; ++i)
      tile_vertices(p)[i] = {f->points[size_t(i)].x - kOne / 2, f->points[size_t(i)].y - kOne / 2};
    tile_vertices(p)[p->n] = tile_vertices(p)[0];
    polygon_compute_bounds(p);
    polygon_orient(p, 0);
    TilePolygon* ring = inset_polygon(p, -width / 2);
    mosaic_free(p);
    for (int32_t row = 0; row < rows && ring != nullptr; ++row) {
      std::vector<TilePoint> pts(tile_vertices(ring), tile_vertices(ring) + ring->n + 1);
      walk_tile_row(c, pts, row % 2 == 1 ? v[kStyleLength] / 2 : 0);
      TilePolygon* smaller = inset_polygon(ring, -(width + v[kStyleGrout]));
      const bool inside = smaller != nullptr && smaller->bounds[0] >= ring->bounds[0] &&
                          smaller->bounds[1] >= ring->bounds[1] &&
                          smaller->bounds[2] <= ring->bounds[2] &&
                          smaller->bounds[3] <= ring->bounds[3];
      mosaic_free(ring);
      ring = inside ? smaller : nullptr;
      if (!inside && smaller != nullptr) mosaic_free(smaller);
    }
    if (ring != nullptr) mosaic_free(ring);
  }
  return any;
}

void reset_mosaic_laying_for_tests() {
  g_walker = Walker{};
}

}  // namespace bw::effectsdialogs
