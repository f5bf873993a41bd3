#include "BrushEngine/models/TexturedTriangles.h"

#include <omp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/BatchesBehind.h"
#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/LockedTiles.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/stroke/CBrush.h"
#include "platform/os/threads.h"
#include "rip/FixedMath.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/StreamedWords.h"

namespace {

// ---- Bilinear patches ------------------------------------------------------

struct Patch {
  FloatPoint p0, e1, e2, w;
  float wlen;
};

Patch MakePatch(const FloatPoint q[4]) {
  Patch p;
  p.p0 = q[0];
  p.e1 = {q[1].x - q[0].x, q[1].y - q[0].y};
  p.e2 = {q[3].x - q[0].x, q[3].y - q[0].y};
  p.w = {(q[0].x - q[1].x) + (q[2].x - q[3].x), (q[0].y - q[1].y) + (q[2].y - q[3].y)};
  p.wlen = std::hypot(p.w.x, p.w.y);
  return p;
}

// The quarter of a patch starting at parameters (s, t), s and t 0 or 1/2.
// The edges of a quarter follow the surface exactly, so neighbouring
// quarters share their edges and leave no gaps.
Patch Quarter(const Patch& p, float s, float t) {
  Patch q;
  q.p0 = {p.p0.x + s * p.e1.x + t * p.e2.x + s * t * p.w.x,
          p.p0.y + s * p.e1.y + t * p.e2.y + s * t * p.w.y};
  q.e1 = {0.5f * (p.e1.x + t * p.w.x), 0.5f * (p.e1.y + t * p.w.y)};
  q.e2 = {0.5f * (p.e2.x + s * p.w.x), 0.5f * (p.e2.y + s * p.w.y)};
  q.w = {0.25f * p.w.x, 0.25f * p.w.y};
  q.wlen = 0.25f * p.wlen;
  return q;
}

void LeafTriangles(triangle_rasteriser* r, const Patch& pp, const Patch& tp, IntRect* out,
                   bool depth) {
  auto corners = [](const Patch& p, FloatPoint c[4]) {
    c[0] = p.p0;
    c[1] = {p.p0.x + p.e1.x, p.p0.y + p.e1.y};
    c[2] = {p.p0.x + p.e1.x + p.e2.x + p.w.x, p.p0.y + p.e1.y + p.e2.y + p.w.y};
    c[3] = {p.p0.x + p.e2.x, p.p0.y + p.e2.y};
  };
  FloatPoint pc[4], tc[4];
  corners(pp, pc);
  corners(tp, tc);
  const FloatPoint a[3] = {pc[0], pc[1], pc[3]}, ta[3] = {tc[0], tc[1], tc[3]};
  const FloatPoint b[3] = {pc[1], pc[2], pc[3]}, tb[3] = {tc[1], tc[2], tc[3]};
  draw_textured_triangle(r, a, ta, out, depth);
  draw_textured_triangle(r, b, tb, out, depth);
}

void Subdivide(triangle_rasteriser* r, const Patch& pp, const Patch& tp, IntRect* out, bool depth) {
  ++r->depth;
  if (r->depth <= 6 && (pp.wlen >= r->flatness || tp.wlen >= r->flatness)) {
    static constexpr float kCorner[4][2] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}};
    for (const auto& c : kCorner)
      Subdivide(r, Quarter(pp, c[0], c[1]), Quarter(tp, c[0], c[1]), out, depth);
  } else {
    LeafTriangles(r, pp, tp, out, depth);
  }
  --r->depth;
}

// ---- Scanning ---------------------------------------------------------------

struct TriangleJob {
  triangle_rasteriser* r;
  FloatPoint p[3];
  FloatPoint t[3];
  bool depth;
};

