// The drop-down list control every library selector is built on: drawn
// closed as a square with the current item's picture beside a small bevel
// button with a down triangle; a press either drags the current item out
// to a custom palette or opens the shared drop-down window, in which a
// list shows the items as rows (view 1: small picture and name) or as a
// grid of pictures (view 2, or a subclass's own picture mode 3), with a
// vertical scroll bar in the strip right of the list. A click
// on a cell chooses the item, closes the drop-down and calls OnItemChosen.
// The drop-down has an options-menu button (view modes and the selector's
// commands) and a grow box that changes its height a whole row at a time;
// each selector keeps its mode and list rectangle in a 12-byte 'DDSS'
// resource of its id (big-endian: the 32-bit mode, then the rectangle) in
// the primary resource file. Resting over a cell shows its label.
//
// It is the menus' Commands::CDropDownListControl, which the areas below
// call: `SelectedIndex` answers the selection (0-based), one name for the
// one value.
//
// Events of the shared drop-down window reach the selector that owns it
// through dispatch_drop_down_event: the pop-up window's host object (the
// shell's wk_popup_host window object) forwards them there while a
// selector shows its list.
//
// Main thread only. The hover state is shared by all selectors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/framework/NativePicture.h"
#include "app/menus/PaletteCommands.h"
#include "app/palettes/ListPanel.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/listbox.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

