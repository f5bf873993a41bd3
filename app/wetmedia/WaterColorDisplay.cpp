#include "app/wetmedia/WaterColorDisplay.h"

#include <algorithm>
#include <vector>

#include "BrushEngine/merge/WetLookupTables.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "app/wetmedia/WetTiles.h"
#include "rip/PackedDensity.h"
#include "rip/PicDB.h"

uint32_t watercolor_display_pixel(uint32_t deposit, uint32_t pigment, const uint8_t* absorption) {
  // Each sum is at most 2046, well inside the table.
  const uint32_t colour = uint32_t(absorption[density_red(deposit) + density_red(pigment)]) << 16 |
                          uint32_t(absorption[density_green(deposit) + density_green(pigment)])
                              << 8 |
                          uint32_t(absorption[density_blue(deposit) + density_blue(pigment)]);
  return colour == 0x00FFFFFFu ? 0xFFFFFFFFu : colour;
}

namespace {

// The display words of n deposit and pigment words: a pair equal to the
// pair before it (bare paper, an even wash) shows the word before, which
// most of a stroke's area is.
inline void display_run(const uint32_t* deposit, const uint32_t* pigment, int32_t n,
                        const uint8_t* absorption, uint32_t* out) {
  if (n <= 0) return;
  uint32_t d = deposit[0], p = pigment[0];
  uint32_t shown = watercolor_display_pixel(d, p, absorption);
  out[0] = shown;
  for (int32_t i = 1; i < n; ++i) {
    if (deposit[i] != d || pigment[i] != p) {
      d = deposit[i];
      p = pigment[i];
      shown = watercolor_display_pixel(d, p, absorption);
    }
    out[i] = shown;
  }
}

// The rows of one plane over a piece of a tile, read in place: the cell's
// tile pinned while the piece is worked, or a constant cell's value in a
// row of the caller's (`buffer`, as wide as the piece) that every row
// shares. Not ok when the tile cannot be had.
class PieceRows {
 public:
  PieceRows(TilePicture* plane, const WetTilePiece& p, uint32_t* buffer) : piece_(p) {
    uint32_t value = 0;
    if (wet_cell_constant(plane, p.column, p.row, &value)) {
      std::fill_n(buffer, p.right - p.left, value);
      constant_ = buffer;
    } else {
      tile_ = GetPictureTile(plane, p.row, p.column, false, nullptr);
    }
  }
  ~PieceRows() { release(); }
  PieceRows(const PieceRows&) = delete;
  PieceRows& operator=(const PieceRows&) = delete;
  bool ok() const { return constant_ != nullptr || tile_ != nullptr; }
  const uint32_t* row(int32_t y) const {
    return constant_ != nullptr ? constant_ : GetTilePixels(tile_) + offset(piece_, y);
  }
  void release() {
    UnlockTile(tile_);
    tile_ = nullptr;
  }
  // Where row y of the piece starts in its tile's words.
  static ptrdiff_t offset(const WetTilePiece& p, int32_t y) {
    return ptrdiff_t(y - p.row * kTileSize) * kTileSize + (p.left - p.column * kTileSize);
  }