void ShadeAt(triangle_rasteriser* r, int32_t x, int32_t y, float u, float v, bool depth) {
  const int32_t px = x + r->shade_offset_x, py = y + r->shade_offset_y;
  if (r->bytes != nullptr) {
    if (r->shade_byte)
      r->shade_byte(r->shader_user_data, r->bytes + y * kTileByteRow + x, u, v, px, py, depth);
    return;
  }
  EnginePixel* pixel = r->pixels + y * kTileSize + x;
  if (r->top_byte_only) {
    if (r->shade_byte)
      r->shade_byte(r->shader_user_data, reinterpret_cast<uint8_t*>(pixel) + 3, u, v, px, py,
                    depth);
  } else if (r->shade_pixel) {
    r->shade_pixel(r->shader_user_data, pixel, u, v, px, py, depth);
  }
}

void FillSpan(triangle_rasteriser* r, int32_t y, float xl, float ul, float vl, float xr, float ur,
              float vr, bool depth) {
  const int32_t x0 = std::max(int32_t(std::ceil(xl)), r->clip.left);
  const int32_t x1 = std::min(int32_t(std::ceil(xr)), r->clip.right);
  if (x0 >= x1) return;
  float dx = xr - xl;
  if (dx == 0.0f) dx = 1.0f;
  const float du = (ur - ul) / dx, dv = (vr - vl) / dx;
  float u = ul + (float(x0) - xl) * du, v = vl + (float(x0) - xl) * dv;
  for (int32_t x = x0; x < x1; ++x) {
    ShadeAt(r, x, y, u, v, depth);
    u += du;
    v += dv;
  }
}

struct EdgeValue {
  float x, u, v;
};

EdgeValue OnEdge(const FloatPoint& a, const FloatPoint& ta, const FloatPoint& b,
                 const FloatPoint& tb, float y) {
  float dy = b.y - a.y;
  if (dy == 0.0f) dy = 1.0f;
  const float f = (y - a.y) / dy;
  return {a.x + (b.x - a.x) * f, ta.x + (tb.x - ta.x) * f, ta.y + (tb.y - ta.y) * f};
}

void ScanTriangle(triangle_rasteriser* r, const FloatPoint p_in[3], const FloatPoint t_in[3],
                  bool depth) {
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int a, int b) { return p_in[a].y < p_in[b].y; });
  const FloatPoint p[3] = {p_in[order[0]], p_in[order[1]], p_in[order[2]]};
  const FloatPoint t[3] = {t_in[order[0]], t_in[order[1]], t_in[order[2]]};
  const int32_t y_mid = int32_t(std::ceil(p[1].y));
  const int32_t y0 = std::max(int32_t(std::ceil(p[0].y)), r->clip.top);
  const int32_t y1 = std::min(int32_t(std::ceil(p[2].y)), r->clip.bottom);
  for (int32_t y = y0; y < y1; ++y) {
    const float fy = float(y);
    EdgeValue a = OnEdge(p[0], t[0], p[2], t[2], fy);
    EdgeValue b =
        y < y_mid ? OnEdge(p[0], t[0], p[1], t[1], fy) : OnEdge(p[1], t[1], p[2], t[2], fy);
    if (b.x < a.x) std::swap(a, b);
    FillSpan(r, y, a.x, a.u, a.v, b.x, b.u, b.v, depth);
  }
}

int16_t TriangleKind(bool depth) {
  if (depth) return kTargetDepth;
  const int8_t kind = stroke_channel_kind();
  return kind >= kChannelLayerBound && kind <= kChannelLayerMask ? kTargetChannel : kTargetLayer;
}