namespace palettes {

// The two controls that use the shared drop-down window.
class CSelectorWindow {
 public:
  CSelectorWindow() = default;
  CSelectorWindow(const CSelectorWindow&) = delete;
  CSelectorWindow& operator=(const CSelectorWindow&) = delete;
  virtual ~CSelectorWindow() = default;
  virtual void Draw(int /*unused*/) {}
  virtual void Click(const bw::platform::EventRecord& /*event*/) {}
  virtual bool HandleKey(const bw::platform::EventRecord& /*event*/) { return false; }
  virtual void Idle(const bw::platform::EventRecord& /*event*/) {}
  virtual void Activate(const bw::platform::EventRecord& /*event*/) {}
  // Another selector took the shared window: the list this one showed is
  // gone (the window record disposed it).
  virtual void ListTakenAway() {}
};

// The shared drop-down window: made hidden on first use, with the
// selector showing in it and that selector's list, which the record owns
// (so a list is disposed exactly once, whoever closes it).
struct DropDownWindowRecord {
  // The shell's pop-up window (app/windows/PopupWindow.h) once start-up
  // made it (`shared`), else one of the record's own.
  bw::platform::WindowRef window = nullptr;
  bool shared = false;
  std::unique_ptr<bw::platform::Surface> pixels;
  CSelectorWindow* owner = nullptr;
  std::unique_ptr<bw::platform::ListBox> list;
};
DropDownWindowRecord& drop_down_window_record();
// Routes an event of the drop-down window to its owner: mouse-down to
// Click, update to Draw, key-down to HandleKey, activate to Activate (a
// deactivate first hides the window and disposes the record's list). True when the window has an
// owner that took the event.
bool dispatch_drop_down_event(const bw::platform::EventRecord& event);
// Makes `owner` the control shown in the shared window: the previous
// owner's list goes, and the window's events reach `owner`.
void claim_drop_down_window(CSelectorWindow* owner);
// Sizes the shared window and its pixels.
void size_drop_down_window(int16_t width, int16_t height);
void reset_drop_down_window_for_tests();
// The hover state all selectors share.
void reset_drop_down_hover_for_tests();

class CDropDownListControl : public CSelectorWindow,
                             public Quarn::Brushwerk::Commands::CDropDownListControl {
 public:
  static constexpr uint32_t kStateType = 0x44445353;  // 'DDSS'
  static constexpr uint32_t kFrameGrey = 0x999999;
  // View modes; 0 asks SetViewMode for the one in force.
  static constexpr int32_t kCurrentView = 0;
  static constexpr int32_t kListView = 1;
  static constexpr int32_t kPictureView = 2;
  static constexpr int32_t kOwnPictureView = 3;

  class CellInfo : public CListItem {
   public:
    CellInfo() = default;
    // Disposes the small and the view picture (the image goes with the
    // cell).
    ~CellInfo() override;
    void SetLabel(const std::string& /*label*/) override {}
    virtual std::unique_ptr<CellInfo> Clone() const;

    bw::platform::Handle view_picture = nullptr;
    unsigned char label[256] = {0};
    // The item's own image, when its owner has one (owned; may be null).
    std::unique_ptr<Quarn::Brushwerk::Utility::NativePicture> native_picture;
  };

  explicit CDropDownListControl(int16_t list_rows = 0);
  CDropDownListControl(const QDRect& bounds, bw::platform::WindowRef host,
                       bw::platform::MenuRef options_menu, int16_t list_rows);
  ~CDropDownListControl() override;

  // --- CSelectorWindow ---
  void Draw(int unused) override;
  void Click(const bw::platform::EventRecord& event) override;
  // Hover tooltips: resting 11 ticks at one point over a cell shows its
  // label (or resolved name) in the one tooltip window; moving or pressing
  // takes it away.
  void Idle(const bw::platform::EventRecord& event) override;
  void Activate(const bw::platform::EventRecord& event) override;
  void ListTakenAway() override;

  // A press on the closed control (global rectangle).
  virtual void Track(const QDRect& control_global, const bw::platform::EventRecord& event);
  virtual void CreateCustomList(bw::platform::WindowRef window);
  virtual void DrawIn(const bw::platform::WindowRef* palette, const QDRect& rect);
  virtual void DrawControl(bw::platform::WindowRef window, const QDRect& rect, bool swatch);
  virtual void DrawClosed();
  virtual void OnItemChosen() {}
  // Draws cell (row, column) of the open list into `rect` of the window.
  virtual void DrawCell(bool selected, const QDRect& rect, QDPoint cell);
  virtual void DrawCellInWindow(bool selected, const QDRect& rect, QDPoint cell,
                                bw::platform::WindowRef window);
  virtual void DrawCellPicture(const QDRect& rect, QDPoint cell, bw::platform::WindowRef window,
                               char fit);
  virtual void MakeCellPicture(CellInfo* item, int16_t width, int16_t height);
  virtual void LoadItems() {}
  virtual void ReloadItems();
  virtual void SetItemLabel(const std::string& name, const std::string& label);
  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> MakeItemCommand(int32_t n) override;
  virtual const std::string& GetContentKind() const;
  virtual void SetDefaultMetrics();
  virtual void ResetLayout();
  // The mode now in force; 0 for a mode not handled.
  virtual int32_t SetViewMode(int32_t mode);
  virtual std::string GetContentSubKey() const { return {}; }

  // --- Commands::CDropDownListControl ---
  int32_t GetItemCount() const override { return int32_t(item_count_); }
  std::string GetItemName(int32_t n) const override;
  // The label, or the name when the label is empty; empty out of range.
  std::string GetItemLabel(int32_t n) const override;
  bw::platform::Handle GetItemData(int32_t n) const override;
  int32_t SelectedIndex() const override { return int32_t(selection_); }
  bool SelectByName(const std::string& name) override;

  CellInfo* GetItem(uint32_t n) const;
  // Length-prefixed names; -1 when none matches.
  int32_t FindItemByName(const unsigned char* name) const;
  int32_t FindItemByLabel(const unsigned char* label) const;
  bool SelectByName(const unsigned char* name);
  bool SetSelection(uint32_t n);
  // A copy of item n's own image for the caller to keep; null out of range
  // or for an item without one.
  std::unique_ptr<Quarn::Brushwerk::Utility::NativePicture> CopyItemPicture(uint32_t n) const;
  std::string GetSelectedItemName() const { return GetItemName(int32_t(selection_)); }

  void OpenDropDown(const QDRect& control_global);
  // Shows the tip of the cell under a local point; false over no cell.
  bool ShowItemTip(QDPoint local);
  void TrackResize(const bw::platform::EventRecord& event);
  // A press on the list's scroll bar: an arrow scrolls a row, the track
  // beside the thumb the rows shown, the thumb follows the mouse until
  // release. False for a press elsewhere.
  bool TrackScrollBar(const bw::platform::EventRecord& event);
  void RunOptionsMenu(const bw::platform::EventRecord& event);
  // True when the item was dragged (dropped back or elsewhere).
  bool TryDragItemOut(const bw::platform::EventRecord& event, const QDRect* slop, int32_t index);
  // -1 over no item.
  int32_t CellIndexAt(QDPoint local) const;
  void DrawMenuButton(bool pressed);
  void DrawGrowBox();
  void LoadSavedState();
  // Mode 1-3 and the list rectangle; a record of another mode is ignored.
  void ApplySavedState(const uint8_t record[12]);
  void SaveState();
  void GetStateRecord(uint8_t record[12]) const;

  // The items (owned) and the layout, for subclasses and tests.
  std::vector<std::unique_ptr<CellInfo>>& items() { return items_; }
  const std::vector<std::unique_ptr<CellInfo>>& items() const { return items_; }
  void set_item_count(uint32_t count) { item_count_ = count; }
  void set_state_resource(int16_t id) { state_resource_ = id; }
  void set_first_mode_item(int16_t item) { first_mode_item_ = item; }
  // The options menu by its 'MENU' id, found (or read and bound to its
  // commands) each time it pops up; an options menu given at construction
  // comes first.
  void set_options_menu_id(int16_t id) { options_menu_id_ = id; }
  int32_t view_mode() const { return view_mode_; }
  bool is_open() const { return open_; }
  bool disabled() const { return disabled_; }
  void set_disabled(bool disabled) { disabled_ = disabled; }
  const QDRect& list_rect() const { return list_rect_; }
  const QDRect& grow_rect() const { return grow_rect_; }
  const QDRect& menu_button_rect() const { return menu_button_rect_; }
  const QDRect& data_bounds() const { return data_bounds_; }
  QDPoint cell_size() const { return cell_size_; }
  bw::platform::ListBox* list() const { return list_; }
  bw::platform::WindowRef window() const { return window_; }
  // The drop-down window's size for the current rectangles.
  int16_t window_width() const { return int16_t(menu_button_rect_.right + 5); }
  int16_t window_height() const { return int16_t(list_rect_.bottom + 5); }

 protected:
  // Rectangles from the metrics of a view: rows R, columns K, cell W x H.
  void LayoutFrom(int16_t rows, int16_t columns, int16_t width, int16_t height, bool for_mode);
  void DisposeList();
  // At opening, a list taller than both its data rows and its view's own
  // rows is cut to the larger of the two, the height a resize can reach: a
  // saved rectangle of a taller default (the twenty rows every selector once
  // saved) opens no taller than its items need. The saved state is left as
  // it is.
  void FitListToItsRows();
  // The window's local point of a global one.
  QDPoint LocalPoint(const bw::platform::EventRecord& event) const;

  bw::platform::WindowRef window_ = nullptr;
  QDRect data_bounds_{0, 0, 0, 0};
  QDRect list_rect_{0, 0, 0, 0};
  QDPoint cell_size_{0, 0};
  QDRect grow_rect_{0, 0, 0, 0};
  QDRect menu_button_rect_{0, 0, 0, 0};
  // The record's list while this selector shows it; null otherwise.
  bw::platform::ListBox* list_ = nullptr;
  uint32_t item_count_ = 0;
  uint32_t selection_ = 0;
  bw::platform::MenuRef options_menu_ = nullptr;
  int16_t first_mode_item_ = 0;
  int16_t options_menu_id_ = 0;
  int32_t view_mode_ = 1;
  QDRect bounds_{0, 0, 0, 0};
  bw::platform::WindowRef host_window_ = nullptr;
  bool open_ = false;
  bool disabled_ = false;
  int16_t picture_cell_width_ = 35, picture_cell_height_ = 35;
  int16_t list_cell_width_ = 175, list_cell_height_ = 21;
  int16_t picture_rows_ = 4, picture_columns_ = 5;
  int16_t list_rows_ = 20, list_columns_ = 1;
  int16_t state_resource_ = 1;
  bool spare_flag_ = false;
  std::vector<std::unique_ptr<CellInfo>> items_;
  int16_t label_right_inset_ = 0;

 private:
  int16_t requested_list_rows_ = 0;
};

// Where a drop-down of `size` opens for a control at `control` (global):
// below it, else to its right, else to its left, always inside the
// display the control is on.
QDRect place_drop_down(const QDRect& control, int16_t width, int16_t height);

// The options menus of the selectors: items 1 and 2 the list and the
// picture view, then commands named by their item texts ("Open...|Open
// Script Library"), bound as a command menu. Read from its 'MENU' on first
// use and read again once its binding is gone; null without the resource.
inline constexpr int16_t kScriptSelectorOptionsMenu = 1521;
inline constexpr int16_t kColourSelectorOptionsMenu = 1522;
bw::platform::MenuRef selector_options_menu(int16_t id);

}  // namespace palettes
