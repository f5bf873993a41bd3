#include "app/wetmedia/WetTiles.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/dabs/LockedTiles.h"
#include "platform/os/threads.h"
#include "rip/PicDB.h"
#include "rip/UndoTiles.h"

namespace {

// Pixels below which a pass stays on the calling thread: a stroke's
// refreshes are drawn sooner alone than by a team that must be woken.
constexpr int64_t kTeamRowPixels = int64_t{64} * 1024;

struct RowSlices {
  const std::function<void(int32_t, int32_t, int32_t)>* rows;
  int32_t top, bottom, slices;
  // The pieces' first rows and the end, when given (each job then takes
  // the next piece nobody has taken until none is left); else even slices,
  // one a job.
  const std::vector<int32_t>* cuts = nullptr;
  std::atomic<int32_t> next{0};
  // (the second half of the jobs has nothing to apply)
  static void run(void* user, int32_t job, int32_t) {
    auto& w = *static_cast<RowSlices*>(user);
    if (job >= w.slices) return;
    if (w.cuts != nullptr) {
      const int32_t pieces = int32_t(w.cuts->size()) - 1;
      for (;;) {
        const int32_t i = w.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= pieces) return;
        const int32_t y0 = (*w.cuts)[size_t(i)], y1 = (*w.cuts)[size_t(i) + 1];
        if (y1 > y0) (*w.rows)(job, y0, y1);
      }
    }
    const int64_t height = int64_t(w.bottom) - w.top;
    const int32_t y0 = w.top + int32_t(height * job / w.slices);
    const int32_t y1 = w.top + int32_t(height * (job + 1) / w.slices);
    if (y1 > y0) (*w.rows)(job, y0, y1);
  }
};

// Pieces a slice of marked rows is cut into: rows of the same number of
// marked pixels are not the same work (a row whose tiles are first written
// fills them, a row of constant cells reads none), so each member takes
// small pieces one after another, and one that starts late or meets the
// dearer rows leaves the others less to wait for.
constexpr int32_t kPiecesPerSlice = 4;

// Cells of every plane an undo save holds at once, a member.
constexpr size_t kSaveCellsPerMember = 2;

struct Items {
  const std::function<void(int32_t)>* item;
  int32_t count, slices;
  std::atomic<int32_t> next{0};
  static void run(void* user, int32_t job, int32_t) {
    auto& w = *static_cast<Items*>(user);
    if (job >= w.slices) return;
    for (;;) {
      const int32_t i = w.next.fetch_add(1, std::memory_order_relaxed);
      if (i >= w.count) return;
      (*w.item)(i);
    }
  }
};

// A cell of one plane.
struct PlaneCell {
  TilePicture* plane;
  int16_t column, row;
};

// Saves for undo, as their one value, the cells of `tiles` that hold one:
// a team loads a save's tiles for writing before they are saved, and a
// cell loaded so has lost the mark of its value, so that its save took a
// tile and copied it whole (a quarter of a megabyte) where one thread's
// save, which loads nothing first, keeps the value alone. Their live tiles
// are left to the loads. A refused save ends these: the saves after the
// loads find that cell and those after it as before.
void SaveConstantCells(picture* l, const std::vector<PlaneCell>& tiles) {
  std::vector<FreshTileCell> fresh;
  set_fresh_tile_cells(&fresh);
  for (const PlaneCell& t : tiles)
    if (wet_cell_constant(t.plane, t.column, t.row) &&
        !save_plane_tile_for_undo(l, t.plane, nullptr, t.column, t.row))
      break;
  set_fresh_tile_cells(nullptr);
}

// Runs item(i) for i 0 .. count - 1, shared by up to `slices` members,
// each taking the next item nobody has taken.
void run_wet_items(int32_t count, int32_t slices, const std::function<void(int32_t)>& item) {
  if (count <= 0) return;
  slices = std::clamp(slices, 1, count);
  if (slices == 1) {
    for (int32_t i = 0; i < count; ++i) item(i);
    return;
  }
  Items w{&item, count, slices};
  bristle_team::run_judged_jobs(w.slices, &Items::run, &w);
}

}  // namespace

WetTileMap::WetTileMap(const QDRect& area, int32_t height, int32_t width)
    : height_(height), width_(width) {
  area_ = QDRect{int16_t(std::max<int32_t>(area.top, 0)), int16_t(std::max<int32_t>(area.left, 0)),
                 int16_t(std::min<int32_t>(area.bottom, height)),
                 int16_t(std::min<int32_t>(area.right, width))};
  if (empty()) return;
  first_column_ = area_.left / kTileSize;
  first_row_ = area_.top / kTileSize;
  columns_ = (area_.right - 1) / kTileSize - first_column_ + 1;
  rows_ = (area_.bottom - 1) / kTileSize - first_row_ + 1;
  marks_.assign(size_t(columns_) * size_t(rows_), 0);
}