// Scans triangle (p, t), in picture coordinates, into the view's tile,
// rows `row_top` to `row_bottom` of the picture only.
void ScanInTile(triangle_rasteriser* r, PaintTarget* target, const PlaneTileView& view,
                const FloatPoint p_in[3], const FloatPoint t[3], bool depth, int32_t row_top,
                int32_t row_bottom) {
  const int slot = view.kind == kTargetDepth ? 2 : 0;
  r->pixels = nullptr;
  r->bytes = nullptr;
  r->top_byte_only = 0;
  uint32_t* words = GetTilePixels(view.tiles[slot]);
  if (view.kind == kTargetChannel && view.tile_width == kTileByteRow) {
    r->bytes = reinterpret_cast<uint8_t*>(words);
  } else {
    r->pixels = words;
    r->top_byte_only = view.kind == kTargetChannel ? 1 : 0;
  }
  r->clip = tile_clip_in_picture(view, target->target_facts().width, target->target_facts().height);
  r->clip.top = int32_t(std::max<int64_t>(r->clip.top, int64_t(row_top) - view.y_origin));
  r->clip.bottom = int32_t(std::min<int64_t>(r->clip.bottom, int64_t(row_bottom) - view.y_origin));
  if (r->clip.right <= 0 || r->clip.bottom <= r->clip.top) return;
  FloatPoint p[3];
  for (int i = 0; i < 3; ++i)
    p[i] = {p_in[i].x - float(view.x_origin), p_in[i].y - float(view.y_origin)};
  // Shading positions are in canvas pixels: tile origin plus the target's
  // own origin (0 for the canvas).
  r->shade_offset_x = view.x_origin + target->target_facts().origin_h;
  r->shade_offset_y = view.y_origin + target->target_facts().origin_v;
  ScanTriangle(r, p, t, depth);
}

int32_t RasteriseTriangleTile(PlaneRequest* request, PlaneTileView* view) {
  const TriangleJob* job = static_cast<const TriangleJob*>(request->dab_source);
  const int slot = view->kind == kTargetDepth ? 2 : 0;
  Tile* tile = view->tiles[slot];
  if (tile == nullptr) return 0;
  // Every tile is saved for undo before its first change, so that Undo
  // takes the whole ribbon back; a tile that cannot be saved is not painted.
  if (!save_plane_tile_for_undo(request->target, view->planes[slot], tile, view->column, view->row))
    return 0;
  ScanInTile(job->r, request->target, *view, job->p, job->t, job->depth, INT32_MIN, INT32_MAX);
  return 0;
}

// ---- Kept triangles ----------------------------------------------------------

struct KeptTriangle {
  FloatPoint p[3];
  FloatPoint t[3];
  bool depth = false;
  int32_t top = 0, bottom = 0;            // picture rows of its box
  uint32_t first_view = 0, end_view = 0;  // its tiles, in `cells.views`
  uint32_t shade = 0;                     // where its shading record starts in `shades`
};

// Each on cache lines of its own: the calling thread fills one batch while
// the helpers read the other.
struct alignas(64) TriangleBatch {
  // The rasteriser that kept the first triangle, as it was: the target,
  // the settings and the shading procedures of the whole batch.
  triangle_rasteriser first{};
  int16_t kind = 0;
  std::vector<KeptTriangle> triangles;
  std::vector<uint8_t> shades;  // the shading records, first.kept_shade_bytes each
  HeldCells cells;              // the triangles' views, their cells and rows
  // The undo copies of the tiles its walks saved, made by its bands: each
  // band's rows before it paints them.
  std::vector<DeferredTileCopy> copies;
  // The cells (first and last column and row, not clipped to the picture)
  // of the last triangle whose every cell the batch held, and its views.
  int32_t last_cells[4] = {0, -1, 0, -1};
  uint32_t last_first_view = 0, last_end_view = 0;
};

// The batch kept and the one that may be painting behind (BatchesBehind),
// painted by PaintTriangleBatch: each pixel meets the batches in drawing
// order.
using TriangleBatches = BatchesBehind<TriangleBatch>;
using TriangleBands = TriangleBatches::Bands;

TriangleBatches& TriangleBatchPair() {
  static TriangleBatches batches;
  return batches;
}

TriangleBatch& KeptTriangles() {
  return TriangleBatchPair().kept_batch();
}

// A batch holding this many triangles or tiles is painted: the tile store
// must keep room for everything else.
constexpr size_t kKeptTriangles = 4096;
constexpr size_t kTriangleHeldTiles = 16;
// Below this many pixels under its triangles' boxes a batch is painted on
// the calling thread: waking the team costs more than it saves.
constexpr int64_t kTriangleTeamPixels = 1024;
// A batch covering this many pixels is handed on to paint behind.
constexpr int64_t kTriangleBehindPixels = 8192;

