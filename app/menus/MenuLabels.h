// Labels of the toggle items that say what choosing them will do ("Hide
// Grid" while the grid is shown, "Show Grid" while it is hidden).
//
// Each label is the "General" string-table text whose key is the English
// label; a missing entry shows the placeholder made from the key. A member
// that leaves the label untouched writes nothing, so the state pass (which
// starts from an empty label) leaves the item as it is.
//
// The state pass asks state_label for the conditions answered here; the
// labels whose state lives above the menus (the palettes' windows, the
// colour picker) come from their owners' label
// providers (CommandConditions.h).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

class cruiser;

namespace Quarn::Brushwerk::Menus {

// The "General" text of the key.
std::wstring general_label(const std::wstring& key);

void impasto_menu_label(std::wstring& label);  // 10
// "Hide Tracing Paper" while it is shown and a clone source is usable.
void tracing_paper_menu_label(std::wstring& label);     // 11
void lock_menu_label(std::wstring& label);              // 35
void shape_attributes_menu_label(std::wstring& label);  // 47
void record_script_menu_label(std::wstring& label);     // 58
void palettes_menu_label(std::wstring& label);          // 69
void grid_menu_label(std::wstring& label);              // 93
void perspective_grid_menu_label(std::wstring& label);  // 94
// The layer (null: the current layer of the current document).
void layer_mask_menu_label(std::wstring& label, cruiser* layer);  // 177

// The label of a condition answered here; false (label untouched) for the
// others.
bool state_label(int16_t condition, std::wstring& label);

}  // namespace Quarn::Brushwerk::Menus