void WetTileMap::mark_rect(QDRect rect) {
  rect.top = std::max(rect.top, area_.top);
  rect.left = std::max(rect.left, area_.left);
  rect.bottom = std::min(rect.bottom, area_.bottom);
  rect.right = std::min(rect.right, area_.right);
  if (rect.bottom <= rect.top || rect.right <= rect.left) return;
  for (int32_t r = rect.top / kTileSize; r <= (rect.bottom - 1) / kTileSize; ++r)
    for (int32_t c = rect.left / kTileSize; c <= (rect.right - 1) / kTileSize; ++c)
      marks_[Index(c - first_column_, r - first_row_)] = 1;
}

bool WetTileMap::marked(int32_t column, int32_t row) const {
  const int32_t c = column - first_column_, r = row - first_row_;
  return c >= 0 && r >= 0 && c < columns_ && r < rows_ && marks_[Index(c, r)] != 0;
}

bool WetTileMap::any() const {
  return std::find(marks_.begin(), marks_.end(), uint8_t(1)) != marks_.end();
}

WetTileMap WetTileMap::grown(int32_t grow) const {
  WetTileMap out(QDRect{int16_t(std::max<int32_t>(area_.top - grow, INT16_MIN)),
                        int16_t(std::max<int32_t>(area_.left - grow, INT16_MIN)),
                        int16_t(std::min<int32_t>(area_.bottom + grow, INT16_MAX)),
                        int16_t(std::min<int32_t>(area_.right + grow, INT16_MAX))},
                 height_, width_);
  for (int32_t r = 0; r < rows_; ++r) {
    for (int32_t c = 0; c < columns_; ++c) {
      if (marks_[Index(c, r)] == 0) continue;
      const int32_t top = std::max<int32_t>(area_.top, (first_row_ + r) * kTileSize);
      const int32_t left = std::max<int32_t>(area_.left, (first_column_ + c) * kTileSize);
      const int32_t bottom = std::min<int32_t>(area_.bottom, (first_row_ + r + 1) * kTileSize);
      const int32_t right = std::min<int32_t>(area_.right, (first_column_ + c + 1) * kTileSize);
      out.mark_rect(QDRect{int16_t(top - grow), int16_t(left - grow), int16_t(bottom + grow),
                           int16_t(right + grow)});
    }
  }
  return out;
}

bool WetTileMap::save_for_undo(picture* l, TilePicture* plane) const {
  return save_for_undo(l, {plane});
}

bool WetTileMap::save_for_undo(picture* l, std::initializer_list<TilePicture*> planes) const {
  if (l == nullptr || planes.size() == 0) return false;
  for (const TilePicture* plane : planes)
    if (plane == nullptr) return false;
  // A pass over many tiles (a dry, a wash, a whole rebuild) has the team
  // bring its tiles into memory and make their undo copies, a run of tiles
  // (two a member, of every plane) at a time so that few tiles are held at
  // once: the run's tiles and their copies. The team first loads the run's
  // tiles, for writing as their saves load them (a tile of one value is
  // filled, a quarter of a megabyte, which the calling thread did alone
  // before); the tiles are then saved here one by one, plane after plane,
  // each copy's pixels left to be made (both tiles held), and made
  // together. Each copy is a tile of its own; none is read or written
  // before it is made. The members take the loads and the copies one at a
  // time (a constant cell's fill costs more than a tile already in memory).
  const int32_t team = wet_row_slices(int64_t(marked_count()) * kTileSize * kTileSize);
  std::vector<std::pair<int16_t, int16_t>> cells;  // (column, row)
  for (int32_t r = 0; r < rows_; ++r)
    for (int32_t c = 0; c < columns_; ++c)
      if (marks_[Index(c, r)] != 0)
        cells.emplace_back(int16_t(first_column_ + c), int16_t(first_row_ + r));
  const size_t run = team > 1 ? size_t(team) * kSaveCellsPerMember : cells.size();
  std::vector<PlaneCell> tiles;
  std::vector<Tile*> held;
  std::vector<DeferredTileCopy> copies;
  bool ok = true;
  for (size_t at = 0; at < cells.size(); at += run) {
    const size_t end = std::min(cells.size(), at + run);
    tiles.clear();
    for (TilePicture* plane : planes)
      for (size_t i = at; i < end; ++i) tiles.push_back({plane, cells[i].first, cells[i].second});
    const int32_t n = int32_t(tiles.size());
    if (team > 1) {
      SaveConstantCells(l, tiles);
      held.assign(size_t(n), nullptr);
      run_wet_items(n, team, [&](int32_t i) {
        const PlaneCell& t = tiles[size_t(i)];
        held[size_t(i)] = load_tile(t.plane, t.column, t.row, true, false);
      });
    }
    for (const PlaneCell& t : tiles) {
      if (team > 1) set_deferred_tile_copies(&copies);
      ok = save_plane_tile_for_undo(l, t.plane, nullptr, t.column, t.row) && ok;
      set_deferred_tile_copies(nullptr);
    }
    run_wet_items(int32_t(copies.size()), team,
                  [&](int32_t i) { finish_deferred_tile_copy(copies[size_t(i)]); });
    copies.clear();
    for (Tile* t : held)
      if (t != nullptr) UnlockTile(t);
    held.clear();
  }
  return ok;
}

