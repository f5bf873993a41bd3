// The digital-oil footprint fill: between two stamps the brush sweeps the
// quadrilateral from the previous edge to the new one. The fill decides the
// quadrilateral's shape on sharp turns (a fan around one end of the
// previous edge) and after them (a shortened edge that regains its width
// stamp by stamp), scans it row by row with soft ends on its slanted sides,
// gives every pixel its place in the sweep (u along, v across), skips what
// the recent footprints painted, deposits each pixel and records the spans
// it painted. Every tile of the footprint is saved for undo once, before
// the first row is written; a tile whose save failed is not written.
//
// A row reads the planes' pixels of its own row only, and its deposit
// depends on nothing another row of the same fill writes (the bristles'
// terms, the pick-up and the recent footprints are fixed before the fill),
// so a large fill's rows are painted by the worker team in row bands, each
// member with its own row buffers: the pixels are those of one thread.
// Along a stroke's path the painting thread leaves the rows to the team and
// goes on to the next stamp: its path, and its picture reads along the new
// edge up to the first pixel the rows write (the footprint's record joins
// the recent ones, and the next fill starts, once the rows are done).
// Before the rows the team readies the bristles, a slice at a time: the
// pick-up left to the fill (each bristle from its own state and the pixel
// read for it; the smoothing works its neighbours' out again from the
// state before) and the terms, and makes the undo copies of new tiles.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/dabs/LockedTiles.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "BrushEngine/models/digital_oil/DigitalOilTool.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "platform/os/threads.h"
#include "rip/PicDB.h"
#include "rip/PlaneCodes.h"
#include "rip/StreamedWords.h"

namespace {

// num / den, or num when den is 0 (a horizontal side counts its rows as is).
float OilSideRatio(float num, float den) {
  return den != 0.0f ? num / den : num;
}

// |dx / dy| of a side; |dx| for a horizontal one.
float OilSideSlope(const OilPoint& a, const OilPoint& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return dy != 0.0f ? std::fabs(dx / dy) : std::fabs(dx);
}

float OilCross(float ax, float ay, float bx, float by) {
  return ax * by - ay * bx;
}

}  // namespace

void CFootprint::SetRows(int32_t x_lo, int32_t x_hi, int32_t y_lo, int32_t y_hi) {
  x_min = x_lo;
  x_max = x_hi;
  y_min = y_lo;
  y_max = y_hi;
  row_count = std::max(0, y_hi - y_lo);
  // (up to three spans in front to the line's start, and three for the
  // line's start in the allocation)
  constexpr Span kEmpty{INT32_MIN, 0, -1};
  if (spans.size() < size_t(row_count) + 6) spans.resize(size_t(row_count) + 6, kEmpty);
  const auto address = reinterpret_cast<uintptr_t>(spans.data());
  first_span = int32_t((64 - address % 64) % 64 / sizeof(Span)) + (y_lo & 3);
  std::fill_n(spans.begin() + first_span, row_count, kEmpty);
  edge_a = edge_b = direction = OilPoint{};
}

void CFootprint::SetSpan(int32_t i, int32_t row, int32_t first_x, int32_t last_x) {
  if (i < 0 || i >= row_count) return;
  spans[size_t(first_span) + size_t(i)] = Span{row, first_x, last_x};
}

bool CFootprint::Covers(int32_t x, int32_t y) const {
  const int32_t i = y - y_min;
  if (i < 0 || i >= row_count) return false;
  const Span& s = RowSpan(i);
  return s.row == y && s.first_x <= x && x <= s.last_x;
}

void CFootprint::SetEdge(const OilPoint& a, const OilPoint& b, const OilPoint& d) {
  edge_a = a;
  edge_b = b;
  direction = d;
}

float edge_length_ratio(const OilPoint& a, const OilPoint& b, const OilPoint& c,
                        const OilPoint& d) {
  const float cd = point5_length(c - d);
  const float r = cd > 0.0f ? point5_length(a - b) / cd : 1.0f;
  return r + (1.0f - r) * 0.1f;
}

float scanline_crossing_any(const OilPoint& a, const OilPoint& b, int32_t y) {
  if (a.y == b.y) return kNoCrossing;
  return a.x + (float(y) - a.y) * (b.x - a.x) / (b.y - a.y);
}

float scanline_crossing(const OilPoint& a, const OilPoint& b, int32_t y) {
  const float fy = float(y);
  if ((a.y > fy && b.y > fy) || (a.y < fy && b.y < fy)) return kNoCrossing;
  return scanline_crossing_any(a, b, y);
}

OilPoint segment_intersection(const OilPoint& p1, const OilPoint& p2, const OilPoint& q1,
                              const OilPoint& q2) {
  const OilPoint none = point5_from_xy(kNoCrossing, kNoCrossing);
  if (std::max(p1.x, p2.x) < std::min(q1.x, q2.x) || std::max(q1.x, q2.x) < std::min(p1.x, p2.x) ||
      std::max(p1.y, p2.y) < std::min(q1.y, q2.y) || std::max(q1.y, q2.y) < std::min(p1.y, p2.y))
    return none;
  const float rx = p2.x - p1.x, ry = p2.y - p1.y, sx = q2.x - q1.x, sy = q2.y - q1.y;
  const float den = OilCross(rx, ry, sx, sy);
  if (den == 0.0f) return none;
  const float qx = q1.x - p1.x, qy = q1.y - p1.y;
  const float t = OilCross(qx, qy, sx, sy) / den;
  const float u = OilCross(qx, qy, rx, ry) / den;
  if (!(t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)) return none;
  return point5_from_xy(p1.x + rx * t, p1.y + ry * t);
}

bool footprint_edge_crossing(const CFootprint& footprint, const OilPoint& a, const OilPoint& b,
                             OilPoint* out) {
  const OilPoint x = segment_intersection(a, b, footprint.edge_a, footprint.edge_b);
  if (x.x == kNoCrossing) return false;
  if (out != nullptr) *out = x;
  return true;
}

bool CDigitalOilTool::TileGrid::Paintable(int32_t x, int32_t y) const {
  const int32_t c = x / tile_width - c0, r = y / kTileSize - r0;
  if (c < 0 || r < 0 || c >= columns || r >= rows) return false;
  return ok[size_t(r) * size_t(columns) + size_t(c)] != 0;
}

Tile* CDigitalOilTool::TileGrid::Held(int32_t x, int32_t y) const {
  if (held.empty()) return nullptr;
  const int32_t c = x / kTileSize - c0, r = y / kTileSize - r0;
  if (c < 0 || r < 0 || c >= columns || r >= rows) return nullptr;
  return held[size_t(r) * size_t(columns) + size_t(c)];
}

void CDigitalOilTool::TileGrid::Release() {
  for (Tile*& t : held)
    if (t != nullptr) {
      UnlockTile(t);
      t = nullptr;
    }
  held.clear();
}

void CDigitalOilTool::PushFootprintHistory() {
  // The new record (NewRecord) becomes the newest.
  history_head_ = (history_head_ + kHistorySlots - 1) % kHistorySlots;
  history_count_ = std::min(kOilFootprintHistory, history_count_ + 1);
}

void CDigitalOilTool::PruneFootprintHistory() {
  if (history_count_ == 0) return;
  const OilPoint d = History(0).direction;
  for (int32_t i = 4; i < history_count_; ++i) {
    if (point5_length(d + History(i).direction) < 1.42f) {
      history_count_ = i;
      return;
    }
  }
}

void CDigitalOilTool::DepositEdge(const OilPoint& q0, const OilPoint& q1, IntRect* rect) {
  // Along the path, with the next terms ready, the fill may be made ready
  // beside the rows still painting (PostFillBesidePending).
  if (!(overlap_fills_ && (next_terms_ready_ || pickup_in_run_) && AnyFillPending()))
    FinishPendingFill();
  const OilPoint E1 = edge_a_, E2 = edge_b_;
  OilPoint N0 = q0, N1 = q1, X;
  const bool turns = history_count_ > 0 && footprint_edge_crossing(History(0), q0, q1, &X);
  if (turns) {
    // The new edge cuts the last one: the brush turns sharply. The turn is
    // filled as a fan around one end of the previous edge.
    const float s = (E2.x - q1.x) * (X.y - q1.y) - (E2.y - q1.y) * (X.x - q1.x);
    const brush_variant* v = engine_current_variant();
    const float R = 0.85f * (v != nullptr ? v->radius : 0.0f) * 2.0f;
    if (s >= 0.0f) {
      const OilPoint m = (E2 + N1) / 2.0f;
      if (R > point5_length(m - E1)) {
        FillQuad(E1, E2, E1 + (N1 - E2) * 0.0001f, N1);
        N0 = N1 + (N0 - N1) * edge_length_ratio(E1, N1, N0, N1);
      } else {
        N0 = E1;
        N1 = m;
        FillQuad(E1, E2, N0 + (N1 - E2) * 0.0001f, N1);
      }
    } else {
      const OilPoint m = (E1 + N0) / 2.0f;
      if (R > point5_length(E2 - m)) {
        FillQuad(E1, E2, N0, E2 + (N0 - E1) * 0.0001f);
        N1 = N0 + (N1 - N0) * edge_length_ratio(E2, N0, N0, N1);
      } else {
        N0 = m;
        N1 = E2;
        FillQuad(E1, E2, N0, N1 + (N0 - E1) * 0.0001f);
      }
    }
  } else if (!FillTaperedQuad(N0, N1)) {
    FillQuad(E1, E2, q0, q1);
  }
  const float xs[4] = {E1.x, E2.x, N0.x, N1.x}, ys[4] = {E1.y, E2.y, N0.y, N1.y};
  IntRect box{round_half_away(*std::min_element(xs, xs + 4) - 1.0f),
              round_half_away(*std::min_element(ys, ys + 4) - 1.0f),
              round_half_away(*std::max_element(xs, xs + 4) + 1.0f),
              round_half_away(*std::max_element(ys, ys + 4) + 1.0f)};
  if (DrawsDepth()) {
    box.left -= 5;
    box.bottom += 5;
  }
  // A reversal deposits twice into one rectangle: both are kept.
  if (rect != nullptr) union_int_rect(rect, box);
  edge_a_ = N0;
  edge_b_ = N1;
  // (the rows that may still be painting write only the record's spans)
  NewRecord().SetEdge(N0, N1, motion_);
  PushFootprintHistory();
  PruneFootprintHistory();
}

bool CDigitalOilTool::FillTaperedQuad(OilPoint& q0, OilPoint& q1) {
  const float r = edge_length_ratio(edge_a_, edge_b_, q1, q0);
  if (r > 0.99f) return false;
  ShrinkPreviousEdge(q1, q0, edge_a_, edge_b_, r);
  FillQuad(edge_a_, edge_b_, q0, q1);
  return true;
}

