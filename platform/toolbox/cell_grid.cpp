#include "platform/toolbox/cell_grid.h"

#include <algorithm>
#include <utility>

namespace bw::platform {

int32_t grid_columns(const PictureCellGrid& g) {
  if (g.cell_width <= 0) return 1;
  return std::max<int32_t>(1, (g.view.right - g.view.left + 1) / g.cell_width);
}

int32_t grid_rows(const PictureCellGrid& g) {
  const int32_t columns = grid_columns(g);
  return (int32_t(g.cells.size()) + columns - 1) / columns;
}

int32_t grid_visible_rows(const PictureCellGrid& g) {
  if (g.cell_height <= 0) return 1;
  return std::max<int32_t>(1, (g.view.bottom - g.view.top) / g.cell_height);
}

RegionRect grid_cell_rect(const PictureCellGrid& g, int32_t index) {
  if (index < 0 || size_t(index) >= g.cells.size()) return {};
  const int32_t columns = grid_columns(g);
  const int32_t left = g.view.left + (index % columns) * g.cell_width;
  const int32_t top = g.view.top + (index / columns - g.top_row) * g.cell_height;
  return {left, top, left + g.cell_width, top + g.cell_height};
}

int32_t grid_cell_at(const PictureCellGrid& g, int32_t h, int32_t v) {
  if (h < g.view.left || h >= g.view.right || v < g.view.top || v >= g.view.bottom ||
      g.cell_width <= 0 || g.cell_height <= 0)
    return -1;
  const int32_t column = (h - g.view.left) / g.cell_width;
  if (column >= grid_columns(g)) return -1;
  const int32_t row = (v - g.view.top) / g.cell_height + g.top_row;
  const int32_t index = row * grid_columns(g) + column;
  return size_t(index) < g.cells.size() ? index : -1;
}

bool grid_click(PictureCellGrid& g, int32_t h, int32_t v) {
  const int32_t index = grid_cell_at(g, h, v);
  if (index == g.selected) return false;
  g.selected = index;
  return true;
}

void grid_set_cells(PictureCellGrid& g, std::vector<PictureCell> cells) {
  g.cells = std::move(cells);
  g.selected = -1;
  g.top_row = 0;
  ++g.builds;
}

void grid_scroll_to(PictureCellGrid& g, int32_t row) {
  const int32_t last = std::max<int32_t>(0, grid_rows(g) - grid_visible_rows(g));
  g.top_row = std::clamp<int32_t>(row, 0, last);
}

void grid_reveal_selection(PictureCellGrid& g) {
  if (g.selected < 0) return;
  const int32_t row = g.selected / grid_columns(g);
  if (row < g.top_row)
    grid_scroll_to(g, row);
  else if (row >= g.top_row + grid_visible_rows(g))
    grid_scroll_to(g, row - grid_visible_rows(g) + 1);
}

}  // namespace bw::platform