bool WetTileMap::save_for_undo_then_run(
    picture* l, std::initializer_list<TilePicture*> planes, int32_t slices,
    const std::function<void(int32_t, const WetTilePiece&)>& piece) const {
  const int32_t team = wet_row_slices(int64_t(marked_count()) * kTileSize * kTileSize);
  const bool one_run = size_t(marked_count()) <= size_t(team) * kSaveCellsPerMember;
  if (team <= 1 || slices <= 1 || !one_run || l == nullptr || planes.size() == 0) {
    if (!save_for_undo(l, planes)) return false;
    run_marked_tile_pieces(*this, slices, piece);
    return true;
  }
  for (const TilePicture* plane : planes)
    if (plane == nullptr) return false;
  // The run's tiles, plane after plane, and where each cell stands in it.
  std::vector<PlaneCell> tiles;
  std::vector<int32_t> cell_of(marks_.size(), -1);
  int32_t cells = 0;
  for (int32_t r = 0; r < rows_; ++r)
    for (int32_t c = 0; c < columns_; ++c)
      if (marks_[Index(c, r)] != 0) cell_of[Index(c, r)] = cells++;
  for (TilePicture* plane : planes)
    for (int32_t r = 0; r < rows_; ++r)
      for (int32_t c = 0; c < columns_; ++c)
        if (marks_[Index(c, r)] != 0)
          tiles.push_back({plane, int16_t(first_column_ + c), int16_t(first_row_ + r)});
  const auto n = int32_t(tiles.size());
  SaveConstantCells(l, tiles);
  std::vector<Tile*> held(size_t(n), nullptr);
  run_wet_items(n, team, [&](int32_t i) {
    const PlaneCell& t = tiles[size_t(i)];
    held[size_t(i)] = load_tile(t.plane, t.column, t.row, true, false);
  });
  // Each save leaves its copy's pixels to be made (both tiles held): the
  // copy of tile i, if any, is copies[copy_of[i]].
  std::vector<DeferredTileCopy> copies;
  std::vector<int32_t> copy_of(size_t(n), -1);
  bool ok = true, one_each = true;
  for (int32_t i = 0; i < n; ++i) {
    const PlaneCell& t = tiles[size_t(i)];
    const size_t before = copies.size();
    set_deferred_tile_copies(&copies);
    ok = save_plane_tile_for_undo(l, t.plane, nullptr, t.column, t.row) && ok;
    set_deferred_tile_copies(nullptr);
    if (copies.size() == before + 1)
      copy_of[size_t(i)] = int32_t(before);
    else if (copies.size() != before)
      one_each = false;
  }
  const auto release = [&] {
    for (Tile* t : held) UnlockTile(t);
  };
  if (!ok || !one_each) {
    run_wet_items(int32_t(copies.size()), team,
                  [&](int32_t i) { finish_deferred_tile_copy(copies[size_t(i)]); });
    release();
    if (!ok) return false;
    run_marked_tile_pieces(*this, slices, piece);
    return true;
  }
  // A piece first copies its rows of each of its tile's copies: the whole
  // width, and for the first and last pieces of a tile the rows above and
  // below the area too, so that the pieces of a tile copy all of it.
  run_marked_tile_pieces(*this, slices, [&](int32_t slice, const WetTilePiece& p) {
    const int32_t r = p.row - first_row_, c = p.column - first_column_;
    const int32_t tile_top = p.row * kTileSize;
    const int32_t y0 = p.top == RowTop(r) ? 0 : p.top - tile_top;
    const int32_t y1 = p.bottom == RowBottom(r) ? kTileSize : p.bottom - tile_top;
    const int32_t cell = cell_of[Index(c, r)];
    for (size_t plane = 0; plane < planes.size(); ++plane) {
      const int32_t k = copy_of[plane * size_t(cells) + size_t(cell)];
      if (k < 0) continue;
      const DeferredTileCopy& copy = copies[size_t(k)];
      std::memcpy(GetTilePixels(copy.to) + ptrdiff_t(y0) * kTileSize,
                  GetTilePixels(copy.from) + ptrdiff_t(y0) * kTileSize,
                  size_t(y1 - y0) * kTileSize * sizeof(uint32_t));
    }
    piece(slice, p);
  });
  // The pieces of a marked tile cover all its rows (tile_pieces), so each
  // copy is whole.
  for (const DeferredTileCopy& copy : copies) {
    UnlockTile(copy.to);
    UnlockTile(copy.from);
  }
  release();
  return true;
}

