// The tiles a wet-media pass has to visit.
//
// Wet planes are as large as their layer, which may cover a canvas far
// larger than anything painted on it; an untouched tile stays a constant
// cell of the tile store and costs no memory. A pass that walked and wrote
// every row of its rectangle would turn each such cell into a tile in
// memory (and save it for undo) only to store the same values again. So a
// pass first marks the tiles that can change: a tile is left out only when
// its constant cells prove that the pass leaves every one of its pixels as
// it is. The result is the same, pixel for pixel, as walking everything;
// only the tiles a stroke reached (and those its diffusion spills into)
// are read, written and saved for undo.
//
// A map covers the tile range of one rectangle of plane coordinates (clipped
// to the plane) and holds one mark a tile. Main thread; a marked map may be
// read by the threads of a pass.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "app/document/model/Picture.h"
#include "rip/PicDB.h"

// One tile's part of a pass over marked tiles: the rows top .. bottom - 1
// and columns left .. right - 1 (plane coordinates) of tile (column, row),
// inside the map's area.
struct WetTilePiece {
  int16_t column = 0, row = 0;
  int32_t top = 0, left = 0, bottom = 0, right = 0;
};

class WetTileMap {
 public:
  // The tiles of `area` (plane coordinates) of a plane `height` x `width`,
  // none marked.
  WetTileMap(const QDRect& area, int32_t height, int32_t width);

  // The area, clipped to the plane; empty when nothing of it lies inside.
  const QDRect& area() const { return area_; }
  bool empty() const { return area_.bottom <= area_.top || area_.right <= area_.left; }

  // Marks every tile of the range for which busy(column, row) holds.
  template <class Busy>
  void mark_where(Busy busy) {
    for (int32_t r = 0; r < rows_; ++r)
      for (int32_t c = 0; c < columns_; ++c)
        if (busy(first_column_ + c, first_row_ + r)) marks_[Index(c, r)] = 1;
  }
  // Marks the tiles of the range that `rect` (plane coordinates) reaches.
  void mark_rect(QDRect rect);
  bool marked(int32_t column, int32_t row) const;
  bool any() const;
  // A map of the area grown by `grow` pixels every way (clipped to the
  // plane) whose marks are the tiles that this map's marked tiles reach,
  // each tile's part of the area grown so.
  WetTileMap grown(int32_t grow) const;

  // Calls fn(left, right) for each run of marked tiles across plane row y,
  // clipped to the area's columns, left to right.
  template <class Fn>
  void for_each_run(int32_t y, Fn fn) const {
    if (y < area_.top || y >= area_.bottom) return;
    const int32_t r = y / kTileSize - first_row_;
    int32_t c = 0;
    while (c < columns_) {
      if (marks_[Index(c, r)] == 0) {
        ++c;
        continue;
      }
      int32_t end = c + 1;
      while (end < columns_ && marks_[Index(end, r)] != 0) ++end;
      const int32_t left = std::max<int32_t>(area_.left, (first_column_ + c) * kTileSize);
      const int32_t right = std::min<int32_t>(area_.right, (first_column_ + end) * kTileSize);
      if (right > left) fn(left, right);
      c = end;
    }
  }

  // The pixels of the area that marked tiles cover.
  int64_t marked_pixels() const;
  // The most pixels one run of for_each_run covers (0 when nothing is
  // marked): what a pass's row buffers must hold, however wide the plane.
  int32_t widest_run() const;
  // The rows of the marked tiles cut into `slices` slices (at least one) of
  // about the same number of marked pixels each: slice s is rows cuts[s] ..
  // cuts[s + 1] - 1, and may be empty. Unmarked rows above and below are
  // left out (all cuts are the area's top when nothing is marked): a pass
  // shared by rows keeps every member busy however little of a large plane
  // it has to visit, and wherever that lies.
  std::vector<int32_t> row_cuts(int32_t slices) const;
  // The marked tiles' parts of the area, each cut across into `bands`
  // bands of about the same rows (at least one row a band): band 0 of every
  // marked tile, row by row of tiles, then band 1 of each, and so on, so
  // that pieces taken at once lie in different tiles.
  std::vector<WetTilePiece> tile_pieces(int32_t bands) const;

