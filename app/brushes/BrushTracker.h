// The brush tracker: the variants the user has painted with, up to 25
// items, each a whole copy of a variant with its category. Locked items
// form a run at the front, survive clearing and are never pushed out. The
// list is kept in an XML file between sessions, each item with its brush
// definition and, for a captured-dab variant, the dab image in Base64. The
// favourites bar is a second list of the same class ("Favorites.xml").
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/databinding/DataSource.h"

namespace Quarn::Brushwerk::Utility {
class NativePicture;
}

inline constexpr size_t kTrackerCapacity = 25;
// Numeric data source the list's palette redraws on.
inline constexpr int16_t kTrackerChangedDataSource = 378;
// A captured dab in a tracker file larger than this is left out.
inline constexpr int32_t kTrackerDabSizeLimit = 16 * 1024 * 1024;
inline constexpr const char* kTrackerFileName = "Tracker.xml";
inline constexpr const char* kFavoritesFileName = "Favorites.xml";

struct BLTrackerItem {
  std::string category;      // "brush-style"
  std::string name;          // the variant name
  std::string display_name;  // the localised name, else the variant name
  brush_variant variant;
  bool locked = false;
  // The variant's nib preview (30 x 30, host-order words), read on first
  // ask (tracker_item_nib); empty when it has none.
  std::vector<uint32_t> nib_picture;
  bool nib_read = false;
  // That preview as the interface's picture, made by the brush bar on
  // first ask and released with the item (and its copies).
  std::shared_ptr<const Quarn::Brushwerk::Utility::NativePicture> picture;
};

class BLTrackerBuddy {
 public:
  // `change_source` names the change counter (0 at start, not persistent);
  // the file is `file_name` in the user's content folder.
  BLTrackerBuddy(const std::string& change_source, const std::string& file_name);

  size_t count() const { return items_.size(); }
  size_t locked_count() const;
  // Item n (1-based); null for n outside 1..count.
  BLTrackerItem* item_at(int32_t n);
  int32_t selection() const { return selection_; }
  int32_t change_count() const { return changes_.GetValue(); }
  const std::string& file_name() const { return file_name_; }

  // Adds the current variant right after the locked run. Refused while a
  // substituted brush tool is active, when an item is already the same
  // brush (colours, size, clone source and grain not counted), or when the
  // whole list is locked. True when it was added.
  bool add_current_variant();
  // The list step of adding: duplicate check, insert after the locked run
  // (else at the end), trim to 25, publish.
  bool add_item(BLTrackerItem item, bool check_duplicates, bool after_locked, bool publish);
  // Inserts before 0-based `position` (the end when past it), trims, publishes.
  void insert_item(BLTrackerItem item, size_t position);
  // True when an item's variant is the same brush as `v` (nothing ignored).
  bool contains_variant(const brush_variant& v) const;

  // For 1 <= n <= count: selects n and makes its variant current.
  void select_item(int32_t n);
  void delete_selected();
  void delete_item_at(int32_t n);
  void toggle_lock();  // of the selected item
  void lock_item(int32_t n);
  void unlock_item(int32_t n);
  // Every item (all) or the unlocked ones; the selection becomes 0.
  void clear(bool all);

  // The file in the user's content folder. Write: false when it could not
  // be written (the old file stays). Read: clears the list first; false
  // when the file cannot be read or parsed (what was read before the fault
  // stays in the list).
  bool write_file() const;
  bool read_file(bool publish);
  // The text of the file, and a read from text (tests and the favourites).
  std::string format_list() const;
  bool parse_list(const std::string& text);

  void set_no_duplicate_check(bool on) { no_duplicate_check_ = on; }
  int16_t view_mode() const { return view_mode_; }
  void set_view_mode(int16_t mode) { view_mode_ = mode; }

  void publish(bool flag);

 private:
  void apply_selection();
  void trim();

  std::vector<BLTrackerItem> items_;
  int32_t selection_ = 0;
  int16_t view_mode_ = 3;
  std::string file_name_;
  Quarn::Brushwerk::DataBinding::DataSource<int> changes_;
  bool no_duplicate_check_ = false;
};

// True when `a` (an item's variant) and `b` are the same brush once the
// colours, radius, clone source and grain of `a` are taken from `b`.
bool tracker_same_brush(const brush_variant& a, const brush_variant& b);

// The tracker list, created on first use with its file name.
BLTrackerBuddy& get_tracker_buddy();

// The nib preview of an item as the current library keeps it for the
// item's category and variant (load_nib_pixels), read the first time it is
// asked for and kept by the item; empty when there is none.
const std::vector<uint32_t>& tracker_item_nib(BLTrackerItem& item);

// The scroll bar of the list: the new value after a click on an arrow
// (one row) or a page area (the visible rows, at most half the maximum, at
// least 2), kept within 0..maximum. `part` is -1/+1 for the arrows, -2/+2
// for the page areas.
int32_t tracker_scroll_value(int32_t value, int32_t maximum, int32_t part, int32_t list_height,
                             int32_t row_height);

void reset_brush_tracker_for_tests();

// Adds the current brush to the tracker list (a variant the user chose).
void track_current_brush();