int32_t WetTileMap::RowTop(int32_t r) const {
  return std::max<int32_t>(area_.top, (first_row_ + r) * kTileSize);
}

int32_t WetTileMap::RowBottom(int32_t r) const {
  return std::min<int32_t>(area_.bottom, (first_row_ + r + 1) * kTileSize);
}

std::vector<int64_t> WetTileMap::MarkedAcross() const {
  std::vector<int64_t> across(size_t(rows_), 0);
  for (int32_t r = 0; r < rows_; ++r)
    for (int32_t c = 0; c < columns_; ++c)
      if (marks_[Index(c, r)] != 0)
        across[size_t(r)] += std::min<int32_t>(area_.right, (first_column_ + c + 1) * kTileSize) -
                             std::max<int32_t>(area_.left, (first_column_ + c) * kTileSize);
  return across;
}

int64_t WetTileMap::marked_pixels() const {
  const std::vector<int64_t> across = MarkedAcross();
  int64_t pixels = 0;
  for (int32_t r = 0; r < rows_; ++r) pixels += across[size_t(r)] * (RowBottom(r) - RowTop(r));
  return pixels;
}

int32_t WetTileMap::widest_run() const {
  int32_t widest = 0;
  for (int32_t r = 0; r < rows_; ++r)
    for_each_run(RowTop(r),
                 [&](int32_t left, int32_t right) { widest = std::max(widest, right - left); });
  return widest;
}

std::vector<int32_t> WetTileMap::row_cuts(int32_t slices) const {
  slices = std::max(slices, 1);
  std::vector<int32_t> cuts(size_t(slices) + 1, area_.top);
  const std::vector<int64_t> across = MarkedAcross();
  int32_t first = -1, last = -1;
  int64_t total = 0;
  for (int32_t r = 0; r < rows_; ++r) {
    if (across[size_t(r)] == 0) continue;
    if (first < 0) first = r;
    last = r;
    total += across[size_t(r)] * (RowBottom(r) - RowTop(r));
  }
  if (first < 0) return cuts;
  cuts.front() = RowTop(first);
  cuts.back() = RowBottom(last);
  // Each inner cut is the first row above which at least its share of the
  // marked pixels lies.
  int32_t r = first;
  int64_t above = 0;  // the marked pixels of the tile rows above row r
  for (int32_t s = 1; s < slices; ++s) {
    const int64_t share = total * s / slices;
    while (r < last && above + across[size_t(r)] * (RowBottom(r) - RowTop(r)) < share) {
      above += across[size_t(r)] * (RowBottom(r) - RowTop(r));
      ++r;
    }
    const int64_t wide = across[size_t(r)];
    const int64_t rows = wide > 0 ? (share - above + wide - 1) / wide : 0;
    cuts[size_t(s)] = RowTop(r) + int32_t(std::clamp<int64_t>(rows, 0, RowBottom(r) - RowTop(r)));
  }
  return cuts;
}

