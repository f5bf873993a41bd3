// The image browser's model: the grid laid out from the screen area, the
// folder's image files listed with their sizes and kinds and sorted by name
// byte for byte, and the placement of a preview in its cell. The dialog that
// shows the grid draws from this model.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/fileio/RiffThumbnail.h"

namespace bw::fileio {

inline constexpr int32_t kBrowserCellWidth = 127;
inline constexpr int32_t kBrowserCellHeight = 161;
inline constexpr int32_t kBrowserCellHeightDoubleByte = 159;
inline constexpr int32_t kBrowserThumbnailSide = 120;

struct BrowserLayout {
  int32_t columns = 0;
  int32_t visible_rows = 0;
  int32_t list_width = 0, list_height = 0;
  int32_t dialog_width = 0, dialog_height = 0;
  int32_t dialog_left = 0, dialog_top = 0;
};
// The layout for a screen area (after the menu bar and the 8-pixel insets)
// at `left`, `top` of `width` x `height` pixels.
BrowserLayout browser_layout(int32_t left, int32_t top, int32_t width, int32_t height,
                             bool double_byte);

// One listed file: its type (from its name), its size in pixels (0 x 0 when
// not read) and its name.
struct BrowserCell {
  uint32_t type = 0;
  int16_t width = 0;
  int16_t height = 0;
  std::string name;
};

// The folder's files whose kind is switched on (only native documents with
// `native_only`), sorted by name as signed bytes, shorter first on a common
// prefix. Records are kept whole, so any number of files is listed.
std::vector<BrowserCell> list_browser_folder(const std::string& folder, bool native_only);
// The size of one file by its type's probe; 0 x 0 when it has none or the
// file cannot be read.
void browser_image_size(const std::string& path, uint32_t type, int16_t* width, int16_t* height);
// Whether a file of that type is listed (its feature switch is on).
bool browser_lists_type(uint32_t type);
// The name order: signed bytes, a shorter name first on a common prefix.
bool browser_name_before(const std::string& a, const std::string& b);

// Rows of the grid for `count` cells.
int32_t browser_rows(int32_t count, int32_t columns);
// Where a preview of w x h is drawn in the thumbnail box
// {top, left, bottom, right} (already inset by 1): scaled to 120 on its
// longer side, centred on the other.
struct BrowserRect {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
};
BrowserRect browser_preview_rect(const BrowserRect& box, int32_t w, int32_t h);

// The kind name of a listed type: its entry of string table 1, 0 for a
// kind without a name.
int16_t browser_kind_entry(uint32_t type);
// A cell's information line: entry 154 of string table 1 with the height,
// the width and the kind name (empty when the kind has none or its switch
// is off).
std::string browser_info_text(const BrowserCell& cell);
// The text drawn in place of a missing preview (entry 104).
std::string browser_no_preview_text();
// The preview of a listed file: the thumbnail in its native header; none
// for a file that is not a native document or carries none.
std::optional<RiffThumbnail> browser_thumbnail(const std::string& folder, const BrowserCell& cell);

// What an event asks of the browser dialog.
enum class BrowserAction { kNone, kOpen, kCancel };

// The browser's grid: the listed cells in rows of `columns`, the selected
// cell, and what clicks and keys do. The dialog draws and routes its events
// through it.
class ImageBrowserModel {
 public:
  ImageBrowserModel(const std::string& folder, bool native_only, int32_t columns);

  const std::string& folder() const { return folder_; }
  int32_t columns() const { return columns_; }
  int32_t rows() const { return browser_rows(int32_t(cells_.size()), columns_); }
  int32_t count() const { return int32_t(cells_.size()); }
  // The cell shown at (row, column): cell column + columns x row; null for
  // an empty cell.
  const BrowserCell* cell_at(int32_t row, int32_t column) const;
  // A click on a grid place: selects the cell there, or nothing when it is
  // empty. A double click on a cell opens it.
  BrowserAction click(int32_t row, int32_t column, bool double_click);
  // Return (13) and Enter (3) open while the open button is enabled;
  // Escape (27) cancels.
  BrowserAction key(char key) const;
  // The selected cell's index, -1 for none.
  int32_t selected() const { return selected_; }
  // The open button is enabled while a cell is selected.
  bool open_enabled() const { return selected_ >= 0; }
  // The name of the file chosen (the selected cell's); empty without one.
  std::string chosen_name() const;

 private:
  std::string folder_;
  int32_t columns_;
  std::vector<BrowserCell> cells_;
  int32_t selected_ = -1;
};

}  // namespace bw::fileio
