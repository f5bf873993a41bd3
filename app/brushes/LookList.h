// The look list of the looks palette: the looks of the open looks library
// with their pictures and the selected item, and the commands on it that
// play a look. The list widget itself belongs to the palettes; this is its
// model.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/brushes/LooksLibrary.h"
#include "platform/os/signals.h"

class LookList {
 public:
  // Reloads the items from the looks file. With no look the list empties
  // and the selection keeps its value; otherwise a selection of -1 or past
  // the end becomes 0.
  void LoadItems();
  const std::vector<LookItem>& items() const { return items_; }
  int32_t selection() const { return selection_; }
  void set_selection(int32_t n) { selection_ = n; }

  // The picture id of item n; 0 when n is not an item.
  int16_t LookIdAt(int32_t n) const;
  // Selects the first item with that picture id; false (no change) when
  // none has it.
  bool SelectById(int16_t picture_id);
  // The user chose item n: it is selected and played. False when n is not
  // an item or its look could not be played.
  bool ChooseItem(int32_t n);
  // Selects the first item of that name and plays the selected look (the
  // previous selection when no name matches); nothing for an empty name.
  bool SelectByName(const std::string& name);
  // After the library or its contents changed: reloads and keeps the
  // selected look selected. The look is not played again: the user's brush
  // changes only when the user chooses a look.
  void Refresh();

 private:
  std::vector<LookItem> items_;
  int32_t selection_ = -1;
};

// The palette's look list, made on first use.
LookList& look_list();

// Told by every Refresh (another library opened, a look stored): the
// workspace rebuilds its group of the looks, which lies above the brushes.
inline bw::signals::Signal<> looks_library_refreshed{"looks_library_refreshed"};

// The look picture of the current paint target over its whole area, sampled
// through the host's averaging layer reader; false without a target or a
// reader (nothing is made).
bool make_current_look_pixels(uint32_t* pixels);
// Stores the current look picture under the name in the looks file and
// refreshes the list; the picture id, or 0 when nothing was stored.
int16_t store_look_thumbnail(const std::string& name);

// Open Brush Looks Library: the user chooses a looks library file
// ('QZBL') in the file-open dialog; it becomes the looks library (its path
// kept in "UserLibraries/look_file") and the list is reloaded. False when
// cancelled or the file could not be opened (the previous library stays).
bool open_brush_looks_library();
// Open Default Looks Library: the default library ("Brush Looks" in the
// user's content folder) after the user's confirmation, then the list is
// reloaded. False when refused or not opened.
bool open_default_looks_library();
// The same after the caller asked the user (no second question).
bool reopen_default_looks_library();

// Quit: the look list goes.
void destroy_look_selectors();

void reset_look_list_for_tests();
