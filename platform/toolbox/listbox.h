// A one-column list of texts in a rectangle: fixed-height cells, at most one
// selected cell, a vertical scroll bar at its right, automatic scrolling
// to the selection. It stands in for the toolbox's list of the older
// dialogs: the owner passes it clicks (local coordinates) and keys and
// draws it through a cell painter.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/region.h"

namespace bw::platform {

inline constexpr int32_t kListScrollBarWidth = 15;
// Two clicks on one cell within this many ticks are a double click.
inline constexpr uint32_t kListDoubleClickTicks = 30;

struct ListBox {
  RegionRect view;  // the cells' area, the scroll bar outside it at the right
  int32_t cell_height = 16;
  std::vector<std::string> rows;
  int32_t selected = -1;  // -1: none
  int32_t top_row = 0;    // the first row shown
  bool drawing = false;
  bool active = true;
  int32_t last_click_row = -1;
  uint32_t last_click_when = 0;
  // A grid of cells (the selectors' picture views): `columns` cells of
  // `cell_width` pixels a row; each entry of `rows` is then a row of cells
  // and `selected` numbers a cell as row x columns + column. One column of
  // the view's width is the text list above.
  int32_t columns = 1;
  int32_t cell_width = 0;
};

ListBox list_new(const RegionRect& view, int32_t cell_height);
// Appends `count` empty rows.
void list_add_rows(ListBox& list, int32_t count);
void list_set_cell(ListBox& list, int32_t row, const std::string& text);
// The rows that fit the view.
int32_t list_visible_rows(const ListBox& list);
// A click at (h, v) at time `when` (ticks): selects the cell under it
// (none below the last row) and answers whether it was a double click on
// the same cell.
bool list_click(ListBox& list, int32_t h, int32_t v, uint32_t when);
// The arrow keys move the selection (up 30, down 31), Page Up and Page
// Down (11, 12) by the rows shown, Home and End (1, 4) to the first and
// last row; true when taken.
bool list_key(ListBox& list, uint8_t character);
bool list_get_select(const ListBox& list, int32_t* row);
void list_select(ListBox& list, int32_t row);
void list_activate(ListBox& list, bool active);
void list_set_drawing(ListBox& list, bool on);

// The scroll bar: kListScrollBarWidth wide at the right of the view, an
// arrow square at each end, the thumb between them standing for the rows
// shown (never shorter than the bar is wide).
RegionRect list_scroll_bar(const ListBox& list);
// The largest top row: 0 while every row fits.
int32_t list_last_top_row(const ListBox& list);
// Makes `row` the top row, kept within 0..list_last_top_row; true when the
// rows shown changed.
bool list_scroll_to(ListBox& list, int32_t row);
// What a press at (h, v) hits of the scroll bar.
enum class ListScrollPart { kNone, kUpArrow, kPageUp, kThumb, kPageDown, kDownArrow };
ListScrollPart list_scroll_part(const ListBox& list, int32_t h, int32_t v);
// The thumb's rectangle; empty while every row fits.
RegionRect list_thumb(const ListBox& list);
// The top row that puts the thumb's top edge at `thumb_top` (a drag).
int32_t list_top_row_for_thumb(const ListBox& list, int32_t thumb_top);

// Grids: the columns and their width (at least 1 each).
void list_set_grid(ListBox& list, int32_t columns, int32_t cell_width);
// The cell under (h, v) inside the view; false outside it or past the data.
bool list_cell_at(const ListBox& list, int32_t h, int32_t v, int32_t* row, int32_t* column);
// Selects the cell under (h, v) (none outside the data); answers whether
// a cell is selected afterwards.
bool list_grid_click(ListBox& list, int32_t h, int32_t v);
// Selects cell (row, column) and scrolls its row into view; out of range
// selects none.
void list_select_cell(ListBox& list, int32_t row, int32_t column);
// The view moves to `view`; the top row stays within range.
void list_size(ListBox& list, const RegionRect& view);
// Paints one grid cell: its rectangle, row and column, whether selected.
using ListGridCellPainter = void (*)(void* user, const RegionRect& cell, int32_t row,
                                     int32_t column, bool selected);
// Every visible cell of the grid, while drawing is on.
void list_update_grid(const ListBox& list, ListGridCellPainter paint, void* user);

// Paints one cell: its rectangle, its text, whether it shows selected.
using ListCellPainter = void (*)(void* user, const RegionRect& cell, const std::string& text,
                                 bool selected);
// Paints the visible cells, while drawing is on.
void list_update(const ListBox& list, ListCellPainter paint, void* user);

}  // namespace bw::platform