void CDigitalOilTool::ShrinkPreviousEdge(OilPoint& q1, OilPoint& q0, const OilPoint& E1,
                                         const OilPoint& E2, float r) const {
  const OilPoint candidates[4][2] = {{q0, q0 + (q1 - q0) * r},
                                     {q0, q0 + (q0 - q1) * r},
                                     {q1 + (q1 - q0) * r, q1},
                                     {q1 + (q0 - q1) * r, q1}};
  int best = 0;
  float best_cost = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const OilPoint& a = candidates[i][0];
    const OilPoint& b = candidates[i][1];
    const float cost = std::min(point5_length(a - E2) + point5_length(b - E1),
                                point5_length(a - E1) + point5_length(b - E2));
    if (i == 0 || cost < best_cost) {
      best = i;
      best_cost = cost;
    }
  }
  q0 = candidates[best][0];
  q1 = candidates[best][1];
}

void CDigitalOilTool::SaveTilesForUndo(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max) {
  SaveTilesForUndo(x_min, x_max, y_min, y_max, &colour_tiles_, &depth_tiles_);
}

bool CDigitalOilTool::TilesSavedForUndo(int32_t x_min, int32_t x_max, int32_t y_min,
                                        int32_t y_max) const {
  PaintTarget* t = target();
  if (t == nullptr || y_min >= t->target_facts().height || x_min >= t->target_facts().width ||
      x_max <= 0 || y_max <= 0)
    return false;
  // As SaveTilesForUndo's grid of a 32-bit plane.
  auto saved = [&](TilePicture* plane, const SavedTiles& known) {
    if (plane == nullptr) return true;
    if (known.plane != plane) return false;
    const int32_t across = int32_t(GetTilesAcross(plane)), down = int32_t(GetTilesDown(plane));
    const int32_t c0 = std::max(0, x_min / kTileSize), r0 = std::max(0, y_min / kTileSize);
    const int32_t c1 = std::min((x_max - 1) / kTileSize, across - 1);
    const int32_t r1 = std::min((y_max - 1) / kTileSize, down - 1);
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c)
        if (known.saved[size_t(r) * size_t(across) + size_t(c)] == 0) return false;
    return true;
  };
  return saved(colour_tiles(t), saved_colour_) &&
         (!DrawsDepth() || !t->has_plane(TargetPlane::depth) ||
          saved(t->plane_tiles(TargetPlane::depth), saved_depth_));
}

void CDigitalOilTool::SaveTilesForUndo(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max,
                                       TileGrid* colour_grid, TileGrid* depth_grid) {
  // A grid keeps what it had where it is the same (a run's fill keeps the
  // tiles its place in the run held for the fill before it, pinned since):
  // the members read these lines, and every store to them took the line
  // from them, in the middle of their rows.
  auto clear = [](TileGrid* grid) {
    grid->Release();
    if (grid->columns != 0) grid->columns = 0;
    if (grid->rows != 0) grid->rows = 0;
  };
  PaintTarget* t = target();
  if (t == nullptr || y_min >= t->target_facts().height || x_min >= t->target_facts().width ||
      x_max <= 0 || y_max <= 0) {
    clear(colour_grid);
    clear(depth_grid);
    return;
  }
  auto save = [&](TilePicture* plane, int32_t tile_width, TileGrid* grid, SavedTiles* known,
                  bool hold) {
    const int32_t across = int32_t(GetTilesAcross(plane)), down = int32_t(GetTilesDown(plane));
    const int32_t c0 = std::max(0, x_min / tile_width), r0 = std::max(0, y_min / kTileSize);
    const int32_t c1 = std::min((x_max - 1) / tile_width, across - 1);
    const int32_t r1 = std::min((y_max - 1) / kTileSize, down - 1);
    const int32_t columns = std::max(0, c1 - c0 + 1), rows = std::max(0, r1 - r0 + 1);
    const size_t cells = size_t(columns) * size_t(rows);
    const bool same = grid->plane == plane && grid->tile_width == tile_width && grid->c0 == c0 &&
                      grid->r0 == r0 && grid->columns == columns && grid->rows == rows &&
                      grid->ok.size() == cells;
    if (!same) {
      grid->Release();
      grid->plane = plane;
      grid->tile_width = tile_width;
      grid->c0 = c0;
      grid->r0 = r0;
      grid->columns = columns;
      grid->rows = rows;
      grid->ok.assign(cells, 0);
    }
    if (known->plane != plane) {
      known->Clear();
      known->plane = plane;
      known->columns = across;
      known->saved.assign(size_t(across) * size_t(std::max(0, down)), 0);
    }
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < columns; ++c) {
        uint8_t& saved = known->saved[size_t(r0 + r) * size_t(across) + size_t(c0 + c)];
        // A tile whose save failed is asked again (and counted again) by
        // each footprint over it, as by the first.
        if (saved == 0)
          saved =
              save_plane_tile_for_undo(t, plane, nullptr, int16_t(c0 + c), int16_t(r0 + r)) ? 1 : 0;
        uint8_t& ok = grid->ok[size_t(r) * size_t(columns) + size_t(c)];
        if (ok != saved) ok = saved;
      }
    if (!hold) {
      grid->Release();
      return;
    }
    if (grid->held.size() != cells) {
      grid->Release();
      try {
        grid->held.assign(cells, nullptr);
      } catch (const std::bad_alloc&) {
        return;
      }
    }
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < columns; ++c) {
        const size_t i = size_t(r) * size_t(columns) + size_t(c);
        Tile*& held = grid->held[i];
        if (held != nullptr && grid->ok[i] == 0) {
          UnlockTile(held);
          held = nullptr;
        } else if (held != nullptr) {
          // (pinned since it was fetched: stamped and marked as a write
          // fetch would, which reads the flags and writes none of them)
          TouchTile(held);
          MarkTileModified(GetTileSlot(plane, (r0 + r) * across + c0 + c), held);
        } else if (grid->ok[i] != 0) {
          held = FetchTile(plane, int16_t(c0 + c), int16_t(r0 + r), true, false);
        }
      }
  };
  if (mask_plane_ != nullptr)
    save(mask_plane_, kTileByteRow, colour_grid, &saved_colour_, false);
  else if (TilePicture* colour = colour_tiles(t); colour != nullptr)
    save(colour, kTileSize, colour_grid, &saved_colour_, DrawsColour());
  else
    clear(colour_grid);
  if (DrawsDepth() && t->has_plane(TargetPlane::depth))
    save(t->plane_tiles(TargetPlane::depth), kTileSize, depth_grid, &saved_depth_, true);
  else
    clear(depth_grid);
}

struct CDigitalOilTool::QuadFill {
  OilPoint E1, E2, N0, N1;
  PaintTarget* t = nullptr;
  TilePicture* colour_plane = nullptr;
  TilePicture* depth_plane = nullptr;
  // The mask plane a mask stroke paints (the model's, here for the rows:
  // the model's values beside it are written by the path at every stamp).
  TilePicture* mask_plane = nullptr;
  engine_painting_state* e = nullptr;
  uint8_t mask_mode = kMaskNone;
  bool layer = false, selection = false, grain = false;
  PaintTarget* stroke_canvas = nullptr;
  int32_t origin_h = 0, origin_v = 0;
  int32_t x0 = 0, x1 = 0, y0 = 0;
  // The rows of the middle corners, where hard ends are softened.
  int32_t corner_a = 0, corner_b = 0;
  // The slanted sides' slopes and their soft ends' coverage steps.
  float sL = 0, sR = 0, cL = 0, cR = 0;
  // The fill's own values, held tiles and record, and the recent records
  // its rows skip (the ring's newest and count when it was set out): more
  // than one fill may be painting at once.
  const FillState* fill = nullptr;
  const TileGrid* colour_grid = nullptr;
  const TileGrid* depth_grid = nullptr;
  CFootprint* record = nullptr;
  int32_t history_head = 0, history_count = 0;
};

struct CDigitalOilTool::RowBuffers {
  std::vector<EnginePixel> colour, selection;
  std::vector<uint32_t> depth;
  std::vector<uint8_t> grain, mask;
};

