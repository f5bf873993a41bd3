// The list panel of the older palettes: a scrolling list of named rows
// with small square icons (the image and selection portfolios, the brush
// tracker), drawn as one column of rows with labels (view 1, rows of 25
// pixels, 5 visible) or as a grid of icon cells (view 2, 35-pixel cells, 5
// columns, 4 visible rows). Cells share their border line: their pitch is
// the cell size less one. The rightmost 11 pixels of the panel are the
// palette's scroll bar.
//
// A subclass fills the rows (Rebuild, then the base's Rebuild), names the
// workspace content kind that orders them, and says what choosing,
// dropping and double-clicking a row do. The chosen view mode is kept as a
// 'PRTS' resource (one big-endian 16-bit value) of the list's id in the
// primary resource file; without that file the mode is the default and
// is not stored.
//
// Indices: `selected` and the row indices of HitTest and DrawItem count
// from 1 (0: none); `first_row` is a row of cells counted from 0.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/document/palettes/PaletteRectHooks.h"
#include "platform/os/memory.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

// One row: an icon (pixel handle, not owned by the base row) and a name
// (length-prefixed, system encoding; possibly a string reference).
class CListItem {
 public:
  CListItem() = default;
  CListItem(const CListItem&) = delete;
  CListItem& operator=(const CListItem&) = delete;
  virtual ~CListItem() = default;
  // A label the workspace gives the row; the base row keeps none.
  virtual void SetLabel(const std::string& /*label*/) {}

  bw::platform::Handle icon = nullptr;
  unsigned char name[256] = {0};
  void SetName(const std::string& text);
  std::string Name() const { return std::string(reinterpret_cast<const char*>(name + 1), name[0]); }
};

class CListBuddy : public CPalettedBuddy {
 public:
  static constexpr int16_t kListView = 1;
  static constexpr int16_t kIconView = 2;
  static constexpr int16_t kScrollBarStrip = 11;
  static constexpr uint32_t kFrameGrey = 0x999999;

  explicit CListBuddy(bool follow_workspace);
  ~CListBuddy() override;
  CListBuddy(const CListBuddy&) = delete;
  CListBuddy& operator=(const CListBuddy&) = delete;

  int32_t Click(void* window, const QDRect& bounds, LongPoint where, uint32_t when,
                uint16_t modifiers) override;
  void Draw(void* window, const QDRect& bounds) override;
  // The unresolved name of the row under a window point of the host (as
  // last drawn).
  bool GetHelpText(LongPoint where, std::string* text) override;

  // Subclasses fill the rows and then call this.
  virtual void Rebuild();
  virtual void SelectionChanged() {}
  virtual void SetFirstRow(uint32_t row) { first_row_ = row; }
  virtual void GetScrollInfo(uint32_t* minimum, uint32_t* maximum, uint32_t* position,
                             uint32_t* page) const;
  // Draws the first row of that name as a one-column row in `rect`, with
  // its label, without the scroll-bar strip.
  virtual void DrawNamedItem(const unsigned char* name, bw::platform::WindowRef window,
                             const QDRect& rect, bool selected);
  // Copies that row's icon into `rect`: as it is when sizes agree, else
  // doubled (fit 1), stretched (fit 2) or at its size (other), centred.
  virtual void DrawNamedItemPicture(const unsigned char* name, bw::platform::WindowRef window,
                                    const QDRect& rect, int16_t fit);
  // 1 list, 2 icons; true when the mode changed. Any mode but 1 and 2
  // changes nothing but is still saved.
  virtual bool SetViewMode(int16_t mode);
  virtual bw::platform::Handle GetSelectedIcon() const;
  virtual void LoadViewMode();
  virtual void SaveViewMode();
  virtual int16_t GetDefaultViewMode() const { return 2; }
  virtual const std::string& GetContentKind() const;
  // Draws row `index` (from 1) in its cell; `cell` receives the cell.
  virtual void DrawItem(uint32_t index, bw::platform::WindowRef window, const QDRect& bounds,
                        bool selected, bool leave_strip, QDRect* cell);
  virtual bool GetDragSize(int16_t* /*height*/, int16_t* /*width*/) { return false; }
  // The selected row was dragged out and released at this global point.
  virtual void Drop(LongPoint /*global*/) {}
  virtual void DoubleClick() {}
  virtual bool ContextClick(const bw::platform::EventRecord& /*event*/, bool /*flag*/) {
    return false;
  }

  // -1 outside the content area (the bounds less the strip).
  int16_t HitTest(const QDRect& bounds, LongPoint where) const;
  // From 1; 0 when no row has that name.
  uint32_t FindItemByName(const unsigned char* name) const;
  uint32_t ClampFirstRow(uint32_t minimum, uint32_t maximum) const;
  void ClearItems();

  const std::vector<std::unique_ptr<CListItem>>& items() const { return items_; }
  std::vector<std::unique_ptr<CListItem>>& items() { return items_; }
  uint32_t first_row() const { return first_row_; }
  uint32_t visible_rows() const { return visible_rows_; }
  uint32_t selected() const { return selected_; }
  void set_selected(uint32_t row) { selected_ = row; }
  uint32_t columns() const { return columns_; }
  uint32_t cell_size() const { return cell_size_; }
  int16_t view_mode() const { return view_mode_; }
  int16_t view_mode_resource() const { return view_mode_resource_; }
  bool follows_workspace() const { return follow_workspace_; }

 protected:
  // The first row the scroll position may take after a change of view or
  // rows, from the selection.
  void RecomputeFirstRow();

  uint32_t last_click_time_ = 0;
  QDPoint last_click_point_{16000, 16000};
  std::vector<std::unique_ptr<CListItem>> items_;
  int16_t drag_height_ = -1;
  int16_t drag_width_ = -1;
  int16_t label_right_inset_ = 0;
  int16_t view_mode_resource_ = 0;
  uint32_t first_row_ = 0;
  uint32_t visible_rows_ = 4;
  uint32_t selected_ = 0;
  uint32_t columns_ = 5;
  int16_t view_mode_ = 2;
  uint32_t cell_size_ = 35;
  bool single_row_ = false;
  bool follow_workspace_ = false;
  // The host's rectangle as last drawn or clicked: help texts come with a
  // window point only.
  QDRect bounds_{0, 0, 0, 0};
};

// Orders the rows by the workspace element of (kind, sub-key); without
// one they keep their order.
void merge_list_items_with_workspace(std::vector<std::unique_ptr<CListItem>>& rows,
                                     const std::string& kind, const std::string& sub_key);

// The 'PRTS' type and the view mode stored in it; -1 when the resource is
// missing or shorter than its 2 bytes.
inline constexpr uint32_t kViewModeResourceType = 0x50525453;  // 'PRTS'
int16_t read_list_view_mode(int16_t file, int16_t id);
bool write_list_view_mode(int16_t file, int16_t id, int16_t mode);
// The file the view modes live in: the primary resource file; -1 while
// none is open.
int16_t list_view_mode_file();