std::vector<WetTilePiece> WetTileMap::tile_pieces(int32_t bands) const {
  bands = std::clamp(bands, 1, int32_t{kTileSize});
  std::vector<WetTilePiece> pieces;
  for (int32_t b = 0; b < bands; ++b) {
    for (int32_t r = 0; r < rows_; ++r) {
      const int32_t top = RowTop(r), height = RowBottom(r) - top;
      const int32_t y0 = top + height * b / bands, y1 = top + height * (b + 1) / bands;
      if (y1 <= y0) continue;
      for (int32_t c = 0; c < columns_; ++c) {
        if (marks_[Index(c, r)] == 0) continue;
        const int32_t left = std::max<int32_t>(area_.left, (first_column_ + c) * kTileSize);
        const int32_t right = std::min<int32_t>(area_.right, (first_column_ + c + 1) * kTileSize);
        if (right > left)
          pieces.push_back(
              {int16_t(first_column_ + c), int16_t(first_row_ + r), y0, left, y1, right});
      }
    }
  }
  return pieces;
}

int32_t WetTileMap::marked_count() const {
  return int32_t(std::count(marks_.begin(), marks_.end(), uint8_t(1)));
}

bool wet_cell_constant(const TilePicture* plane, int32_t column, int32_t row, uint32_t* value) {
  if (plane == nullptr || !plane->valid || column < 0 || row < 0 ||
      column >= GetTilesAcross(plane) || row >= GetTilesDown(plane))
    return false;
  const TileSlot* slot = &plane->slots[row * GetTilesAcross(plane) + column];
  if (!TileSlotHasFlags(slot, kSlotConstant)) return false;
  if (value != nullptr) *value = slot->value.load(std::memory_order_acquire);
  return true;
}

bool wet_cell_holds(const TilePicture* plane, int32_t column, int32_t row, uint32_t value) {
  uint32_t v = 0;
  return wet_cell_constant(plane, column, row, &v) && v == value;
}

bool wet_cell_may_hold_water(const TilePicture* water, int32_t column, int32_t row) {
  uint32_t v = 0;
  return !wet_cell_constant(water, column, row, &v) || std::bit_cast<float>(v) > 0.0f;
}

int32_t wet_row_slices(int64_t pixels) {
  return wet_row_slices(pixels, kTeamRowPixels);
}

int32_t wet_row_slices(int64_t pixels, int64_t team_pixels) {
  if (omp_in_parallel() || pixels < team_pixels) return 1;
  return std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
}

void run_wet_row_slices(int32_t top, int32_t bottom, int32_t slices,
                        const std::function<void(int32_t, int32_t, int32_t)>& rows) {
  if (bottom <= top) return;
  RowSlices w{&rows, top, bottom, std::max(slices, 1)};
  if (w.slices == 1) {
    rows(0, top, bottom);
    return;
  }
  bristle_team::run_judged_jobs(w.slices, &RowSlices::run, &w);
}

void run_marked_row_slices(const WetTileMap& tiles, int32_t slices,
                           const std::function<void(int32_t, int32_t, int32_t)>& rows) {
  slices = std::max(slices, 1);
  const std::vector<int32_t> cuts = tiles.row_cuts(slices == 1 ? 1 : slices * kPiecesPerSlice);
  if (cuts.back() <= cuts.front()) return;
  if (slices == 1) {
    rows(0, cuts.front(), cuts.back());
    return;
  }
  RowSlices w{&rows, cuts.front(), cuts.back(), slices, &cuts};
  bristle_team::run_judged_jobs(w.slices, &RowSlices::run, &w);
}

namespace {

struct TilePieces {
  const std::function<void(int32_t, const WetTilePiece&)>* piece;
  const std::vector<WetTilePiece>* pieces;
  int32_t slices;
  std::atomic<int32_t> next{0};
  static void run(void* user, int32_t job, int32_t) {
    auto& w = *static_cast<TilePieces*>(user);
    if (job >= w.slices) return;
    const auto count = int32_t(w.pieces->size());
    for (;;) {
      const int32_t i = w.next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      (*w.piece)(job, (*w.pieces)[size_t(i)]);
    }
  }
};

}  // namespace

void run_marked_tile_pieces(const WetTileMap& tiles, int32_t slices,
                            const std::function<void(int32_t, const WetTilePiece&)>& piece) {
  slices = std::max(slices, 1);
  const int32_t marked = tiles.marked_count();
  if (marked == 0) return;
  const int32_t wanted = slices == 1 ? 1 : slices * kPiecesPerSlice;
  const std::vector<WetTilePiece> pieces = tiles.tile_pieces((wanted + marked - 1) / marked);
  if (slices == 1) {
    for (const WetTilePiece& p : pieces) piece(0, p);
    return;
  }
  TilePieces w{&piece, &pieces, slices};
  bristle_team::run_judged_jobs(w.slices, &TilePieces::run, &w);
}
