// The colour-set palette: the palette window's grid of squares (its
// geometry, the drawing of a square with variability noise and its clicks),
// the colour-set content of the newer palette panels (grid or list
// geometry, hit test, double clicks and scrolling) and the three small
// dialogs of the set: rename (115), find (133) and square size (23).
//
// The views hold no copy of the set: they read the current set
// (app/colour/ColorSet.h) whenever they draw or are clicked.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/colour/ColorSet.h"

// --- The palette window's grid -------------------------------------------
struct ColorSetListGeometry {
  int32_t usable_width = 0;  // the main screen's usable width less 8 on each side
  int32_t cell_width = 0;    // square width + spacing
  int32_t cell_height = 0;   // square height + text height + spacing
  int32_t columns = 1;       // never below 1, whatever the screen and squares
  int32_t rows = 0;
};
// The grid for a layout and count on a screen `screen_width` pixels wide.
ColorSetListGeometry color_set_list_geometry(const ColorSetLayout& layout, int32_t count,
                                             int32_t screen_width);
// The grid as last built.
const ColorSetListGeometry& color_set_list();

// Rebuilds the grid after the entries or the layout changed.
void RefreshColorSetList();
// Rebuilds the palette after the set was replaced.
void RebuildColorSetPalette();
void BuildColorSetList();

// One random variation of the entry's colour by its three variabilities
// (draws one random16 per variability above 0).
uint32_t VariedColorSample(const ColorSetEntry& entry);

// Draws the square of an entry into `pixels` (square width x square height,
// row by row): noise when the entry has variability, else its colour; a
// selected square gets a two-pixel frame of its colour ^ 0x808080.
void DrawColorSetCell(int32_t index, uint32_t* pixels, bool selected);

// A click on a grid cell (row, column); with `option` the square takes the
// current colour, a plain click picks it, a double click renames it.
void ColorSetListClick(int32_t row, int32_t column, bool option, bool double_click);

// --- The panels' colour-set view ---------------------------------------
// The panel scroll bar's part codes.
inline constexpr int16_t kScrollLineUp = 20;
inline constexpr int16_t kScrollLineDown = 21;
inline constexpr int16_t kScrollPageUp = 22;
inline constexpr int16_t kScrollPageDown = 23;
inline constexpr int16_t kScrollThumb = 129;

class ColorSetBuddyView {
 public:
  static constexpr int32_t kListRowHeight = 16;
  static constexpr int32_t kDoubleClickSlop = 3;

  void SetPaneSize(int32_t width, int32_t height);
  // Names shown (text height above 5): one column of 16-pixel rows.
  bool ListMode() const;
  int32_t Columns() const;
  int32_t CellWidth() const;
  int32_t CellHeight() const;
  // The entry under a pane point, -1 for none (outside the columns).
  int32_t HitIndex(int32_t x, int32_t y) const;
  int32_t TotalRows() const;
  int32_t VisibleRows() const;
  // A click at a pane point at `when` (ticks): true when it hit an entry.
  // `command` stores the current colour into the square.
  bool Click(int32_t x, int32_t y, uint32_t when, bool command);
  bool last_was_double_click() const { return double_click_; }
  // The scroll bar: part codes 20 up, 21 down, 22 page up, 23 page down,
  // 129 the thumb (at `thumb`), within 0 .. `maximum`.
  void Scroll(int16_t part, int32_t thumb, int32_t maximum);
  // The entry's name (UTF-8) under a pane point; false when none.
  bool GetHelpText(int32_t x, int32_t y, std::string* name) const;
  // What the panel's vertical scroll bar shows: the first visible row in
  // 0 .. total rows - visible rows, a page of visible rows.
  struct ScrollBarSettings {
    int32_t value = 0, maximum = 0, page = 0;
  };
  ScrollBarSettings ScrollBar() const;
  // A part of that scroll bar tracked (the thumb at `thumb`).
  void TrackScrollBar(int16_t part, int32_t thumb);
  // Draws the visible cells into a pane of `width` x `height` pixels (row
  // by row, the pane size taken from them): squares in grid mode (white grid
  // lines when the spacing is 1, the selected one framed light on dark
  // colours and dark on light ones), swatches with separator lines in list
  // mode (the selected row framed); cells past the set are erased to white
  // and the pane gets a black frame. In list mode the names are the
  // caller's to draw, from `kListNameInset` pixels right of the swatch.
  void Draw(uint32_t* pixels, int32_t width, int32_t height);
  static constexpr int32_t kListSwatchWidth = 32;
  static constexpr int32_t kListNameInset = 5;

 private:
  int32_t width_ = 200, height_ = 200;
  int32_t last_index_ = -1;
  uint32_t last_when_ = 0;
  int32_t last_x_ = -1000, last_y_ = -1000;
  bool double_click_ = false;
};

// Selects the entry and scrolls it into the panels' view.
void ScrollColorSetToIndex(int32_t index);
ColorSetBuddyView& color_set_buddy_view();

// --- Dialogs -------------------------------------------------------------
// The rename dialog for an entry: false when refused (locked: alert 287),
// cancelled or without a set.
bool RenameColorSetEntry(int32_t index);
// Among the names that contain `text` (exact bytes), the shortest (the
// first on equal lengths); -1 when none does.
int32_t find_color_set_entry_by_name(const std::string& text);
// The find dialog; true when an entry was chosen.
bool FindSwatchDialog();
// The square-size dialog; sizes typed apply at once when they lie in 4-64,
// Cancel restores the size the set had.
bool RunColorSetSizeDialog();

void reset_color_set_palette_for_tests();
