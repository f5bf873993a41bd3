// The Select menu and its Modify submenu, and Select All Layers: the
// whole-selection items (All, Invert, None, Reselect, Transform Selection,
// Show/Hide Marquee) run by the selection commands of the document
// (SelectionCommands.h); Float, Load and Save Selection, the selection by
// colour, by layer content and the feather, the stroke along the outline,
// the conversion to a shape and the four outline modifiers.
//
// Auto Select, Color Select, Feather, Convert To Shape and the selection of
// a group's content belong to areas above the menus: they run the named
// entry points of selection_entry_point_names() (EffectCommands.h's
// registry), which log "effect not available" until their owners bind
// them.
//
// The conditions the Select items need beyond the shared ones are answered
// here: 20 (a selection made of a selected path), 22 (a selection Reselect
// can give back), 119 (no selection made of a selected path) and 170 (a
// source Load Selection can read).
//
// Show/Hide Marquee is labelled by whether the marquee is shown. Main
// thread only.
#pragma once

#include <span>
#include <string>

#include "app/menus/CommandTable.h"

struct EditArea;

namespace Quarn::Brushwerk::Menus {

inline constexpr int16_t kConditionSelectedPathSelection = 20;
inline constexpr int16_t kConditionReselectAvailable = 22;
inline constexpr int16_t kConditionNoSelectedPathSelection = 119;
inline constexpr int16_t kConditionLoadSelectionSource = 170;
// The Option key bit of a menu choice's modifiers.
inline constexpr int16_t kOptionKeyModifier = 0x0800;

// "Hide Marquee" while the current document shows its marquee, else
// "Show Marquee" (the "General" texts); empty without a document.
void marquee_menu_label(std::wstring& label);
// Reselect needs a document with a selection to give back.
void EnableReselect(CommandEnableRecord& record);
void EnableMarqueeItem(CommandEnableRecord& record);
// Float: the selected pixels of the current layer (or the canvas) lifted
// into a new layer; with the Option key (call.value) the source keeps them.
// Nothing without an active selection.
void float_current_selection(const CommandCall& call);
// Convert To Shape: the selection's conversion runs only when the view's
// document holds friskets or a marquee (a selection held in the mask alone
// has no outline to convert).
void convert_selection_to_shape_if_any(EditArea* view);
// The answers of conditions 20, 22, 119 and 170 for the current document.
int16_t select_menu_condition(int16_t condition);
std::span<const char* const> selection_entry_point_names();
void register_select_menu_commands();

}  // namespace Quarn::Brushwerk::Menus