 private:
  const WetTilePiece& piece_;
  const uint32_t* constant_ = nullptr;
  Tile* tile_ = nullptr;
};

// Whether the display words of n deposit and pigment words are `shown`, as
// display_run works them out; false at the first that is not.
inline bool display_run_matches(const uint32_t* deposit, const uint32_t* pigment, int32_t n,
                                const uint8_t* absorption, const uint32_t* shown) {
  if (n <= 0) return true;
  uint32_t d = deposit[0], p = pigment[0];
  uint32_t want = watercolor_display_pixel(d, p, absorption);
  for (int32_t i = 0; i < n; ++i) {
    if (deposit[i] != d || pigment[i] != p) {
      d = deposit[i];
      p = pigment[i];
      want = watercolor_display_pixel(d, p, absorption);
    }
    if (shown[i] != want) return false;
  }
  return true;
}

// The marked tiles of `tiles` where a pixel's colour is not what its
// deposit and pigment show (or could not be read), the rows read in
// `slices` slices.
WetTileMap changed_colour_tiles(water_color_layer* l, const WetTileMap& tiles,
                                const uint8_t* absorption, int32_t slices) {
  TilePicture* colour = colour_plane_of(l);
  TilePicture* deposit = watercolor_deposit_plane(l);
  TilePicture* pigment = watercolor_pigment_plane(l);
  const QDRect& area = tiles.area();
  WetTileMap changed(area, l->height, l->width);
  if (tiles.empty()) return changed;
  const int32_t first_column = area.left / kTileSize, first_row = area.top / kTileSize;
  const int32_t across = (area.right - 1) / kTileSize - first_column + 1;
  const int32_t down = (area.bottom - 1) / kTileSize - first_row + 1;
  const size_t cells = size_t(across) * size_t(down);
  const size_t count = size_t(std::max(tiles.widest_run(), 1));
  // Per slice: its flags, then its deposit, pigment, colour and rebuilt
  // rows.
  std::vector<uint8_t> flags(size_t(slices) * cells, 0);
  std::vector<uint32_t> scratch(size_t(slices) * 4 * count);
  run_marked_row_slices(tiles, slices, [&](int32_t slice, int32_t y0, int32_t y1) {
    uint8_t* const flag = flags.data() + size_t(slice) * cells;
    uint32_t* const d = scratch.data() + size_t(slice) * 4 * count;
    uint32_t* const w = d + count;
    uint32_t* const shown = w + count;
    uint32_t* const rebuilt = shown + count;
    for (int32_t y = y0; y < y1; ++y) {
      const size_t row = size_t(y / kTileSize - first_row) * size_t(across);
      tiles.for_each_run(y, [&](int32_t left, int32_t right) {
        const int16_t x0 = int16_t(left), n = int16_t(right - left);
        std::fill_n(d, n, 0u);
        std::fill_n(w, n, 0u);
        ReadPictureRowClipped(deposit, int16_t(y), x0, n, d);
        ReadPictureRowClipped(pigment, int16_t(y), x0, n, w);
        const bool read = ReadPictureRowClipped(colour, int16_t(y), x0, n, shown);
        display_run(d, w, n, absorption, rebuilt);
        for (int16_t i = 0; i < n; ++i)
          if (!read || shown[i] != rebuilt[i])
            flag[row + size_t((left + i) / kTileSize - first_column)] = 1;
      });
    }
  });
  changed.mark_where([&](int32_t c, int32_t r) {
    if (!tiles.marked(c, r)) return false;
    const size_t cell = size_t(r - first_row) * size_t(across) + size_t(c - first_column);
    for (int32_t s = 0; s < slices; ++s)
      if (flags[size_t(s) * cells + cell] != 0) return true;
    return false;
  });
  return changed;
}

// The area a rebuild over `rect` (the layer's bounds when null) covers,
// clipped to the plane; empty when nothing of it lies inside.
QDRect rebuild_area(const water_color_layer* l, const QDRect* rect) {
  QDRect area =
      rect != nullptr
          ? *rect
          : QDRect{int16_t(l->bounds.top - l->origin_v), int16_t(l->bounds.left - l->origin_h),
                   int16_t(l->bounds.bottom - l->origin_v), int16_t(l->bounds.right - l->origin_h)};
  area.top = std::max<int16_t>(area.top, 0);
  area.left = std::max<int16_t>(area.left, 0);
  area.bottom = std::min<int16_t>(area.bottom, l->height);
  area.right = std::min<int16_t>(area.right, l->width);
  return area;
}

bool same_rect(const QDRect& a, const QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The marked tiles of `tiles` (a whole rebuild's) whose colour changes:
// those `known` covers as it found them, the rest read through.
WetTileMap known_changed_tiles(water_color_layer* l, const WetTileMap& tiles,
                               const uint8_t* absorption, const WatercolorColourCheck* known) {
  if (known == nullptr || !known->covers_area(tiles.area()))
    return changed_colour_tiles(l, tiles, absorption, wet_row_slices(tiles.marked_pixels()));
  const int32_t height = l->height, width = l->width;
  WetTileMap rest(tiles.area(), height, width);
  rest.mark_where([&](int32_t c, int32_t r) { return tiles.marked(c, r) && !known->covers(c, r); });
  const WetTileMap rest_changed =
      changed_colour_tiles(l, rest, absorption, wet_row_slices(rest.marked_pixels()));
  WetTileMap changed(tiles.area(), height, width);
  changed.mark_where([&](int32_t c, int32_t r) {
    if (!tiles.marked(c, r)) return false;
    return known->covers(c, r) ? known->changed(c, r) : rest_changed.marked(c, r);
  });
  return changed;
}

int32_t Update(water_color_layer* l, const QDRect* rect, bool save_undo,
               const WatercolorColourCheck* known) {
  if (l == nullptr || !watercolor_scratch_fits(l->width)) return 0;
  const uint8_t* absorption = wet_absorption_table();
  TilePicture* colour = colour_plane_of(l);
  TilePicture* deposit = watercolor_deposit_plane(l);
  TilePicture* pigment = watercolor_pigment_plane(l);
  if (absorption == nullptr || colour == nullptr || deposit == nullptr || pigment == nullptr)
    return 0;
  const QDRect area = rebuild_area(l, rect);
  if (area.bottom <= area.top || area.right <= area.left) return 0;
  // A tile whose pigment planes are each one value, and whose colour is
  // already the colour of those values, is rebuilt as it is: it is left
  // alone, neither written nor saved.
  WetTileMap tiles(area, l->height, l->width);
  tiles.mark_where([&](int32_t c, int32_t r) {
    uint32_t dv = 0, pv = 0, cv = 0;
    return !wet_cell_constant(deposit, c, r, &dv) || !wet_cell_constant(pigment, c, r, &pv) ||
           !wet_cell_constant(colour, c, r, &cv) ||
           cv != watercolor_display_pixel(dv, pv, absorption);
  });
  // Rows are independent (each reads its own deposit and pigment rows and
  // writes its own colour row), so the marked tiles' rows of a large area
  // are shared by rows among the team; a stroke's small refreshes stay on
  // the calling thread.
  // A whole rebuild (after a dry or a wash, which move pigment between the
  // planes and mostly leave the sums the colour shows) finds most tiles'
  // colour already right: it reads them through first, and only the tiles
  // whose colour changes are saved and written.
  if (rect == nullptr) tiles = known_changed_tiles(l, tiles, absorption, known);
  // Each piece of a marked tile is written in place in its colour tile,
  // from its deposit and pigment tiles in place (a constant cell's value
  // once); read through rows when a tile cannot be had. Per slice: its
  // deposit, pigment and colour rows, one tile wide.
  const int32_t slices = wet_row_slices(tiles.marked_pixels());
  const int32_t width = std::clamp(tiles.widest_run(), 1, int32_t{kTileSize});
  std::vector<uint32_t> scratch(size_t(slices) * 3 * size_t(width));
  const auto show_piece = [&](int32_t slice, const WetTilePiece& p) {
    uint32_t* const d = scratch.data() + size_t(slice) * 3 * size_t(width);
    uint32_t* const w = d + width;
    uint32_t* const out = w + width;
    const auto n = int16_t(p.right - p.left);
    PieceRows deposit_rows(deposit, p, d), pigment_rows(pigment, p, w);
    Tile* const shown = deposit_rows.ok() && pigment_rows.ok()
                            ? GetPictureTile(colour, p.row, p.column, true, nullptr)
                            : nullptr;
    if (shown != nullptr) {
      for (int32_t y = p.top; y < p.bottom; ++y)
        display_run(deposit_rows.row(y), pigment_rows.row(y), n, absorption,
                    GetTilePixels(shown) + PieceRows::offset(p, y));
      UnlockTile(shown);
      return;
    }
    deposit_rows.release();
    pigment_rows.release();
    const auto x0 = int16_t(p.left);
    for (int32_t y = p.top; y < p.bottom; ++y) {
      std::fill_n(d, n, 0u);
      std::fill_n(w, n, 0u);
      ReadPictureRowClipped(deposit, int16_t(y), x0, n, d);
      ReadPictureRowClipped(pigment, int16_t(y), x0, n, w);
      display_run(d, w, n, absorption, out);
      PutPictureRow(colour, int16_t(y), x0, n, out);
    }
  };
  // The tiles written are the ones saved (the save making each piece's
  // rows of the copies just before it): the area itself, not only the wet
  // rectangle, so Undo takes back every pixel this rebuild changes.
  if (!save_undo)
    run_marked_tile_pieces(tiles, slices, show_piece);
  else if (!tiles.save_for_undo_then_run(l, {colour}, slices, show_piece))
    return 0;
  return 1;
}

}  // namespace

WatercolorColourCheck::WatercolorColourCheck(water_color_layer* l, const WetTileMap& visited,
                                             int32_t slices, int32_t widest)
    : layer_(l), visited_(&visited), slices_(std::max(slices, 1)) {
  if (l == nullptr) return;
  area_ = rebuild_area(l, nullptr);
  absorption_ = wet_absorption_table();
  if (area_.bottom <= area_.top || area_.right <= area_.left || absorption_ == nullptr ||
      colour_plane_of(l) == nullptr)
    return;
  first_column_ = area_.left / kTileSize;
  first_row_ = area_.top / kTileSize;
  across_ = (area_.right - 1) / kTileSize - first_column_ + 1;
  const int32_t down = (area_.bottom - 1) / kTileSize - first_row_ + 1;
  cells_ = size_t(across_) * size_t(down);
  width_ = std::clamp(widest, 1, int32_t{kTileSize});
  flags_.assign(size_t(slices_) * cells_, 0);
  scratch_.resize(size_t(slices_) * size_t(width_));
}

void WatercolorColourCheck::check_run(int32_t slice, int32_t y, int32_t left, int32_t n,
                                      const uint32_t* deposit, const uint32_t* pigment,
                                      bool written) {
  if (flags_.empty() || y < area_.top || y >= area_.bottom) return;
  const int32_t x0 = std::max<int32_t>(left, area_.left);
  const int32_t x1 = std::min<int32_t>(left + n, area_.right);
  if (x1 <= x0) return;
  uint8_t* const flag = flags_.data() + size_t(slice) * cells_;
  const size_t row = size_t(y / kTileSize - first_row_) * size_t(across_);
  const auto mark = [&](int32_t x) { flag[row + size_t(x / kTileSize - first_column_)] = 1; };
  if (!written) {
    for (int32_t x = x0; x < x1; x += kTileSize) mark(x);
    mark(x1 - 1);
    return;
  }
  uint32_t* const shown = scratch_.data() + size_t(slice) * size_t(width_);
  // Tile by tile: a tile found changed (here or in an earlier row of this
  // slice) needs no more looking at; the rest of a tile's part is compared
  // pixel by pixel until one differs.
  for (int32_t x = x0; x < x1;) {
    const int32_t end = std::min<int32_t>(x1, (x / kTileSize + 1) * kTileSize);
    uint8_t& cell = flag[row + size_t(x / kTileSize - first_column_)];
    if (cell == 0) {
      const auto m = int16_t(end - x);
      if (!ReadPictureRowClipped(colour_plane_of(layer_), int16_t(y), int16_t(x), m, shown) ||
          !display_run_matches(deposit + (x - left), pigment + (x - left), m, absorption_, shown))
        cell = 1;
    }
    x = end;
  }
}

bool WatercolorColourCheck::covers(int32_t column, int32_t row) const {
  return !flags_.empty() && visited_->marked(column, row);
}

bool WatercolorColourCheck::changed(int32_t column, int32_t row) const {
  const size_t cell = size_t(row - first_row_) * size_t(across_) + size_t(column - first_column_);
  for (int32_t s = 0; s < slices_; ++s)
    if (flags_[size_t(s) * cells_ + cell] != 0) return true;
  return false;
}

bool WatercolorColourCheck::covers_area(const QDRect& area) const {
  return same_rect(area, area_);
}

int32_t update_watercolor_rect(water_color_layer* l, const QDRect* rect, bool save_undo) {
  return Update(l, rect, save_undo, nullptr);
}

int32_t rebuild_watercolor_colour(water_color_layer* l, const WatercolorColourCheck* known,
                                  bool save_undo) {
  return Update(l, nullptr, save_undo, known);
}