namespace {

// Fills of fewer pixels (their box) than this are painted on the calling
// thread: waking the team costs more than it gains. A filbert's footprint
// between two stamps is some 250 pixels over 24 rows, each pixel averaging
// the bristles under it, and takes 16 us on one thread. Its rows go in
// bands of at least three, one a helper: along a stroke's path the calling
// thread takes none of them (it goes on to the next stamp), so there are
// no more bands than helpers, as a second band for one of them would hold
// the fill up by a band's time (four rows a band, or as many bands as
// threads, was slower).
constexpr int64_t kTeamOilPixels = 128;
constexpr int32_t kOilRowsPerBand = 3;
// The bristles a job readies at a time (a brush of 100 bristles in four
// slices: with 16, each slice's end took a contended add that first waited
// for the slice's stores, and the rows waited for the slowest of seven).
constexpr int32_t kOilSliceBristles = 32;
// The bristles a run's fill picks up at a time: a band waits only for the
// slices its rows read (along a stroke across the rows, a band's rows read
// a part of the brush), so that smaller slices keep it from waiting for
// bristles other bands read.
constexpr int32_t kOilRunSliceBristles = 16;
// An undo copy is made in this many pieces of rows, so that one tile's
// copy does not hold the fill's rows back while the other jobs wait.
constexpr int32_t kOilCopyPieces = 4;
// The tool whose fill is kept painting (main thread only).
CDigitalOilTool* g_kept_oil_fill = nullptr;

void FinishKeptOilFill() {
  if (g_kept_oil_fill != nullptr) g_kept_oil_fill->FinishPendingFill();
}

std::atomic<int64_t> g_team_oil_fills{0}, g_team_oil_pick_ups{0}, g_team_oil_edges_beside{0},
    g_team_oil_edges_waited{0}, g_team_oil_pick_ups_beside{0}, g_team_oil_fills_beside{0},
    g_team_oil_fills_overlapping{0}, g_team_oil_pick_ups_in_runs{0},
    g_team_oil_tiles_saved_beside_runs{0}, g_team_oil_bands_ahead{0},
    g_team_oil_fills_behind_fills{0};

// Adds one to a count of the painting thread's own (which only it adds
// to): a plain add rather than a locked one, which would first wait for
// every store before it, among them those of a fill just handed over that
// take lines back from the members.
void CountOilFill(std::atomic<int64_t>& count) {
  count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

CDigitalOilTool::RowBuffers& OwnRowBuffers() {
  thread_local CDigitalOilTool::RowBuffers rows;
  return rows;
}

// The buffers of a fill's rows, x0 .. x1 - 1; false when memory is short.
bool SizeRowBuffers(const CDigitalOilTool::QuadFill& q, CDigitalOilTool::RowBuffers& rows,
                    bool mask) {
  const size_t n = size_t(q.x1 - q.x0);
  try {
    rows.colour.resize(n);
    if (q.depth_plane != nullptr) rows.depth.resize(n);
    if (q.selection) rows.selection.resize(n);
    rows.grain.assign(n, 0);
    if (mask) rows.mask.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

// A fill on the team (bristle_team::run_judged_jobs, or posted by
// StampAlongPath with post_judged_jobs). The first half of the jobs
// readies the bristles (the pick-up left to the fill, or only their terms)
// and makes the undo copies, each job taking the next slice of bristles or
// piece of a copy that nobody has taken until none is left, so that a
// member that comes late finds the work done rather than holding the
// others up (what a slice readies does not depend on who takes it); a
// posted fill's calling thread, which runs none of the jobs, takes parts
// the same way. A job of the first half ends once every part is done, so
// the second half, which starts when all of its jobs have ended, paints
// the rows in bands after all of that.
struct CDigitalOilTool::TeamFill {
  CDigitalOilTool* self = nullptr;
  QuadFill q;
  int32_t top = 0, bottom = 0, bands = 0;
  // The jobs of each half: the bands, and for a posted fill one more in
  // front that paints nothing. The team gives member m job m first, and the
  // calling thread (member 0) takes none while a posted fill paints: so
  // every helper has a band of its own, rather than one of them two.
  int32_t jobs = 0;
  bool pick_up = false, posted = false, rows_first = false;
  int32_t bristles = 0;
  // Where the slices build the fill's terms.
  BristleTerms* terms = nullptr;
  const std::vector<DeferredTileCopy>* copies = nullptr;
  // (each on a line of its own: every member that takes a part adds to
  // both, and with the fill's other values beside them each add took the
  // line from the members reading those)
  alignas(64) std::atomic<int32_t> next_part{0};
  alignas(64) std::atomic<int32_t> parts_done{0};
  alignas(64) std::array<std::atomic<bool>, bw::platform::kMaxTeamThreads> failed{};
  // The last row WaitForRowsUnder looked at, and the pixels [from, to)
  // the fill writes on it.
  int32_t seen_row = INT32_MIN, seen_from = 0, seen_to = 0;
  int32_t Slices() const { return (bristles + kOilSliceBristles - 1) / kOilSliceBristles; }
  int32_t Parts() const { return Slices() + int32_t(copies->size()) * kOilCopyPieces; }
  // Band k is the picture's stripe of `stripe` rows, of those the fill
  // meets (at most one a band), whose number is k modulo the bands: so that
  // along a stroke, where fills of about one height follow each other, a
  // picture row falls to the same band, and member, fill after fill, and
  // its pixels and recent spans are in that member's cache.
  int32_t stripe = 1;
  void SetBands(int32_t from, int32_t to, int32_t count) {
    top = from;
    bottom = to;
    bands = count;
    stripe = std::max(1, (to - from + count - 1) / count);
    while ((to - 1) / stripe - from / stripe + 1 > count) ++stripe;
  }
  std::pair<int32_t, int32_t> Band(int32_t k) const {
    const int32_t first = top / stripe;
    const int32_t s = first + ((k - first) % bands + bands) % bands;
    return {std::clamp(s * stripe, top, bottom), std::clamp((s + 1) * stripe, top, bottom)};
  }

  // A fill of a run (FillRun): its own values, held tiles and bristle
  // states (each member makes the terms its rows read from them,
  // OilLaneFill; `own_terms` are the painting thread's, for rows that
  // failed on a member), its number in the run, and per band who has it:
  // the fill's number times 8 plus kBandFree, kBandTaken, kBandPainted or
  // kBandFailed (a member that could not have its row buffers or its copy
  // of the fill, or whose rows before failed: the painting thread paints
  // the band when it ends the fill), and kBandAhead. A band's word with
  // another fill's number belongs to a fill that is over.
  FillState state;
  TileGrid colour_grid, depth_grid;
  bw::platform::ZeroedBuffer<BristleState> own_states;
  bw::platform::ZeroedBuffer<BristleTerms> own_terms;
  int32_t state_count = 0;
  bool states_depth = false;
  int64_t seq = 0, run_id = 0;
  struct alignas(64) BandWord {
    std::atomic<uint64_t> word{0};
  };
  std::array<BandWord, bw::platform::kMaxTeamThreads> band_words{};
  // A fill whose pick-up the run's members make, a slice of
  // kOilRunSliceBristles bristles at a time, into its own states: its copy
  // of the reads and the fill before, whose states it picks up from (its
  // number and bristle count as it was handed over); and the undo copies
  // of the tiles it saved, which they make too (`copies`, in `copy_pieces`
  // taken by next_part and parts_done before any slice). Per slice who has
  // it: the fill's number times 8 plus kSliceTaken or kSliceMade, and free
  // while the word holds an older fill's number (so that the painting
  // thread writes none of these lines, which the members read, as it hands
  // the fill over). A band waits only for the slices its rows read, and a
  // slice only for those of the fill before that hold its bristles and
  // their neighbours; a slot's word with a newer number belongs to a fill
  // that is over, all of whose slices are made.
  bool lane_pick_up = false;
  int32_t copy_pieces = 0;
  std::vector<DeferredTileCopy> run_copies;
  PendingPickUp pick;
  const BristleState* states_before = nullptr;
  TeamFill* pick_from = nullptr;
  int64_t pick_from_seq = 0;
  int32_t pick_from_bristles = 0;
  static constexpr int32_t kMaxRunSlices =
      (kOilMaxBristles + kOilRunSliceBristles - 1) / kOilRunSliceBristles;
  std::array<BandWord, kMaxRunSlices> slice_words{};
  static int32_t RunSlices(int32_t bristles) {
    return (bristles + kOilRunSliceBristles - 1) / kOilRunSliceBristles;
  }
  // (the member that paints a band makes the terms of the bristles its
  // rows read from these, OilLaneFill: a state is half a term's size, so
  // that a band takes half the lines from the members that made its slices)
  void PickUp(int32_t first, int32_t last) {
    self->PickUpStates(pick, states_before, first, last, own_states.data());
  }
  // The fills before whose rows may still have been painting as this one
  // was handed over, the newest first: their numbers, rows, stripes and
  // bands.
  struct Before {
    TeamFill* fill = nullptr;
    int64_t seq = 0;
    int32_t top = 0, bottom = 0, stripe = 1, bands = 1;
  };
  std::array<Before, kOilRunFillsInFlight - 1> befores{};
  int32_t before_count = 0;
};

namespace {
std::atomic<int64_t> g_next_run_id{1};
}  // namespace

// The run's fills, in turn: those whose rows may be in flight and one
// being made ready. The team takes the run as one posted point of a job a
// band, each job taking its band of every fill handed over (one job more,
// in front, paints nothing, as a posted fill's spare). The first fill's
// bristles were readied beside the fill before the run; each later fill's
// pick-up is made by the members that paint it, each band's rows after
// the slices of bristles they read, from the states of the fill before
// (the painting thread only reads the picture along the edge), and the
// states come back to the model's arrays when the run stops.
struct CDigitalOilTool::FillRun {
  static constexpr int32_t kFills = kOilRunFillsInFlight + 1;
  std::array<TeamFill, kFills> fills;
  TeamFill& Fill(int64_t seq) { return fills[size_t(seq % kFills)]; }
  const TeamFill& Fill(int64_t seq) const { return fills[size_t(seq % kFills)]; }
  // Which run this is, of all tools' (the members' copies of its fills,
  // OilLaneFill, are known by it and the fill's number).
  const int64_t id = g_next_run_id.fetch_add(1, std::memory_order_relaxed);
  // The bands a fill may have (the jobs that paint), and the first fill of
  // the posted point.
  int32_t lanes = 0;
  int64_t first = 1;
  // Fills handed over (numbered from 1), with kRunStop once no more will be.
  alignas(64) std::atomic<uint64_t> published{1};
  // Fills ended by the painting thread: every row of them is painted, and
  // every slice of their pick-up made.
  alignas(64) std::atomic<int64_t> finished{1};
  // Members asleep, waiting for a fill to be handed over.
  alignas(64) std::atomic<int32_t> sleepers{0};
  // The painting thread's: whether the point is posted, the next fill's
  // number and the oldest fill not ended.
  alignas(64) bool posted = false;
  int64_t next = 1, done = 1;
};

namespace {

using OilBands = CDigitalOilTool::TeamFill;

void CopyOilTilePiece(const DeferredTileCopy& c, int32_t piece) {
  if (c.from == nullptr || c.to == nullptr) return;
  const size_t first = size_t(kTileSize) * size_t(kTileSize * piece / kOilCopyPieces);
  const size_t last = size_t(kTileSize) * size_t(kTileSize * (piece + 1) / kOilCopyPieces);
  std::memcpy(c.to->pixels + first, c.from->pixels + first, (last - first) * sizeof(uint32_t));
}

// Takes parts of the first half until none is left, then waits for the
// parts others took (the calling thread's of a posted fill among them).
void TakeOilParts(OilBands& w) {
  const int32_t slices = w.Slices(), parts = w.Parts();
  for (;;) {
    const int32_t i = w.next_part.fetch_add(1, std::memory_order_relaxed);
    if (i >= parts) break;
    if (i >= slices) {
      CopyOilTilePiece((*w.copies)[size_t((i - slices) / kOilCopyPieces)],
                       (i - slices) % kOilCopyPieces);
    } else {
      const int32_t first = i * kOilSliceBristles;
      const int32_t last = std::min(w.bristles, first + kOilSliceBristles);
      if (w.pick_up)
        w.self->PickUpBristles(first, last, w.terms);
      else
        w.self->BuildBristleTerms(first, last, w.terms);
    }
    w.parts_done.fetch_add(1, std::memory_order_release);
  }
  // Every part taken is being worked on by a running member: a short wait,
  // unless that member is off its processor.
  for (int32_t spins = 1; w.parts_done.load(std::memory_order_acquire) < parts; ++spins)
    if (spins % 1024 == 0)
      std::this_thread::yield();
    else
      bw::platform::spin_pause();
}

void FillOilBand(void* user, int32_t job, int32_t) {
  OilBands& w = *static_cast<OilBands*>(user);
  if (job < 0) return;
  const int32_t spare = w.jobs - w.bands;
  int32_t band = job - spare;
  if (w.rows_first) {
    // Nothing to ready before the rows (their terms were built beside the
    // fill before, and no tile is new): the first half paints them, and no
    // member waits for the others' halves before it starts.
    if (band < 0 || band >= w.bands) return;
  } else {
    if (job < w.jobs) {
      TakeOilParts(w);
      return;
    }
    band = job - w.jobs - spare;
    if (band < 0 || band >= w.bands) return;
  }
  const auto [top, bottom] = w.Band(band);
  if (!w.self->FillQuadRows(w.q, top, bottom))
    w.failed[size_t(band)].store(true, std::memory_order_relaxed);
}

// A run's fills (FillRun): how a band's word ends (TeamFill::band_words),
// with kBandAhead when its rows read a part of the fill's bristles only
// (they waited for no other), and a slice's (TeamFill::slice_words); the
// stop in `published`.
constexpr uint64_t kBandFree = 0, kBandTaken = 1, kBandPainted = 2, kBandFailed = 3;
constexpr uint64_t kBandStates = 3, kBandAhead = 4, kBandBits = 7;
constexpr uint64_t kSliceTaken = 1, kSliceMade = 2;
constexpr uint64_t kRunStop = uint64_t(1) << 63;
// How long a member of a run watches for the next fill before it sleeps,
// as the team's members between points.
constexpr auto kRunWatch = std::chrono::microseconds(200);

uint64_t OilBandKey(int64_t seq) {
  return uint64_t(seq) << 3;
}

// Takes band k of fill `seq` if it is free: false when it is taken, or
// the slot holds another fill (whose word then has another number).
bool TakeRunBand(OilBands& w, int32_t k, int64_t seq) {
  uint64_t free_word = OilBandKey(seq) | kBandFree;
  return w.band_words[size_t(k)].word.compare_exchange_strong(
      free_word, OilBandKey(seq) | kBandTaken, std::memory_order_acq_rel);
}

void PaintRunBand(OilBands& w, int32_t k);

// Waits until the rows top .. bottom - 1 of the fills before w (where
// they have them) are painted, painting a band of them that nobody has
// taken; false when one of them failed (the painting thread paints it
// later, and these rows after it). Each fill before is waited for itself:
// rows of an older one need not lie under the newer one's.
bool RowsBeforeDone(const OilBands& w, int32_t top, int32_t bottom) {
  for (int32_t i = 0; i < w.before_count; ++i) {
    const OilBands::Before& b = w.befores[size_t(i)];
    const int32_t lo = std::max(top, b.top), hi = std::min(bottom, b.bottom);
    if (lo >= hi) continue;
    const uint64_t key = OilBandKey(b.seq);
    for (int32_t s = lo / b.stripe; s <= (hi - 1) / b.stripe; ++s) {
      // (band k of a fill is the stripe whose number is k modulo its bands)
      const int32_t k = s % b.bands;
      std::atomic<uint64_t>& word = b.fill->band_words[size_t(k)].word;
      for (int32_t spins = 1;; ++spins) {
        const uint64_t seen = word.load(std::memory_order_acquire);
        // (another number: the fill before is over, and its slot reused)
        if ((seen & ~kBandBits) != key || (seen & kBandStates) == kBandPainted) break;
        if ((seen & kBandStates) == kBandFailed) return false;
        if ((seen & kBandStates) == kBandFree && TakeRunBand(*b.fill, k, b.seq)) {
          PaintRunBand(*b.fill, k);
          continue;
        }
        if (spins % 1024 == 0)
          std::this_thread::yield();
        else
          bw::platform::spin_pause();
      }
    }
  }
  return true;
}

// A member's copy of a run's fill, with the terms its rows read made from
// the fill's bristle states (of a fill whose pick-up the members make,
// those of bristles built_first .. built_last - 1, made as its bands need
// them): one for each of the run's places, as a band of the fill before
// may be painted from inside a band of the next one.
struct OilLaneFill {
  int64_t run_id = 0, seq = 0;
  CDigitalOilTool::FillState state;
  CDigitalOilTool::QuadFill q;
  std::vector<CDigitalOilTool::BristleTerms> terms;
  int32_t built_first = 0, built_last = 0;
};

// The tests' switch, which every member reads at each band, on a line of
// its own: beside it lay the fill counters the painting thread adds to at
// each hand-over, and each add took the line from the members.
struct alignas(64) OilLaneSwitch {
  std::atomic<bool> on{false};
};
OilLaneSwitch g_lane_fills_fail;

// The calling thread's copy of fill w, made when it first paints a band of
// it, with the terms of bristles first .. last - 1 (of a fill whose pick-up
// the members make: those the band's rows read, of the made slices); null
// when memory is short.
const CDigitalOilTool::QuadFill* LaneFill(const OilBands& w, int32_t first, int32_t last) {
  if (g_lane_fills_fail.on.load(std::memory_order_relaxed)) return nullptr;
  thread_local std::array<OilLaneFill, CDigitalOilTool::FillRun::kFills> fills;
  OilLaneFill& l = fills[size_t(w.seq % CDigitalOilTool::FillRun::kFills)];
  if (l.run_id != w.run_id || l.seq != w.seq) {
    l.run_id = l.seq = 0;
    const int32_t count = std::max(w.state_count, w.bristles);
    try {
      if (l.terms.size() < size_t(count)) l.terms.resize(size_t(count));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    if (!w.lane_pick_up)
      CDigitalOilTool::BuildTermsFromStates(w.own_states.data(), w.state_count, w.states_depth,
                                            l.terms.data());
    l.built_first = l.built_last = 0;
    l.state = w.state;
    l.state.terms = l.terms.data();
    l.q = w.q;
    l.q.fill = &l.state;
    l.run_id = w.run_id;
    l.seq = w.seq;
  }
  if (w.lane_pick_up && first < last) {
    // (what is built already is kept where the two ranges meet)
    auto build = [&](int32_t from, int32_t to) {
      if (from < to)
        CDigitalOilTool::BuildTermsFromStates(w.own_states.data() + from, to - from, w.states_depth,
                                              l.terms.data() + from);
    };
    if (last < l.built_first || first > l.built_last || l.built_first == l.built_last) {
      build(first, last);
      l.built_first = first;
      l.built_last = last;
    } else {
      build(first, l.built_first);
      build(l.built_last, last);
      l.built_first = std::min(first, l.built_first);
      l.built_last = std::max(last, l.built_last);
    }
  }
  return &l.q;
}

// The undo copies of the tiles a run's fill saved (made before any of its
// slices, and so before any row of it or of the fills after it): each
// taker makes the next piece nobody has taken until none is left, then
// waits for the pieces others took.
void CopyRunTiles(OilBands& w) {
  const int32_t pieces = w.copy_pieces;
  if (pieces == 0 || w.parts_done.load(std::memory_order_acquire) >= pieces) return;
  for (;;) {
    const int32_t i = w.next_part.fetch_add(1, std::memory_order_relaxed);
    if (i >= pieces) break;
    CopyOilTilePiece((*w.copies)[size_t(i / kOilCopyPieces)], i % kOilCopyPieces);
    w.parts_done.fetch_add(1, std::memory_order_release);
  }
  for (int32_t spins = 1; w.parts_done.load(std::memory_order_acquire) < pieces; ++spins)
    if (spins % 1024 == 0)
      std::this_thread::yield();
    else
      bw::platform::spin_pause();
}

// Takes slice s of fill `seq`, whose word was `seen` (an older fill's).
bool TakeRunSlice(OilBands& w, int32_t s, int64_t seq, uint64_t seen) {
  return w.slice_words[size_t(s)].word.compare_exchange_strong(seen, OilBandKey(seq) | kSliceTaken,
                                                               std::memory_order_acq_rel);
}

void MakeRunSlice(OilBands& w, int32_t s);

// Until slices s0 .. s1 of fill `seq` (in slot w) are made: those nobody
// has taken are made here first, then a wait for the others.
void AwaitRunSlices(OilBands& w, int64_t seq, int32_t s0, int32_t s1) {
  const uint64_t key = OilBandKey(seq);
  for (int32_t s = s0; s <= s1; ++s) {
    const uint64_t seen = w.slice_words[size_t(s)].word.load(std::memory_order_acquire);
    if ((seen & ~kBandBits) < key && TakeRunSlice(w, s, seq, seen)) MakeRunSlice(w, s);
  }
  for (int32_t s = s0; s <= s1; ++s) {
    std::atomic<uint64_t>& word = w.slice_words[size_t(s)].word;
    for (int32_t spins = 1;; ++spins) {
      const uint64_t seen = word.load(std::memory_order_acquire);
      if ((seen & ~kBandBits) > key || (seen & kBandStates) == kSliceMade) break;
      if ((seen & ~kBandBits) < key && TakeRunSlice(w, s, seq, seen)) {
        MakeRunSlice(w, s);
        break;
      }
      if (spins % 1024 == 0)
        std::this_thread::yield();
      else
        bw::platform::spin_pause();
    }
  }
}

// The tests' switch that holds each slice of a run's pick-up back before
// it is made, so that a band reading bristles it did not wait for reads
// those of an older fill (on a line of its own, as OilLaneSwitch).
struct alignas(64) OilSliceSwitch {
  std::atomic<bool> on{false};
};
OilSliceSwitch g_run_slices_slow;

// Slice s of fill w, taken by the calling thread: its bristles from the
// states of the fill before (once the slices holding them and their
// neighbours are made), and their terms.
void MakeRunSlice(OilBands& w, int32_t s) {
  CopyRunTiles(w);
  const int32_t first = s * kOilRunSliceBristles;
  const int32_t last = std::min(w.bristles, first + kOilRunSliceBristles);
  if (w.pick_from != nullptr) {
    if (w.pick_from_bristles == w.bristles)
      AwaitRunSlices(*w.pick_from, w.pick_from_seq, std::max(0, first - 1) / kOilRunSliceBristles,
                     std::min(w.bristles - 1, last) / kOilRunSliceBristles);
    else
      AwaitRunSlices(*w.pick_from, w.pick_from_seq, 0,
                     OilBands::RunSlices(w.pick_from_bristles) - 1);
  }
  if (g_run_slices_slow.on.load(std::memory_order_relaxed))
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  w.PickUp(first, last);
  w.slice_words[size_t(s)].word.store(OilBandKey(w.seq) | kSliceMade, std::memory_order_release);
}

// Band k of a run's fill, taken by the calling thread: once the slices of
// the pick-up its rows read are made, and the rows of the fill before
// under them are painted.
void PaintRunBand(OilBands& w, int32_t k) {
  const auto [top, bottom] = w.Band(k);
  uint64_t ahead = 0;
  // (the bristles the rows read, of the slices waited for: their terms are
  // made for the band)
  int32_t first = 0, last = 0;
  if (w.lane_pick_up) {
    CopyRunTiles(w);
    const int32_t last_slice = OilBands::RunSlices(w.bristles) - 1;
    int32_t lo = 0, hi = 0;
    if (last_slice >= 0 && w.self->BandBristles(w.q, top, bottom, &lo, &hi)) {
      const int32_t s0 = std::clamp(lo / kOilRunSliceBristles, 0, last_slice);
      const int32_t s1 = std::clamp(hi / kOilRunSliceBristles, s0, last_slice);
      AwaitRunSlices(w, w.seq, s0, s1);
      if (s0 > 0 || s1 < last_slice) ahead = kBandAhead;
      first = std::max(lo, s0 * kOilRunSliceBristles);
      last = std::min({hi + 1, w.bristles, (s1 + 1) * kOilRunSliceBristles});
    }
  }
  const CDigitalOilTool::QuadFill* q = nullptr;
  const bool painted = RowsBeforeDone(w, top, bottom) &&
                       (q = LaneFill(w, first, last)) != nullptr &&
                       w.self->FillQuadRows(*q, top, bottom);
  w.band_words[size_t(k)].word.store(
      OilBandKey(w.seq) | (painted ? kBandPainted : kBandFailed) | ahead,
      std::memory_order_release);
}

// Until `published` is no longer `seen`: a watch, then asleep.
void AwaitRunFill(CDigitalOilTool::FillRun& r, uint64_t seen) {
  const auto until = std::chrono::steady_clock::now() + kRunWatch;
  for (int32_t spins = 1; r.published.load(std::memory_order_acquire) == seen; ++spins) {
    bw::platform::spin_pause();
    if (spins % 64 != 0 || std::chrono::steady_clock::now() < until) continue;
    r.sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (r.published.load(std::memory_order_seq_cst) == seen)
      r.published.wait(seen, std::memory_order_seq_cst);
    r.sleepers.fetch_sub(1, std::memory_order_seq_cst);
    return;
  }
}

// Asks for the lines of fill w that the member of band k reads first and
// the painting thread wrote as it handed the fill over (its values and
// rows, its pick-up's reads, its held tiles), and for band k's word: the
// members paint behind the newest fill, so that these come in beside the
// band of the fill before rather than one after the other once the band
// starts.
void PrefetchRunFill(const OilBands& w, int32_t k) {
  // (a compiler barrier, which costs nothing: a call whose only work is
  // prefetches and the loads they need has no effect the compiler must
  // keep, and was dropped whole)
  std::atomic_signal_fence(std::memory_order_seq_cst);
  auto lines = [](const void* from, const void* to) {
    for (auto* p = static_cast<const char*>(from); p < static_cast<const char*>(to); p += 64)
      __builtin_prefetch(p, 0, 2);
  };
  auto all = [&](const auto& v) { lines(v.data(), v.data() + v.size()); };
  lines(&w, &w.next_part);
  lines(&w.parts_done, &w.parts_done + 1);
  lines(&w.seen_row, &w.band_words);
  lines(&w.lane_pick_up, &w.slice_words);
  lines(&w.befores, &w.before_count + 1);
  all(w.pick.read_of);
  all(w.pick.reads);
  all(w.colour_grid.held);
  all(w.colour_grid.ok);
  all(w.depth_grid.held);
  all(w.depth_grid.ok);
  __builtin_prefetch(&w.band_words[size_t(k)].word, 1, 3);
}

// A job of a run's point: job j > 0 paints band j - 1 of every fill
// handed over (when the fill has it and nobody took it first), until the
// run stops.
void RunOilLane(void* user, int32_t job, int32_t) {
  CDigitalOilTool::FillRun& r = *static_cast<CDigitalOilTool::FillRun*>(user);
  const int32_t lane = job - 1;
  if (lane < 0 || lane >= r.lanes) return;
  for (int64_t seq = r.first;;) {
    // (the fills the painting thread ended are painted)
    seq = std::max(seq, r.finished.load(std::memory_order_acquire));
    const uint64_t published = r.published.load(std::memory_order_acquire);
    if (seq < int64_t(published & ~kRunStop)) {
      OilBands& w = r.Fill(seq);
      if (TakeRunBand(w, lane, seq)) {
        // (the fill after stays in flight while a band of this one is taken;
        // with none handed over after it, this one's lines come in together
        // rather than one miss after another in its band)
        if (seq + 1 < int64_t(published & ~kRunStop))
          PrefetchRunFill(r.Fill(seq + 1), lane);
        else
          PrefetchRunFill(w, lane);
        PaintRunBand(w, lane);
      }
      ++seq;
      continue;
    }
    if ((published & kRunStop) != 0) return;
    AwaitRunFill(r, published);
  }
}

// Where a row crosses the quadrilateral, and the footprint coordinates at
// both ends; K and L tell a slanted (soft) end on the left and the right.
struct OilRowEnds {
  float xL = 100000.0f, xR = -100000.0f, uL = 0, vL = 0, uR = 0, vR = 0;
  float slopeL = 0, covL = 1, slopeR = 0, covR = 1;
  bool K = false, L = false;
  int32_t found = 0;
};

void oil_side_crossing(OilRowEnds* r, const OilPoint& P, const OilPoint& Q, int32_t F, float v_side,
                       float s, float c) {
  if (r->found >= 2) return;
  const float fy = float(F);
  const float Xs = scanline_crossing(P, Q, F);
  if (Xs == kNoCrossing) return;
  const float u = OilSideRatio(fy - P.y, Q.y - P.y);
  if (r->found == 0) {
    r->xL = r->xR = Xs;
    r->uL = r->uR = u;
    r->vL = r->vR = v_side;
    r->K = r->L = true;
    r->slopeL = r->slopeR = s;
    r->covL = r->covR = c;
  } else if (r->xL >= Xs) {
    r->xL = Xs;
    r->uL = u;
    r->vL = v_side;
    r->K = true;
    r->slopeL = s;
    r->covL = c;
  } else {
    r->xR = Xs;
    r->uR = u;
    r->vR = v_side;
    r->L = true;
    r->slopeR = s;
    r->covR = c;
  }
  ++r->found;
}

// False when row F misses the quadrilateral.
bool oil_row_crossing(const CDigitalOilTool::QuadFill& q, int32_t F, OilRowEnds* r) {
  const float fy = float(F);
  float X = scanline_crossing(q.E1, q.E2, F);
  if (X != kNoCrossing) {
    r->xL = r->xR = X;
    r->uL = r->uR = 0.0f;
    r->vL = r->vR = OilSideRatio(fy - q.E1.y, q.E2.y - q.E1.y);
    r->found = 1;
  }
  X = scanline_crossing(q.N0, q.N1, F);
  if (X != kNoCrossing) {
    const float v = OilSideRatio(fy - q.N0.y, q.N1.y - q.N0.y);
    if (r->xL >= X) {
      r->uL = 1.0f;
      r->vL = v;
    }
    if (X >= r->xR) {
      r->uR = 1.0f;
      r->vR = v;
    }
    r->xL = std::min(r->xL, X);
    r->xR = std::max(r->xR, X);
    ++r->found;
  }
  oil_side_crossing(r, q.E1, q.N0, F, 0.0f, q.sL, q.cL);
  oil_side_crossing(r, q.E2, q.N1, F, 1.0f, q.sR, q.cR);
  return r->found != 0;
}

// Integer bounds of a row: [a, b) the left soft end, [b, c) the middle,
// [c, d) the right soft end. Soft ends ramp over the side's slope; near the
// middle corners a hard end next to a slanted side is softened too.
void oil_row_bounds(const CDigitalOilTool::QuadFill& q, int32_t F, OilRowEnds* r, int32_t* out) {
  const bool near_corner = std::abs(F - q.corner_a) <= 1 || std::abs(F - q.corner_b) <= 1;
  const OilPoint* sides[2][2] = {{&q.E1, &q.N0}, {&q.E2, &q.N1}};
  const float side_slope[2] = {q.sL, q.sR}, side_cover[2] = {q.cL, q.cR};
  int32_t a, b, c, d;
  if (r->K) {
    a = round_half_away(r->xL - 0.5f);
    b = round_half_away(r->xL + r->slopeL + 1.5f);
  } else {
    a = b = round_half_away(r->xL);
    for (int i = 0; near_corner && i < 2; ++i) {
      const float Xp = scanline_crossing_any(*sides[i][0], *sides[i][1], F);
      if (Xp == kNoCrossing || !(Xp + side_slope[i] + 0.5f >= r->xL && r->xL > Xp)) continue;
      b = round_half_away(Xp + side_slope[i] + 1.5f);
      r->xL = Xp;
      r->covL = side_cover[i];
      break;
    }
  }
  if (r->L) {
    c = round_half_away(r->xR - r->slopeR - 1.0f);
    d = round_half_away(r->xR + 0.5f);
  } else {
    c = d = round_half_away(r->xR);
    for (int i = 0; near_corner && i < 2; ++i) {
      const float Xp = scanline_crossing_any(*sides[i][0], *sides[i][1], F);
      if (Xp == kNoCrossing || !(r->xR >= Xp - side_slope[i] - 0.5f && Xp > r->xR)) continue;
      c = round_half_away(Xp - side_slope[i] - 1.0f);
      r->xR = Xp;
      r->covR = side_cover[i];
      break;
    }
  }
  // Within the row buffers (which lie inside the picture).
  a = std::clamp(a, q.x0, q.x1);
  b = std::clamp(b, q.x0, q.x1);
  c = std::clamp(c, q.x0, q.x1);
  d = std::clamp(d, q.x0, q.x1);
  b = std::min(b, c);
  c = std::max(c, b);
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
}

// A row's pixels' places in the sweep, u along and v across, from the
// row's ends (as oil_row_bounds leaves them).
struct OilRowPlaces {
  explicit OilRowPlaces(const OilRowEnds& ends) : r(ends) {}
  float U(int32_t x) const { return std::clamp(r.uL + At(x) * (r.uR - r.uL), 0.0f, 1.0f); }
  float V(int32_t x) const { return std::clamp(r.vL + At(x) * (r.vR - r.vL), 0.0f, 1.0f); }

 private:
  float At(int32_t x) const { return (float(x) - r.xL) * k; }
  const OilRowEnds& r;
  const float k = r.xR - r.xL >= 0.0005f ? 1.0f / (r.xR - r.xL) : 0.0f;
};

// A span of a recent footprint on the current row.
struct OilCovered {
  int32_t first, last;
};

// The spans the recent footprints painted on row F, sorted and merged;
// their count.
template <size_t kSlots>
int32_t oil_covered_spans(const std::array<CFootprint, kSlots>& history, int32_t head,
                          int32_t count, int32_t F, OilCovered* covered) {
  int32_t covering = 0;
  for (int32_t h = 0; h < count; ++h) {
    const CFootprint& f = history[(size_t(head) + size_t(h)) % kSlots];
    if (F < f.y_min || F >= f.y_max) continue;
    const CFootprint::Span& s = f.RowSpan(F - f.y_min);
    if (s.row != F || s.first_x > s.last_x) continue;
    covered[covering++] = {std::max(s.first_x, f.x_min), std::min(s.last_x, f.x_max - 1)};
  }
  // By first pixel (how spans that start together are ordered does not
  // change what they merge to). At most 16 spans, usually a few: an
  // insertion sort, where std::sort's moved them with a library call. Along
  // a stroke the newest footprints lie furthest on, so that the spans come
  // in falling order when it runs toward the right or down: turned round
  // first, they need no move (each move a mispredicted compare).
  if (covering > 1 && covered[0].first > covered[covering - 1].first)
    std::reverse(covered, covered + covering);
  for (int32_t h = 1; h < covering; ++h) {
    const OilCovered span = covered[h];
    int32_t k = h;
    for (; k > 0 && covered[k - 1].first > span.first; --k) covered[k] = covered[k - 1];
    covered[k] = span;
  }
  int32_t merged = 0;
  for (int32_t h = 0; h < covering; ++h) {
    if (merged > 0 && covered[h].first <= covered[merged - 1].last + 1)
      covered[merged - 1].last = std::max(covered[merged - 1].last, covered[h].last);
    else
      covered[merged++] = covered[h];
  }
  return merged;
}

// The middle of a row, the covered spans passed once along it; the span
// painted narrows [*first, *last] from both ends past what was not.
template <class Deposit>
void oil_paint_middle(int32_t b, int32_t c, const OilCovered* covered, int32_t merged,
                      Deposit&& deposit, int32_t* first, int32_t* last) {
  int32_t next = 0;
  bool any = false;
  for (int32_t x = b; x < c; ++x) {
    while (next < merged && covered[next].last < x) ++next;
    const bool skip = next < merged && covered[next].first <= x;
    const bool painted = !skip && deposit(x, 1.0f, false);
    if (painted)
      any = true;
    else if (!any)
      ++*first;
    else
      --*last;
  }
}

}  // namespace

void CDigitalOilTool::FillQuad(const OilPoint& E1, const OilPoint& E2, const OilPoint& N0,
                               const OilPoint& N1) {
  PaintQuad(E1, E2, N0, N1);
  // A fill that paints nothing still ends the pick-up before it.
  FinishPickUp();
}

bool CDigitalOilTool::SetUpQuad(const OilPoint& E1, const OilPoint& E2, const OilPoint& N0,
                                const OilPoint& N1, QuadFill* out, int32_t* y_end) {
  PaintTarget* t = target();
  TilePicture* colour_plane = colour_tiles(t);
  if (colour_plane == nullptr) return false;
  const int32_t W = t->target_facts().width, H = t->target_facts().height;
  float ys[4] = {E1.y, E2.y, N0.y, N1.y}, xs[4] = {E1.x, E2.x, N0.x, N1.x};
  std::sort(ys, ys + 4);
  std::sort(xs, xs + 4);
  // NaN corners (a degenerate direction) paint nothing.
  if (!(ys[0] < float(H)) || !(ys[3] >= 0.0f) || !(xs[3] >= 0.0f) || !(xs[0] < float(W)))
    return false;
  const int32_t y0 = round_half_away(std::max(0.0f, ys[0] + 0.5f));
  const int32_t y1 = std::min(H, round_half_away(ys[3] + 0.5f));
  const int32_t x0 = round_half_away(std::max(0.0f, xs[0] - 0.5f));
  const int32_t x1 = std::min(W, round_half_away(xs[3] + 0.5f));
  if (y1 <= y0 || x1 <= x0) return false;

  QuadFill& q = *out;
  q.E1 = E1;
  q.E2 = E2;
  q.N0 = N0;
  q.N1 = N1;
  q.sL = OilSideSlope(E1, N0);
  q.sR = OilSideSlope(E2, N1);
  q.cL = std::min(1.0f, 1.0f / q.sL);
  q.cR = std::min(1.0f, 1.0f / q.sR);
  q.t = t;
  q.colour_plane = colour_plane;
  q.mask_plane = mask_plane_;
  engine_painting_state& e = engine_state();
  q.e = &e;
  q.mask_mode = e.dab != nullptr ? e.dab->mask_mode : kMaskNone;
  q.layer = TargetIsLayer();
  q.depth_plane = DrawsDepth() && t->has_plane(TargetPlane::depth)
                      ? t->plane_tiles(TargetPlane::depth)
                      : nullptr;
  q.selection = mask_plane_ == nullptr && q.layer && q.mask_mode != kMaskNone &&
                e.callbacks.get_plane_row != nullptr;
  q.grain = grain_gap_ > 0.0f && grain_gap_ < 1.0f && e.callbacks.get_grain_row != nullptr;
  q.x0 = x0;
  q.x1 = x1;
  q.corner_a = round_half_away(ys[1]);
  q.corner_b = round_half_away(ys[2]);
  q.stroke_canvas = engine_stroke_canvas();
  q.origin_h = q.layer ? t->target_facts().origin_h : 0;
  q.origin_v = q.layer ? t->target_facts().origin_v : 0;
  q.y0 = y0;
  q.fill = &fill_;
  q.colour_grid = &colour_tiles_;
  q.depth_grid = &depth_tiles_;
  q.record = &NewRecord();
  q.history_head = history_head_;
  q.history_count = history_count_;
  *y_end = y1;
  return true;
}

int32_t CDigitalOilTool::FillBands(const QuadFill& q, int32_t y1, int32_t team) const {
  // (the selection under a layer is composited from the layers below by a
  // host call made for one thread; a mask stroke's rows are bytes)
  const bool shareable = !q.selection && mask_plane_ == nullptr;
  const int32_t n = q.x1 - q.x0, rows = y1 - q.y0;
  return team >= 2 && shareable && int64_t(n) * rows >= kTeamOilPixels
             ? std::min(overlap_fills_ ? std::max(2, team - 1) : team, rows / kOilRowsPerBand)
             : 1;
}

bool CDigitalOilTool::PostFillBesidePending(const OilPoint& E1, const OilPoint& E2,
                                            const OilPoint& N0, const OilPoint& N1) {
  const bool running = run_ != nullptr && run_->posted;
  // A run's fills pick up on its members (the pick-up read beside the run);
  // the first one's bristles were readied beside the fill posted alone.
  const bool ready =
      running ? pickup_in_run_ && pickup_.active : next_terms_ready_ && !pickup_.active;
  if (!(fill_pending_ || running) || !overlap_fills_ || !ready || mask_plane_ != nullptr)
    return false;
  QuadFill q;
  int32_t y1 = 0;
  if (!SetUpQuad(E1, E2, N0, N1, &q, &y1)) return false;
  // (while this thread's fill or run is posted the team is not paused: as
  // sharing_team answers, without its look at the team's shared state,
  // which the helpers painting the rows use)
  const int32_t team =
      running || team_fill_->posted
          ? omp_in_parallel() ? 1
                              : std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads)
          : bristle_team::sharing_team();
  int32_t bands = FillBands(q, y1, team);
  if (running) bands = std::min(bands, run_->lanes);
  // Beside a fill posted alone, only a fill over tiles saved for undo
  // already: its undo copies may still be in the making. Beside a run, a
  // tile not saved yet is one no fill in flight paints (their tiles are
  // all saved, and they leave those whose save failed), so that this fill
  // saves it now, on this thread, and the run goes on.
  const bool saved = TilesSavedForUndo(q.x0, q.x1, q.y0, y1);
  if (bands < 2 || !(saved || running)) return false;
  if (!run_) {
    try {
      run_ = std::make_unique<FillRun>();
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  if (!SizeRowBuffers(q, OwnRowBuffers(), false)) return false;
  FillRun& r = *run_;
  // Everything the rows in flight read (their records, values, tiles and
  // terms) stays as it is: this fill's are its own. Its place among the
  // run's is that of a fill that is over (kOilRunFillsInFlight at most are
  // in flight).
  TeamFill& w = r.Fill(r.next);
  if (w.own_terms.size() == 0 && !w.own_terms.assign_zeroed(kOilMaxBristles)) return false;
  if (running && w.own_states.size() == 0 && !w.own_states.assign_zeroed(kOilMaxBristles))
    return false;
  q.record->SetRows(q.x0, q.x1, q.y0, y1);
  edge_length_ = point5_length(E2 - E1);
  bristles_per_pixel_ = edge_length_ > 0.0f ? count_f_ / edge_length_ : count_f_;
  w.state_count = std::clamp(count_, 1, kOilMaxBristles);
  w.lane_pick_up = running;
  if (running) {
    // (the reads are this fill's, and its states are made from the newest
    // fill's; as BuildBristleTerms would have made the terms: with the
    // last fill's switch)
    std::swap(w.pick, pickup_);
    pickup_.active = pickup_in_run_ = false;
    TeamFill& before = r.Fill(r.next - 1);
    w.states_before = before.own_states.data();
    w.pick_from = &before;
    w.pick_from_seq = r.next - 1;
    w.pick_from_bristles = before.bristles;
    w.bristles = w.pick.count;
    w.next_part.store(0, std::memory_order_relaxed);
    w.parts_done.store(0, std::memory_order_relaxed);
    w.states_depth = fill_.draws_depth;
    KeepBristleTail(w.pick.count, w.pick.draws_depth);
    bristles_in_run_ = true;
    CountOilFill(g_team_oil_pick_ups_in_runs);
  } else {
    // (the bristles readied beside the rows are this fill's)
    std::swap(w.own_states, next_states_);
    w.states_depth = next_states_depth_;
    next_terms_ready_ = false;
    w.pick_from = nullptr;
    w.bristles = w.state_count;
  }
  // (a run's first fill has its bristles readied; a later fill's slices
  // are free while their words hold older fills' numbers)
  if (!running)
    for (int32_t s = 0; s < TeamFill::RunSlices(w.bristles); ++s)
      w.slice_words[size_t(s)].word.store(OilBandKey(r.next) | kSliceMade,
                                          std::memory_order_relaxed);
  PrepareFillState(&w.state, nullptr);
  // (the copies of tiles saved now are the run's to make, before this
  // fill's rows; the tiles stay locked until the fill ends)
  w.run_copies.clear();
  w.copies = &w.run_copies;
  if (!saved) set_deferred_tile_copies(&w.run_copies);
  SaveTilesForUndo(q.x0, q.x1, q.y0, y1, &w.colour_grid, &w.depth_grid);
  set_deferred_tile_copies(nullptr);
  w.copy_pieces = int32_t(w.run_copies.size()) * kOilCopyPieces;
  if (!saved) CountOilFill(g_team_oil_tiles_saved_beside_runs);
  q.fill = &w.state;
  q.colour_grid = &w.colour_grid;
  q.depth_grid = &w.depth_grid;
  w.self = this;
  w.q = q;
  w.SetBands(q.y0, y1, bands);
  w.seq = r.next;
  w.run_id = r.id;
  w.seen_row = INT32_MIN;
  w.before_count = 0;
  if (running)
    for (int64_t seq = r.next - 1; seq >= std::max(r.done, r.next - kOilRunFillsInFlight + 1);
         --seq) {
      TeamFill& p = r.Fill(seq);
      TeamFill::Before& b = w.befores[size_t(w.before_count++)];
      b.fill = &p;
      b.seq = p.seq;
      b.top = p.top;
      b.bottom = p.bottom;
      b.stripe = p.stripe;
      b.bands = p.bands;
    }
  const int32_t lanes = running ? r.lanes : std::max(2, team - 1);
  // (the bristle states were streamed, PickUpBristles)
  bw::rip::end_streamed_stores();
  for (int32_t k = 0; k < std::max(lanes, bands); ++k)
    w.band_words[size_t(k)].word.store(OilBandKey(w.seq) | (k < bands ? kBandFree : kBandPainted),
                                       std::memory_order_relaxed);
  CountOilFill(g_team_oil_fills_beside);
  if (!running) {
    // The fill before was posted alone: the run's point follows it.
    EndPendingFill();
    r.lanes = lanes;
    r.first = r.next;
    r.published.store(uint64_t(r.next), std::memory_order_relaxed);
    r.finished.store(r.done, std::memory_order_relaxed);
    r.posted = bristle_team::post_judged_jobs(lanes + 1, &RunOilLane, &r, true);
  } else if (r.next - r.done >= kOilRunFillsInFlight) {
    FinishRunFill();
  }
  // (as the model's last fill: the next terms are built with its switches)
  fill_ = w.state;
  fill_.terms = terms_.data();
  if (w.before_count > 0) CountOilFill(g_team_oil_fills_overlapping);
  if (w.before_count > 1) CountOilFill(g_team_oil_fills_behind_fills);
  ++r.next;
  if (!r.posted) {
    // No team to take it: its rows are painted here.
    while (r.done < r.next) FinishRunFill();
    ReleaseRunTiles();
    return true;
  }
  // A release store: a seq_cst one (an exchange) held this thread until
  // every store of the hand-over had drained. A member that goes to sleep
  // as it lands may be missed here; it is woken by a later hand-over or by
  // the stop (an exchange), and until then its bands are this thread's
  // (FinishRunFill), so the rows are the same.
  r.published.store(uint64_t(r.next), std::memory_order_release);
  if (r.sleepers.load(std::memory_order_relaxed) > 0) r.published.notify_all();
  g_kept_oil_fill = this;
  set_kept_model_work(&FinishKeptOilFill);
  return true;
}

void CDigitalOilTool::PaintQuad(const OilPoint& E1, const OilPoint& E2, const OilPoint& N0,
                                const OilPoint& N1) {
  if (PostFillBesidePending(E1, E2, N0, N1)) return;
  FinishPendingFill();
  // The bristles readied beside the rows just finished are this fill's.
  const bool terms_ready = next_terms_ready_;
  if (terms_ready) {
    BuildTermsFromStates(next_states_.data(), std::clamp(count_, 1, kOilMaxBristles),
                         next_states_depth_, terms_.data());
    next_terms_ready_ = false;
  }
  NewRecord().SetRows(0, 0, 0, 0);
  QuadFill q;
  int32_t y1 = 0;
  if (!SetUpQuad(E1, E2, N0, N1, &q, &y1)) return;
  const int32_t x0 = q.x0, x1 = q.x1, y0 = q.y0;
  if (!SizeRowBuffers(q, OwnRowBuffers(), mask_plane_ != nullptr)) return;

  q.record->SetRows(x0, x1, y0, y1);
  edge_length_ = point5_length(E2 - E1);
  bristles_per_pixel_ = edge_length_ > 0.0f ? count_f_ / edge_length_ : count_f_;
  PrepareFillState();
  int32_t bands = FillBands(q, y1, bristle_team::sharing_team());
  const int32_t bristles = std::clamp(count_, 1, kOilMaxBristles);
  if (bands >= 2 && !team_fill_) {
    try {
      team_fill_ = std::make_unique<TeamFill>();
    } catch (const std::bad_alloc&) {
      bands = 1;
    }
  }
  if (bands < 2) {
    if (pickup_.active)
      FinishPickUp();
    else if (!terms_ready)
      BuildBristleTerms(0, bristles, terms_.data());
    // Each tile of the box once, before any row is written.
    SaveTilesForUndo(x0, x1, y0, y1);
    FillQuadRows(q, y0, y1);
    ReleaseHeldTiles();
    return;
  }
  TeamFill& w = *team_fill_;
  // The undo copies are left to the team: the tiles stay held until then.
  copies_.clear();
  set_deferred_tile_copies(&copies_);
  SaveTilesForUndo(x0, x1, y0, y1);
  set_deferred_tile_copies(nullptr);
  w.self = this;
  w.q = q;
  w.SetBands(y0, y1, bands);
  w.pick_up = pickup_.active;
  w.bristles = pickup_.active ? pickup_.count : terms_ready ? 0 : bristles;
  w.terms = terms_.data();
  w.copies = &copies_;
  w.next_part.store(0, std::memory_order_relaxed);
  w.parts_done.store(0, std::memory_order_relaxed);
  w.rows_first = w.Parts() == 0;
  for (std::atomic<bool>& f : w.failed) f.store(false, std::memory_order_relaxed);
  w.seen_row = INT32_MIN;
  if (w.pick_up) {
    CountOilFill(g_team_oil_pick_ups);
    pickup_.active = false;
  }
  // (with nothing to ready first, the rows are the whole point)
  w.jobs = bands + 1;
  w.posted =
      overlap_fills_ && bristle_team::post_judged_jobs(w.jobs, &FillOilBand, &w, w.rows_first);
  if (!w.posted) w.jobs = bands;
  if (w.posted) {
    // The helpers wake while this thread readies bristles; once every
    // part is done the stroke goes on beside their rows, until anything
    // else addresses a picture.
    TakeOilParts(w);
    fill_pending_ = true;
    g_kept_oil_fill = this;
    set_kept_model_work(&FinishKeptOilFill);
    return;
  }
  bristle_team::run_judged_jobs(bands, &FillOilBand, &w);
  fill_pending_ = true;
  FinishPendingFill();
}

void CDigitalOilTool::FinishPendingFill() {
  EndPendingFill();
  StopRun();
}

const CDigitalOilTool::TileGrid& CDigitalOilTool::NewestHeldTiles(bool depth) const {
  if (run_ != nullptr && run_->posted && run_->done < run_->next) {
    const TeamFill& w = run_->Fill(run_->next - 1);
    return depth ? w.depth_grid : w.colour_grid;
  }
  return depth ? depth_tiles_ : colour_tiles_;
}

bool CDigitalOilTool::AnyFillPending() const {
  return fill_pending_ || (run_ != nullptr && run_->posted);
}

void CDigitalOilTool::EndPendingFill() {
  if (!fill_pending_) return;
  fill_pending_ = false;
  if (g_kept_oil_fill == this) {
    g_kept_oil_fill = nullptr;
    set_kept_model_work(nullptr);
  }
  TeamFill& w = *team_fill_;
  if (w.posted) bristle_team::finish_posted_jobs();
  w.posted = false;
  // A member that could not have its row buffers left its band: the rows
  // are the calling thread's then.
  for (int32_t k = 0; k < w.bands; ++k)
    if (w.failed[size_t(k)].load(std::memory_order_relaxed)) {
      const auto [band_top, band_bottom] = w.Band(k);
      FillQuadRows(w.q, band_top, band_bottom);
    }
  ReleaseHeldTiles();
  for (const DeferredTileCopy& c : copies_) {
    UnlockTile(c.to);
    UnlockTile(c.from);
  }
  copies_.clear();
  CountOilFill(g_team_oil_fills);
}

void CDigitalOilTool::FinishRunFill() {
  FillRun& r = *run_;
  if (r.done >= r.next) return;
  TeamFill& w = r.Fill(r.done);
  // Bands nobody has taken are this thread's; then a wait for those taken.
  // (the fills before are ended: no band waits for rows before it)
  for (int32_t k = 0; k < w.bands; ++k) {
    std::atomic<uint64_t>& word = w.band_words[size_t(k)].word;
    for (int32_t spins = 1;; ++spins) {
      const uint64_t seen = word.load(std::memory_order_acquire);
      if ((seen & kBandStates) == kBandPainted || (seen & kBandStates) == kBandFailed) break;
      if ((seen & kBandStates) == kBandFree && TakeRunBand(w, k, w.seq)) {
        PaintRunBand(w, k);
        continue;
      }
      if (spins % 1024 == 0)
        std::this_thread::yield();
      else
        bw::platform::spin_pause();
    }
  }
  // Every slice of its pick-up, which the next fill picks up from: those
  // no band read are made here unless a member of the next fill took them.
  if (w.lane_pick_up) AwaitRunSlices(w, w.seq, 0, TeamFill::RunSlices(w.bristles) - 1);
  // Bands that failed, in order of the fills, as the rows of one thread
  // (with the terms made here: no member reads the fill any more).
  bool terms_made = false;
  int64_t ahead = 0;
  for (int32_t k = 0; k < w.bands; ++k) {
    const uint64_t seen = w.band_words[size_t(k)].word.load(std::memory_order_relaxed);
    ahead += (seen & kBandAhead) != 0 ? 1 : 0;
    if ((seen & kBandStates) == kBandFailed) {
      if (!terms_made) {
        BuildTermsFromStates(w.own_states.data(), w.lane_pick_up ? w.bristles : w.state_count,
                             w.states_depth, w.own_terms.data());
        w.state.terms = w.own_terms.data();
        terms_made = true;
      }
      const auto [band_top, band_bottom] = w.Band(k);
      FillQuadRows(w.q, band_top, band_bottom);
      w.band_words[size_t(k)].word.store(OilBandKey(w.seq) | kBandPainted,
                                         std::memory_order_release);
    }
  }
  if (ahead > 0)
    g_team_oil_bands_ahead.store(g_team_oil_bands_ahead.load(std::memory_order_relaxed) + ahead,
                                 std::memory_order_relaxed);
  // (its held tiles stay pinned for the fill that takes its place, until
  // the run ends: ReleaseRunTiles)
  for (const DeferredTileCopy& c : w.run_copies) {
    UnlockTile(c.to);
    UnlockTile(c.from);
  }
  w.run_copies.clear();
  CountOilFill(g_team_oil_fills);
  ++r.done;
  r.finished.store(r.done, std::memory_order_release);
}

void CDigitalOilTool::StopRun() {
  if (run_ == nullptr || !run_->posted) return;
  FillRun& r = *run_;
  if (g_kept_oil_fill == this) {
    g_kept_oil_fill = nullptr;
    set_kept_model_work(nullptr);
  }
  while (r.done < r.next) FinishRunFill();
  r.published.fetch_or(kRunStop, std::memory_order_seq_cst);
  if (r.sleepers.load(std::memory_order_seq_cst) > 0) r.published.notify_all();
  bristle_team::finish_posted_jobs();
  r.posted = false;
  ReleaseRunTiles();
  TakeBristlesFromRun();
}

void CDigitalOilTool::ReleaseRunTiles() {
  for (TeamFill& w : run_->fills) {
    w.colour_grid.Release();
    w.depth_grid.Release();
  }
}

void CDigitalOilTool::TakeBristlesFromRun() {
  if (bristles_in_run_) {
    const TeamFill& w = run_->Fill(run_->next - 1);
    for (int32_t n = 0; n < w.state_count; ++n) {
      const size_t ni = size_t(n);
      const BristleState& s = w.own_states[ni];
      colour_[ni] = s.colour;
      colour_before_[ni] = s.colour_before;
      amount_[ni] = s.amount;
      amount_before_[ni] = s.amount_before;
      depth_[ni] = s.depth;
      depth_before_[ni] = s.depth_before;
    }
    bristles_in_run_ = false;
  }
  if (pickup_in_run_ && pickup_.active) {
    // (as PickUpAndSmooth copies them for a pick-up left to a fill)
    const int32_t count = std::min(count_, kOilMaxBristles);
    std::copy_n(amount_.begin(), count, amount_before_.begin());
    if (pickup_.draws_depth) std::copy_n(depth_.begin(), count, depth_before_.begin());
  }
  pickup_in_run_ = false;
}

namespace {

// Whether a fill's rows write pixel (x, y): as FillQuadRow, the pixels its
// row reads and writes back (the last row looked at is kept).
bool OilRowsMeet(CDigitalOilTool::TeamFill& w, int32_t x, int32_t y) {
  const CDigitalOilTool::QuadFill& q = w.q;
  if (x < q.x0 || x >= q.x1 || y < w.top || y >= w.bottom) return false;
  if (y != w.seen_row) {
    w.seen_row = y;
    w.seen_from = w.seen_to = 0;
    OilRowEnds r;
    if (oil_row_crossing(q, y, &r)) {
      int32_t bounds[4];
      oil_row_bounds(q, y, &r, bounds);
      w.seen_from = std::min(bounds[0], bounds[1]);
      w.seen_to = std::max(bounds[2], bounds[3]);
    }
  }
  return x >= w.seen_from && x < w.seen_to;
}

}  // namespace

bool CDigitalOilTool::WaitForRowsUnder(int32_t x, int32_t y) {
  bool waited = false;
  if (fill_pending_ && OilRowsMeet(*team_fill_, x, y)) {
    EndPendingFill();
    waited = true;
  }
  if (run_ != nullptr && run_->posted) {
    FillRun& r = *run_;
    for (int64_t seq = r.next - 1; seq >= r.done; --seq)
      if (OilRowsMeet(r.Fill(seq), x, y)) {
        while (r.done <= seq) FinishRunFill();
        waited = true;
        break;
      }
  }
  if (waited) CountOilFill(g_team_oil_edges_waited);
  return waited;
}

void CDigitalOilTool::NoteEdgeReadBesideFill() {
  CountOilFill(g_team_oil_edges_beside);
}

void CDigitalOilTool::NotePickUpBesideFill() {
  CountOilFill(g_team_oil_pick_ups_beside);
}

int64_t digital_oil_pick_ups_beside_fills() {
  return g_team_oil_pick_ups_beside.load(std::memory_order_relaxed);
}

int64_t digital_oil_fills_readied_beside_fills() {
  return g_team_oil_fills_beside.load(std::memory_order_relaxed);
}

int64_t digital_oil_fills_saving_tiles_beside_runs() {
  return g_team_oil_tiles_saved_beside_runs.load(std::memory_order_relaxed);
}

int64_t digital_oil_bands_ahead_of_pick_ups() {
  return g_team_oil_bands_ahead.load(std::memory_order_relaxed);
}

int64_t digital_oil_fills_behind_fills_in_flight() {
  return g_team_oil_fills_behind_fills.load(std::memory_order_relaxed);
}

int64_t digital_oil_pick_ups_made_in_runs() {
  return g_team_oil_pick_ups_in_runs.load(std::memory_order_relaxed);
}

int64_t digital_oil_fills_overlapping_fills() {
  return g_team_oil_fills_overlapping.load(std::memory_order_relaxed);
}

int64_t digital_oil_edges_read_beside_fills() {
  return g_team_oil_edges_beside.load(std::memory_order_relaxed);
}

int64_t digital_oil_edge_reads_waiting_for_fills() {
  return g_team_oil_edges_waited.load(std::memory_order_relaxed);
}

CDigitalOilTool::~CDigitalOilTool() {
  FinishPendingFill();
}

bool CDigitalOilTool::FillQuadRows(const QuadFill& q, int32_t top, int32_t bottom) {
  RowBuffers& rows = OwnRowBuffers();
  if (!SizeRowBuffers(q, rows, q.mask_plane != nullptr)) return false;
  for (int32_t F = top; F < bottom; ++F) FillQuadRow(q, rows, F);
  return true;
}

void digital_oil_fail_lane_fills_for_tests(bool on) {
  g_lane_fills_fail.on.store(on, std::memory_order_relaxed);
}

void digital_oil_slow_run_slices_for_tests(bool on) {
  g_run_slices_slow.on.store(on, std::memory_order_relaxed);
}

int64_t digital_oil_fills_painted_by_teams() {
  return g_team_oil_fills.load(std::memory_order_relaxed);
}

int64_t digital_oil_pick_ups_made_by_teams() {
  return g_team_oil_pick_ups.load(std::memory_order_relaxed);
}

namespace {

// Words x .. x + n - 1 of row y (within one tile) in place in `t`.
uint32_t* OilTileWords(Tile* t, int32_t y, int32_t x) {
  return t->pixels + size_t(y % kTileSize) * kTileSize + size_t(x % kTileSize);
}

}  // namespace

void CDigitalOilTool::ReadHeldRow(TilePicture* plane, const TileGrid& grid, int32_t y, int32_t x,
                                  int32_t n, uint32_t* out) {
  for (const int32_t end = x + n; x < end;) {
    const int32_t part_end = std::min(end, (x / kTileSize + 1) * kTileSize);
    if (Tile* t = grid.Held(x, y))
      std::memcpy(out, OilTileWords(t, y, x), size_t(part_end - x) * sizeof(uint32_t));
    else
      ReadPictureRowClipped(plane, int16_t(y), int16_t(x), int16_t(part_end - x), out);
    out += part_end - x;
    x = part_end;
  }
}

void CDigitalOilTool::WriteHeldRow(TilePicture* plane, const TileGrid& grid, int32_t y, int32_t x,
                                   int32_t n, const uint32_t* from) {
  if (Tile* t = grid.Held(x, y))
    std::memcpy(OilTileWords(t, y, x), from, size_t(n) * sizeof(uint32_t));
  else
    WritePictureRow(plane, y, x, n, from);
}

uint32_t* CDigitalOilTool::ReadQuadRows(const QuadFill& q, RowBuffers& rows, int32_t F, int32_t rs,
                                        int32_t rn) {
  const int32_t x0 = q.x0;
  EnginePixel* row_part = rows.colour.data() + (rs - x0);
  if (q.mask_plane != nullptr) {
    std::fill(row_part, row_part + rn, EnginePixel{0});
    if (q.stroke_canvas != nullptr && q.stroke_canvas->has_plane(TargetPlane::colour))
      ReadPictureRowClipped(q.stroke_canvas->plane_tiles(TargetPlane::colour),
                            int16_t(F + q.origin_v), int16_t(rs + q.origin_h), int16_t(rn),
                            row_part);
    uint8_t* bytes = rows.mask.data() + (rs - x0);
    GetPictureRowBytes(q.mask_plane, int16_t(F), int16_t(rs), int16_t(rn), bytes, false);
    for (int32_t i = 0; i < rn; ++i)
      row_part[i] = (row_part[i] & 0xFF00FFFFu) | (uint32_t(bytes[i]) << 16);
  } else {
    ReadHeldRow(q.colour_plane, *q.colour_grid, F, rs, rn, row_part);
  }
  uint32_t* depth_row = nullptr;
  if (q.depth_plane != nullptr) {
    depth_row = rows.depth.data();
    ReadHeldRow(q.depth_plane, *q.depth_grid, F, rs, rn, depth_row + (rs - x0));
  }
  if (q.selection)
    q.e->callbacks.get_plane_row(q.t, kPlaneCanvasUnder, int16_t(F), int16_t(rs), int16_t(rn),
                                 rows.selection.data() + (rs - x0));
  if (q.grain)
    q.e->callbacks.get_grain_row(int16_t(F + q.origin_v), int16_t(rs + q.origin_h), int16_t(rn),
                                 rows.grain.data() + (rs - x0));
  return depth_row;
}

// Back to the planes, tile by tile where the tile was saved.
void CDigitalOilTool::WriteQuadRows(const QuadFill& q, RowBuffers& rows, int32_t F, int32_t rs,
                                    int32_t re, uint32_t* depth_row) {
  const int32_t x0 = q.x0;
  EnginePixel* row = rows.colour.data();
  auto write = [&](const TileGrid& grid, auto&& put) {
    for (int32_t x = rs; x < re;) {
      const int32_t end = std::min(re, (x / grid.tile_width + 1) * grid.tile_width);
      if (grid.Paintable(x, F)) put(x, end - x);
      x = end;
    }
  };
  if (q.mask_plane != nullptr) {
    for (int32_t x = rs; x < re; ++x) rows.mask[size_t(x - x0)] = uint8_t(row[x - x0] >> 16);
    write(*q.colour_grid, [&](int32_t x, int32_t count) {
      PutPictureRowBytes(q.mask_plane, int16_t(F), int16_t(x), int16_t(count),
                         rows.mask.data() + (x - x0));
    });
  } else if (q.fill->draws_colour) {
    write(*q.colour_grid, [&](int32_t x, int32_t count) {
      WriteHeldRow(q.colour_plane, *q.colour_grid, F, x, count, row + (x - x0));
    });
  }
  if (depth_row != nullptr)
    write(*q.depth_grid, [&](int32_t x, int32_t count) {
      WriteHeldRow(q.depth_plane, *q.depth_grid, F, x, count, depth_row + (x - x0));
    });
}

void CDigitalOilTool::FillQuadRow(const QuadFill& q, RowBuffers& rows, int32_t F) {
  OilRowEnds r;
  if (!oil_row_crossing(q, F, &r)) return;
  int32_t bounds[4];
  oil_row_bounds(q, F, &r, bounds);
  const int32_t a = bounds[0], b = bounds[1], c = bounds[2], d = bounds[3];
  const int32_t x0 = q.x0, y0 = q.y0;

  const OilRowPlaces places(r);
  auto point_at = [&](int32_t x) {
    return OilPoint{places.U(x), places.V(x), 0.0f, q.N0.tilt, 0.0f};
  };

  // The rows under the pixels this row touches (the soft ends and the
  // middle), read once and written back once.
  const int32_t rs = std::min(a, b), re = std::max(c, d), rn = re - rs;
  if (rn <= 0) {
    q.record->SetSpan(F - y0, F, b, c - 1);
    return;
  }
  EnginePixel* row = rows.colour.data();
  uint32_t* depth_row = ReadQuadRows(q, rows, F, rs, rn);
  auto mask_at = [&](int32_t x) {
    int32_t m;
    if (q.selection)
      m = int32_t(rows.selection[size_t(x - x0)] >> 24);
    else if (q.layer && q.mask_plane == nullptr)
      m = 0;  // a layer's top byte is its transparency, not a selection
    else
      m = int32_t(row[x - x0] >> 24);
    return q.mask_mode == kMaskSelection ? 255 - m : m;
  };
  auto deposit = [&](int32_t x, float coverage, bool soft) {
    const size_t i = size_t(x - x0);
    return DepositPixel(*q.fill, row + i, depth_row != nullptr ? depth_row + i : nullptr,
                        mask_at(x), rows.grain[i], point_at(x), coverage, x, F, soft);
  };

  for (int32_t x = a; x < b; ++x)
    if (float(x) > r.xL) deposit(x, std::clamp((float(x) - r.xL) * r.covL, 0.0f, 1.0f), true);

  OilCovered covered[kOilFootprintHistory];
  const int32_t merged = q.fill->check_overlap ? oil_covered_spans(history_, q.history_head,
                                                                   q.history_count, F, covered)
                                               : 0;
  int32_t first = b, last = c - 1;
  oil_paint_middle(b, c, covered, merged, deposit, &first, &last);

  for (int32_t x = c; x < d; ++x)
    if (r.xR > float(x)) deposit(x, std::clamp((r.xR - float(x)) * r.covR, 0.0f, 1.0f), true);

  WriteQuadRows(q, rows, F, rs, re, depth_row);
  q.record->SetSpan(F - y0, F, first, last);
}

bool CDigitalOilTool::BandBristles(const QuadFill& q, int32_t top, int32_t bottom, int32_t* lo,
                                   int32_t* hi) {
  // As FillQuadRow: every pixel a row reads and writes back lies at a place
  // across the brush between those of the row's two ends.
  float v_min = 2.0f, v_max = -1.0f;
  for (int32_t F = top; F < bottom; ++F) {
    OilRowEnds r;
    if (!oil_row_crossing(q, F, &r)) continue;
    int32_t bounds[4];
    oil_row_bounds(q, F, &r, bounds);
    const int32_t rs = std::min(bounds[0], bounds[1]), re = std::max(bounds[2], bounds[3]);
    if (re <= rs) continue;
    const OilRowPlaces places(r);
    for (const int32_t x : {rs, re - 1}) {
      const float v = places.V(x);
      // (a place that is not a number reads the whole brush)
      v_min = std::isnan(v) ? 0.0f : std::min(v_min, v);
      v_max = std::isnan(v) ? 1.0f : std::max(v_max, v);
    }
  }
  if (v_min > v_max) return false;
  SampledBristles(*q.fill, v_min, v_max, lo, hi);
  return true;
}