// Copies the rows y0 to y1 (picture rows; the first band from the top of
// each tile, the last to its bottom) of the batch's undo copies. Streamed
// past the caches: the copies are not read again soon.
void CopyBandRows(const TriangleBatch& b, int32_t y0, int32_t y1, bool first, bool last) {
  for (const DeferredTileCopy& c : b.copies) {
    if (c.from == nullptr || c.to == nullptr) continue;
    const int32_t tile_top = int32_t(c.row) * kTileSize;
    const int32_t from = first ? 0 : std::clamp(y0 - tile_top, 0, kTileSize);
    const int32_t to = last ? kTileSize : std::clamp(y1 - tile_top, 0, kTileSize);
    if (to <= from) continue;
    const ptrdiff_t at = ptrdiff_t(from) * kTileSize;
    bw::rip::stream_word_rows(c.to->pixels + at, kTileSize, c.from->pixels + at, kTileSize,
                              kTileSize, to - from);
  }
  if (!b.copies.empty()) bw::rip::end_streamed_stores();
}

// Band `job` of a batch (bristle_team::run_judged_jobs): its share of the
// batch's rows; the second half of the jobs has nothing to apply.
void TriangleBand(void* user, int32_t job, int32_t) {
  const auto& work = *static_cast<const TriangleBands*>(user);
  if (job < 0 || job >= work.bands) return;
  const TriangleBatch& b = *work.batch;
  const int32_t top = b.cells.top;
  const int64_t rows = int64_t(b.cells.bottom) - top;
  const int32_t y0 = int32_t(top + rows * job / work.bands);
  const int32_t y1 = int32_t(top + rows * (job + 1) / work.bands);
  CopyBandRows(b, y0, y1, job == 0, job + 1 == work.bands);
  triangle_rasteriser r = b.first;
  for (const KeptTriangle& k : b.triangles) {
    if (k.bottom <= y0 || k.top >= y1) continue;
    r.shader_user_data = const_cast<uint8_t*>(b.shades.data()) + k.shade;
    for (uint32_t i = k.first_view; i < k.end_view; ++i)
      ScanInTile(&r, b.first.target, b.cells.views[i], k.p, k.t, k.depth, y0, y1);
  }
}

void ClearTriangleBatch(TriangleBatch& b) {
  for (const DeferredTileCopy& c : b.copies) {
    UnlockTile(c.to);
    UnlockTile(c.from);
  }
  b.copies.clear();
  b.last_cells[1] = b.last_cells[3] = -1;
  b.cells.Release();
  b.triangles.clear();
  b.shades.clear();
  b.first = triangle_rasteriser{};
}

// Waits for the batch painting behind, if any, and lets its tiles go.
void FinishTrianglesBehind() {
  TriangleBatchPair().finish(ClearTriangleBatch);
}

// Paints the batch painting behind and the kept one.
void PaintTriangleBatch() {
  set_kept_model_work(nullptr);
  FinishTrianglesBehind();
  TriangleBatch& b = KeptTriangles();
  if (!b.triangles.empty()) {
    TriangleBatchPair().paint_kept(b.cells.Bands(kTriangleTeamPixels), &TriangleBand);
  } else {
    CopyBandRows(b, 0, 0, true, true);
  }
  ClearTriangleBatch(b);
}

// A batch large enough for a team is handed to the helpers to paint behind
// (after the one before is done); else it is painted here.
void HandOnTriangleBatch() {
  FinishTrianglesBehind();
  TriangleBatches& pair = TriangleBatchPair();
  if (pair.hand_on(pair.kept_batch().cells.Bands(kTriangleTeamPixels), &TriangleBand)) {
    set_kept_model_work(&PaintTriangleBatch);
    return;
  }
  PaintTriangleBatch();
}

// Whether a triangle of `r` (plane `kind`) may follow the triangles of `b`
// in one batch: the same picture, plane and shading.
bool SameBatch(const TriangleBatch& b, const triangle_rasteriser* r, int16_t kind) {
  return b.first.target == r->target && b.kind == kind && b.first.shade_pixel == r->shade_pixel &&
         b.first.shade_byte == r->shade_byte && b.first.kept_shade_bytes == r->kept_shade_bytes;
}

