// The question a played script asks when a library lacks an item it needs
// (dialog 152): item 1 goes on, item 2 stops. Its text is a format string of
// table 400 filled with the kind of item, the item's name (a stored name
// reference resolved to its display text) and the kind again.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int16_t kLibraryItemDialog = 152;

// Item codes: 11 a brush library, 12 a brush variant (the others name the
// art-material kinds). `mode` 0 asks whether to go on without the item,
// 1 takes the other texts of the table. False when the user stops or no
// dialog can be shown.
bool confirm_library_item_dialog(int16_t item_code, const std::string& item_name, int16_t mode);

// The dialog's text for those arguments (what item 3 shows).
std::string library_item_dialog_text(int16_t item_code, const std::string& item_name, int16_t mode);
