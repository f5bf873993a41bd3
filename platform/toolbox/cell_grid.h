// A list of picture cells in several columns: each cell a small picture
// above its name, filled along each row, then down; one cell selected at
// most; scrolled vertically by whole rows. The file dialogs show one beside
// their file list, and the library selectors lay their cells out with it.
//
// Geometry is in the owner's coordinates: `view` is the area of the cells
// (the scroll bar lies to its right, outside it). Columns = (view width +
// 1) / cell width, at least 1; rows = ceiling (cells / columns). Inside a
// cell the picture sits at (5, 5).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/region.h"

namespace bw::platform {

struct PictureCell {
  std::string name;
  // Rows of `picture_width` pixels 0x00RRGGBB; empty: the cell's item or
  // picture could not be found, and the cell is filled light grey.
  std::vector<uint32_t> pixels;
  int32_t picture_width = 0;
  int32_t picture_height = 0;
};

struct PictureCellGrid {
  int32_t cell_width = 40;
  int32_t cell_height = 55;
  RegionRect view;
  std::vector<PictureCell> cells;
  int32_t selected = -1;
  int32_t top_row = 0;
  // Counts every replacement of the cells (a rebuild), for the owner.
  int32_t builds = 0;
};

inline constexpr int32_t kCellPictureInset = 5;
inline constexpr uint32_t kMissingCellColour = 0xD8D8D8;

int32_t grid_columns(const PictureCellGrid& g);
int32_t grid_rows(const PictureCellGrid& g);
// The rows the view shows whole (at least 1).
int32_t grid_visible_rows(const PictureCellGrid& g);
// The cell's rectangle as scrolled; empty for a cell out of range.
RegionRect grid_cell_rect(const PictureCellGrid& g, int32_t index);
// The cell under a point of the view; -1 for none.
int32_t grid_cell_at(const PictureCellGrid& g, int32_t h, int32_t v);
// Selects the cell under the point (a point on no cell deselects); true
// when the selection changed.
bool grid_click(PictureCellGrid& g, int32_t h, int32_t v);
// Replaces the cells; the selection and the scroll start over.
void grid_set_cells(PictureCellGrid& g, std::vector<PictureCell> cells);
// Scrolls to a row, kept within 0 .. rows - visible rows.
void grid_scroll_to(PictureCellGrid& g, int32_t row);
// Scrolls so that the selected cell is shown.
void grid_reveal_selection(PictureCellGrid& g);

}  // namespace bw::platform