// The kept triangle's walk: a cell the batch holds gives its view again;
// any other is saved for undo (a failed save leaves it unpainted, and the
// next triangle tries again) and its tiles are locked for the batch.
int32_t KeepTriangleTile(PlaneRequest* request, PlaneTileView* view) {
  HeldCells& cells = KeptTriangles().cells;
  if (cells.AddHeldView(*view)) return 0;
  const int slot = view->kind == kTargetDepth ? 2 : 0;
  Tile* tile = view->tiles[slot];
  if (tile != nullptr &&
      save_plane_tile_for_undo(request->target, view->planes[slot], tile, view->column, view->row))
    cells.Hold(*view);
  return 0;
}

// Whether a triangle of `r` may be kept: a shading record to keep, a team
// to paint it, and not inside a parallel region.
bool MayKeepTriangle(const triangle_rasteriser* r) {
  const int32_t team = std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  return r->kept_shade_bytes != 0 && r->shader_user_data != nullptr && team >= 2 &&
         !omp_in_parallel();
}

// Keeps one triangle (box `rect`), painting the batches first when the last
// holds another picture's, plane's or shading's, and handing the batch on
// (or painting it) after when it is full.
void KeepTriangle(triangle_rasteriser* r, const FloatPoint p[3], const FloatPoint t[3],
                  const QDRect& rect, int16_t kind, bool depth) {
  TriangleBatches& pair = TriangleBatchPair();
  TriangleBatch& b = KeptTriangles();
  const TriangleBatch& last = b.triangles.empty() && pair.behind ? pair.behind_batch() : b;
  if (!last.triangles.empty() && !SameBatch(last, r, kind)) PaintTriangleBatch();
  // Whatever else is kept (another model's work, kept dabs) is painted
  // before the first triangle; the batch's own walks must not paint it. A
  // batch painting behind is the only work kept then: nothing else is kept
  // beside it (whatever keeps work paints it first).
  if (b.triangles.empty() && !pair.behind) finish_painting_behind();
  set_kept_model_work(nullptr);
  if (b.triangles.empty()) {
    b.first = *r;
    b.kind = kind;
  }
  uint32_t first_view = uint32_t(b.cells.views.size()), end_view = first_view;
  // A triangle in the cells of the last one the batch held whole (along a
  // ribbon, nearly every one) shares its views. The cells, like the kept
  // triangle below, are not put together on the stack and copied: read back
  // wider than they were written, they waited for the stores to drain.
  const int32_t column0 = floor_div(int32_t(rect.left), kTileSize);
  const int32_t column1 = floor_div(int32_t(rect.right) - 1, kTileSize);
  const int32_t row0 = floor_div(int32_t(rect.top), kTileSize);
  const int32_t row1 = floor_div(int32_t(rect.bottom) - 1, kTileSize);
  const int32_t* held = b.last_cells;
  if (column0 == held[0] && column1 == held[1] && row0 == held[2] && row1 == held[3] &&
      kept_dab_count() == 0 && !run_painting_behind()) {
    first_view = b.last_first_view;
    end_view = b.last_end_view;
  } else if (b.cells.AddHeldViews(r->target, kind, rect)) {
    end_view = uint32_t(b.cells.views.size());
    b.last_cells[0] = column0;
    b.last_cells[1] = column1;
    b.last_cells[2] = row0;
    b.last_cells[3] = row1;
    b.last_first_view = first_view;
    b.last_end_view = end_view;
  } else {
    PlaneRequest req;
    InitPlaneRequest(&req);
    req.target = r->target;
    req.kind = kind;
    req.rect = &rect;
    req.flag = depth ? 1 : 0;
    set_deferred_tile_copies(&b.copies);
    resolve_paint_target(&req, &KeepTriangleTile);
    set_deferred_tile_copies(nullptr);
    end_view = uint32_t(b.cells.views.size());
  }
  if (end_view > first_view) {
    // Triangles of one piece share its record: a new one only when it
    // changed.
    const size_t n = r->kept_shade_bytes;
    const auto* record = static_cast<const uint8_t*>(r->shader_user_data);
    if (b.shades.size() < n || std::memcmp(b.shades.data() + b.shades.size() - n, record, n) != 0)
      b.shades.insert(b.shades.end(), record, record + n);
    KeptTriangle& k = b.triangles.emplace_back();
    for (int i = 0; i < 3; ++i) {
      k.p[i] = p[i];
      k.t[i] = t[i];
    }
    k.depth = depth;
    k.top = rect.top;
    k.bottom = rect.bottom;
    k.first_view = first_view;
    k.end_view = end_view;
    k.shade = uint32_t(b.shades.size() - n);
    b.cells.Cover(rect);
  }
  if (b.triangles.empty()) {
    if (pair.behind || !b.copies.empty()) set_kept_model_work(&PaintTriangleBatch);
    return;
  }
  if (b.triangles.size() >= kKeptTriangles || b.cells.held_tiles() >= kTriangleHeldTiles ||
      b.cells.area >= kTriangleBehindPixels)
    HandOnTriangleBatch();
  else
    set_kept_model_work(&PaintTriangleBatch);
}

