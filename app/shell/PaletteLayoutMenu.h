// The Arrange Palettes menu of the Window menu and its saved layouts: the
// user's named palette layouts ('PLYT' records of app/shell/PaletteLayouts.h)
// in the primary resource file, named after the layout (at most 63
// characters). New layouts take the first free id from 10000 to 10999; ids
// of 11000 and above are companions (i < 11000 has i + 1000, i >= 11000
// has i - 1000): never listed or made here, removed with their layout, and
// a name found on one chooses its companion instead. At most 16 layouts
// are saved; every 'PLYT' resource of the file is looked at (companions
// counting against a fixed window of indexes hid saved layouts).
//
// The name dialog (519: 1 OK, 2 Cancel, 3 the name, 4 the prompt) allows 31
// characters in mode 0 (palette names) and 63 in mode 1 (layout names);
// OK is inactive while the name is empty. The delete dialog (518: 1 Delete,
// 2 Cancel, 4 the list) lists the layouts in a one-column list with single
// selection. Both run on the modal event loop and end as cancelled when no
// event is left to wait for.
//
// Every function works on `file` and restores the current resource file.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/LegacyDialog.h"
#include "foundation/VXResourceFiles.h"

inline constexpr int16_t kFirstLayoutId = 10000;
inline constexpr int16_t kLastLayoutId = 10999;
inline constexpr int16_t kFirstCompanionId = 11000;
inline constexpr int16_t kCompanionOffset = 1000;
inline constexpr int16_t kMaxSavedLayouts = 16;
inline constexpr int16_t kTooManyLayoutsMessage = 598;
inline constexpr int16_t kReservedLayoutNameMessage = 595;
inline constexpr int16_t kNameTooLongMessage = 596;
inline constexpr int16_t kReplaceLayoutAlert = 217;
inline constexpr int16_t kLayoutNameDialog = 519;
inline constexpr int16_t kDeleteLayoutDialog = 518;

struct SavedLayout {
  int16_t id = 0;
  std::string name;  // system encoding
};
// The listed layouts of `file` (ids below 11000) in resource order.
std::vector<SavedLayout> saved_layouts_in(ResFileRefNum file);
int16_t saved_layout_count();

// Rebuilds the layout items of the Arrange Palettes menu after its fixed
// items; each runs "MenuWindow|Default" with its item number.
void rebuild_arrange_palettes_menu_in(ResFileRefNum file);
void rebuild_arrange_palettes_menu();

// Asks for a name when `name` is null; refuses a 17th layout (message 598)
// and the reserved name of the default arrangement (595); a name in use is
// replaced after alert 217 answers Replace. True when a layout was saved.
bool save_named_palette_layout_in(ResFileRefNum file, const unsigned char* name);
// Runs the name dialog over `name` (length-prefixed, in and out; empty:
// starts with the default name). True when confirmed.
bool ask_layout_name(unsigned char name[256], int16_t mode);
// The dialog the name dialog runs on while it is up (tests post its events
// against its window); null when none is up.
LegacyDialog* current_layout_dialog();

bool delete_named_palette_layout_in(ResFileRefNum file, const std::string& name);
// Lists the layouts; Delete removes the selected one. Nothing without
// saved layouts.
void run_delete_layout_dialog_in(ResFileRefNum file);

// Item `n` (1-based) of the menu's layout items: applies the layout of that
// name (its companion for a companion id). False when none is applied.
bool apply_named_palette_layout_in(ResFileRefNum file, int16_t n);

int32_t checked_layout_item();
void set_checked_layout_item(int32_t item);

// "MenuWindow|Save_Layout" and "MenuWindow|Delete_Layout"; from the shell's
// wiring.
void register_layout_commands();

// Tests: no count, no checked item.
void reset_layout_menu_for_tests();