  // Saves for undo the marked tiles of `plane` (one of the layer's planes);
  // false when one could not be saved.
  bool save_for_undo(picture* l, TilePicture* plane) const;
  // The same for each of `planes`, a run of tiles of every plane at a
  // time; false, with nothing saved, when one is null.
  bool save_for_undo(picture* l, std::initializer_list<TilePicture*> planes) const;
  // The same save of `planes`, then piece(slice, part) over the marked
  // tiles' pieces in `slices` slices as run_marked_tile_pieces runs them:
  // a save that fits one run of the team makes each undo copy's rows in
  // the piece that covers them, just before that piece runs, instead of in
  // a point of its own. False, with no piece run, when a save fails.
  bool save_for_undo_then_run(picture* l, std::initializer_list<TilePicture*> planes,
                              int32_t slices,
                              const std::function<void(int32_t, const WetTilePiece&)>& piece) const;
  // The marked tiles, for tests.
  int32_t marked_count() const;

 private:
  // The mark of the tile `c` columns and `r` rows into the range.
  size_t Index(int32_t c, int32_t r) const { return size_t(r) * size_t(columns_) + size_t(c); }
  // The marked pixels across one row of each tile row of the range.
  std::vector<int64_t> MarkedAcross() const;
  // The rows of the area in the range's tile row `r`.
  int32_t RowTop(int32_t r) const;
  int32_t RowBottom(int32_t r) const;
  QDRect area_{0, 0, 0, 0};
  int32_t height_ = 0, width_ = 0;
  int32_t first_column_ = 0, first_row_ = 0, columns_ = 0, rows_ = 0;
  std::vector<uint8_t> marks_;
};

// Whether every pixel of the cell of `plane` at (column, row) reads as one
// value that the grid records (a constant cell, with or without a tile in
// memory); `value`, when given, gets it. A tile that merely happens to hold
// one value since it was last written does not count. False off the grid.
bool wet_cell_constant(const TilePicture* plane, int32_t column, int32_t row,
                       uint32_t* value = nullptr);
// Whether a constant cell of `plane` at (column, row) holds `value`.
bool wet_cell_holds(const TilePicture* plane, int32_t column, int32_t row, uint32_t value);
// Whether the cell of the water plane at (column, row) may hold water (a
// pixel above 0): false only for a constant cell whose value is not above 0.
bool wet_cell_may_hold_water(const TilePicture* water, int32_t column, int32_t row);

// The slices of rows a pass over `pixels` pixels whose rows are independent
// (each reads and writes only its own rows) is shared in: 1 (the calling
// thread) for a stroke's small refresh or inside a region, else the team.
int32_t wet_row_slices(int64_t pixels);
// The same for a pass whose pixels cost several times a plain pass's (a
// liquid ink shade): the team takes it from `team_pixels` pixels.
int32_t wet_row_slices(int64_t pixels, int64_t team_pixels);
// Runs rows(slice, top, bottom) for `slices` even slices of rows top ..
// bottom - 1, on the engine's standing helpers when more than one, the
// calling thread waiting only for slices a helper has begun. Main thread.
void run_wet_row_slices(int32_t top, int32_t bottom, int32_t slices,
                        const std::function<void(int32_t, int32_t, int32_t)>& rows);
// The same over the rows of the marked tiles of `tiles`, cut by
// WetTileMap::row_cuts into pieces of about the same marked pixels, a few
// a slice, which the slices take one after another as each is done: rows
// runs for each piece with the slice (below `slices`) that took it, so a
// slice's calls follow one another on one thread and may share its
// scratch; an empty piece is not called.
void run_marked_row_slices(const WetTileMap& tiles, int32_t slices,
                           const std::function<void(int32_t, int32_t, int32_t)>& rows);

// Runs piece(slice, part) for the parts of the marked tiles of `tiles`
// inside its area, each cut across into bands of rows so that the pieces
// number a few a slice: a pass that works a tile in place takes each tile
// once a piece (one pin a plane, no rows copied out and back) instead of
// once a row. The slices take the pieces one after another as each is
// done, so a slice's calls follow one another on one thread and may share
// its scratch. Every marked pixel of the area is in exactly one piece.
void run_marked_tile_pieces(const WetTileMap& tiles, int32_t slices,
                            const std::function<void(int32_t, const WetTilePiece&)>& piece);