void DrawOneTriangle(triangle_rasteriser* r, const FloatPoint p[3], const FloatPoint t[3],
                     IntRect* out, bool depth) {
  PaintTarget* target = r->target;
  if (target == nullptr) return;
  float min_x = p[0].x, max_x = p[0].x, min_y = p[0].y, max_y = p[0].y;
  for (int i = 1; i < 3; ++i) {
    min_x = std::min(min_x, p[i].x);
    max_x = std::max(max_x, p[i].x);
    min_y = std::min(min_y, p[i].y);
    max_y = std::max(max_y, p[i].y);
  }
  if (!std::isfinite(min_x) || !std::isfinite(max_x) || !std::isfinite(min_y) ||
      !std::isfinite(max_y))
    return;
  const IntRect box{int32_t(std::floor(min_x)), int32_t(std::floor(min_y)),
                    int32_t(std::ceil(max_x)), int32_t(std::ceil(max_y))};
  if (box.bottom <= 0 || box.right <= 0 || box.top >= target->target_facts().height ||
      box.left >= target->target_facts().width)
    return;
  ++r->triangles_drawn;
  if (out) union_int_rect(out, box);
  const QDRect rect = clamped_qd_rect(box);
  if (MayKeepTriangle(r)) {
    KeepTriangle(r, p, t, rect, TriangleKind(depth), depth);
    return;
  }
  TriangleJob job{r, {p[0], p[1], p[2]}, {t[0], t[1], t[2]}, depth};
  PlaneRequest req;
  InitPlaneRequest(&req);
  req.target = target;
  req.kind = TriangleKind(depth);
  req.rect = &rect;
  req.dab_source = &job;
  req.flag = depth ? 1 : 0;
  resolve_paint_target(&req, RasteriseTriangleTile);
}

}  // namespace

void init_triangle_rasteriser(triangle_rasteriser* r) {
  if (r == nullptr) return;
  r->target = nullptr;
  r->wrap_picture = nullptr;
  r->settings = nullptr;
  r->pixels = nullptr;
  r->bytes = nullptr;
  r->top_byte_only = 0;
  r->clip = {0, 0, 0, 0};
  r->depth = 0;
  r->triangles_drawn = 0;
}

void set_rasteriser_pictures(triangle_rasteriser* r, PaintTarget* target, PaintTarget* wrap_picture,
                             stroke_settings* settings, float flatness) {
  r->target = target;
  r->wrap_picture = wrap_picture;
  r->settings = settings;
  r->flatness = flatness;
}

void set_rasteriser_shaders(triangle_rasteriser* r, void* user_data, shade_pixel_proc_t pixel,
                            shade_byte_proc_t byte) {
  r->shader_user_data = user_data;
  r->shade_pixel = pixel;
  r->shade_byte = byte;
}

void draw_textured_quad(triangle_rasteriser* r, const FloatPoint picture_quad[4],
                        const FloatPoint texture_quad[4], IntRect* out, bool depth) {
  if (r == nullptr) return;
  r->depth = 0;
  Subdivide(r, MakePatch(picture_quad), MakePatch(texture_quad), out, depth);
}

void draw_textured_triangle(triangle_rasteriser* r, const FloatPoint p[3], const FloatPoint t[3],
                            IntRect* out, bool depth) {
  if (r == nullptr) return;
  DrawOneTriangle(r, p, t, out, depth);
  int16_t counter = 0;
  float x = p[0].x, y = p[0].y;
  while (next_wrap_copy(&counter, &x, &y, r->wrap_picture)) {
    const float dx = x - p[0].x, dy = y - p[0].y;
    const FloatPoint q[3] = {
        {p[0].x + dx, p[0].y + dy}, {p[1].x + dx, p[1].y + dy}, {p[2].x + dx, p[2].y + dy}};
    DrawOneTriangle(r, q, t, out, depth);
  }
}

void paint_kept_triangles() {
  const TriangleBatch& b = KeptTriangles();
  if (!b.triangles.empty() || b.cells.held_tiles() != 0 || !b.copies.empty() ||
      TriangleBatchPair().behind)
    PaintTriangleBatch();
}

int32_t kept_triangle_count() {
  const TriangleBatches& pair = TriangleBatchPair();
  size_t n = pair.batch[pair.kept].triangles.size();
  if (pair.behind) n += pair.behind_batch().triangles.size();
  return int32_t(n);
}

int64_t triangle_batches_painted_behind() {
  return TriangleBatchPair().handed_on;
}

void point_to_model_input(const int32_t point[8], model_point* out) {
  constexpr float kTwoPi = 6.2831855f;
  constexpr double kUnit = 1.0 / 65536.0;
  out->x = float(point[0] * kUnit);
  out->y = float(point[1] * kUnit);
  out->pressure = float(point[3] * kUnit);
  out->pressure_cubed = out->pressure * out->pressure * out->pressure;
  out->tilt = float(point[4] * kUnit * (M_PI / 2.0));
  out->bearing = float(point[5] * kUnit * (2.0 * M_PI));
  out->wheel = float(point[6] * kUnit);
  out->rotation = float(point[7] * kUnit * (2.0 * M_PI));
  const PaintTarget* c = engine_stroke_canvas();
  if (c != nullptr && c->target_facts().rotation != 0) {
    const float r = float(c->target_facts().rotation * kUnit);
    auto wrap = [&](float a) {
      a -= r;
      a = std::fmod(a, kTwoPi);
      if (a < 0.0f) a += kTwoPi;
      if (a >= kTwoPi) a -= kTwoPi;
      return a;
    };
    out->bearing = wrap(out->bearing);
    out->rotation = wrap(out->rotation);
  }
}

namespace {
// The animator factor of a control at a dab.
float AnimatorFactor(int8_t animator, uint32_t invert_bit, float direction,
                     const stroke_segment* segment, uint8_t channel) {
  return float(
             evaluate_animator(animator, invert_bit != 0 ? 1 : 0, direction, 0, segment, channel)) /
         65536.0f;
}
}  // namespace

EnginePixel apply_resaturation(EnginePixel a, EnginePixel b, float amount,
                               const stroke_segment* segment) {
  if (amount == 1.0f) return a;
  const brush_variant* v = engine_current_variant();
  if (v == nullptr) return a;
  float f = AnimatorFactor(v->resat_animator, v->behavior_flags & 0x1000u,
                           v->direction_resaturation, segment, 11) *
            amount;
  f = std::clamp(f, 0.0f, 1.0f);
  return lerp_rgb_float(a, b, f);
}

EnginePixel apply_bleed(EnginePixel a, EnginePixel b, const stroke_segment* segment) {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr || v->bleed == 0.0f) return a;
  float f = AnimatorFactor(v->bleed_animator, v->behavior_flags & 0x2000u, v->direction_bleed,
                           segment, 10) *
            v->bleed;
  if (!(f > 0.0f)) return a;
  return lerp_rgb_float(a, b, std::min(f, 1.0f));
}

namespace {
int32_t TriangleToFixed(double v) {
  return truncate_to_int32(v * 65536.0 + 0.5);
}

// The clone source's pixel through the tile store. (The alternative sampler
// of host callback 27 waits for the brush library's choice of it.)
EnginePixel SampleAt(PaintTarget* p, int32_t x, int32_t y) {
  engine_painting_state& e = engine_state();
  return e.callbacks.sample_tile_store ? e.callbacks.sample_tile_store(p, x, y) : 0;
}
}  // namespace

EnginePixel sample_source_uv(float fy, float fx) {
  PaintTarget* p = engine_clone_source();
  if (p == nullptr) return 0;
  return SampleAt(p, TriangleToFixed(double(p->target_facts().width) * fx),
                  TriangleToFixed(double(p->target_facts().height) * fy));
}

// Level 0 at any level: the mip-map sampler waits for the brush library.
EnginePixel sample_source_uv_level(float fy, float fx, float) {
  PaintTarget* p = engine_clone_source();
  if (p == nullptr) return 0;
  const int32_t x = TriangleToFixed(double(p->target_facts().width) * fx),
                y = TriangleToFixed(double(p->target_facts().height) * fy);
  return SampleAt(p, x, y);
}

EnginePixel sample_bristle_colour(const CBrush* brush, const int32_t point[8], EnginePixel colour,
                                  bool clone, bool transform) {
  engine_painting_state& e = engine_state();
  if (point == nullptr) return colour;
  int32_t x = (point[0] + 0x8000) >> 16, y = (point[1] + 0x8000) >> 16;
  PaintTarget* target = brush ? brush->target() : nullptr;
  if (clone) {
    PaintTarget* source = engine_clone_source();
    if (source == nullptr) return colour;
    if (target != nullptr && brush != nullptr && target != brush->source()) {
      x += target->target_facts().origin_h;
      y += target->target_facts().origin_v;
    }
    if (transform) {
      const QDPoint in{clamp_to_int16(y), clamp_to_int16(x)};
      QDPoint out{0, 0};
      sample_source_pixel(&in, &out);
      x = out.h;
      y = out.v;
    }
    return e.callbacks.get_layer_color_pixel
               ? e.callbacks.get_layer_color_pixel(source, clamp_to_int16(x), clamp_to_int16(y))
               : colour;
  }
  const brush_variant* v = engine_current_variant();
  if (v == nullptr || v->resat == 1.0f || target == nullptr) return colour;
  EnginePixel d = 0;
  if (const int8_t kind = stroke_channel_kind(); brush != nullptr && is_mask_channel_kind(kind)) {
    const uint32_t value =
        e.callbacks.get_channel_value_wrapped
            ? e.callbacks.get_channel_value_wrapped(target, 0, clamp_to_int16(x), clamp_to_int16(y))
            : 0;
    d = (value >> 24) * 0x010101u;
  } else {
    d = e.callbacks.sample_layer_pixel ? e.callbacks.sample_layer_pixel(target, point[0], point[1])
                                       : 0;
    const dab_state* dab = e.dab;
    PaintTarget* c = engine_stroke_canvas();
    if (dab != nullptr && dab->sample_layers_below && (d >> 24) != 0 && c != nullptr &&
        e.callbacks.sample_below_layer && e.callbacks.composite_pixel_over) {
      EnginePixel below = e.callbacks.sample_below_layer(
          c, target, point[0] + (int32_t(target->target_facts().origin_h) << 16),
          point[1] + (int32_t(target->target_facts().origin_v) << 16));
      e.callbacks.composite_pixel_over(target, &below, &d);
      d = below;
    } else if (dab != nullptr && dab->write_layer_transparency) {
      uint16_t w, r, g, b;
      unpack_color_white_amount(d, &w, &r, &g, &b);
      d = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    }
  }
  if (v->resat == 0.0f) return d;
  return lerp_rgb_float(d, colour, v->resat);
}
