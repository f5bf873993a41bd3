// The commands of the older palettes' controls, run by name.
//
// A control (slider, check box, radio button, pop-up, text field, button
// ...) carries a command name such as "Set Brush Opacity"; when the user
// changes it, it runs that name through execute_command_by_name
// (CommandTable.h) with itself as the source. The same entry serves legacy
// menu items bound to names, text fields when editing ends, the data
// binding's proxy and the custom palettes' menu commands (no control).
//
// The name's command id decides the road. A name with no id is a menu key
// ("Group|Item") and runs through ExecuteCommandByKey with its enabling
// test. An id from 59 to 844 that has a case reads the control's value of
// the case's family and hands it to the owner's setter: number (the
// control's bound 16.16 value, whole), index, state, text else index, text,
// or no value at all (an action); a control that lacks the value (or no
// control) makes the case do nothing. Other ids run the first command record
// that holds them, without the enabling test. After either, the menus'
// states are recomputed (update_menus).
//
// The families of the ids are fixed here; the owners register the setters
// of their names (register_palette_control_case) from their install
// functions. The brush controls are below the menus and are called
// directly for a name nobody registered. An id with a family whose owner
// has registered neither a case nor a command record runs that record's
// "not available" handler.
//
// Every item of the dynamic plug-in menu runs command 172 ("Invoke AI
// Plugin Floater"), whatever its text.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/menus/CommandTable.h"

namespace Quarn::Brushwerk::Menus {

enum class PaletteControlFamily : uint8_t {
  kNoCase,       // the id runs its command record
  kNoOperation,  // the id does nothing but refresh the menus
  kNumber,
  kIndex,
  kState,
  kTextElseIndex,
  kText,
  kAction,
};

// The command id every item of the dynamic plug-in menu runs.
inline constexpr int32_t kInvokePluginFloaterCommand = 172;

// The family of a command id (kNoCase outside 59..844 and for an id
// without a case).
PaletteControlFamily palette_control_family(int32_t command);
// The names of the ids with a case, in family order.
const std::vector<std::string_view>& palette_control_case_names();

// What a case is given: the value of its family read from the control
// (text, else the index, for kTextElseIndex), with the call's name, id,
// control, menu position and modifiers.
struct PaletteControlValue {
  std::string_view name;
  int32_t command = -1;
  palette_obj* control = nullptr;
  int32_t menu_selection = 0;
  int16_t modifiers = 0;
  int32_t number = 0;  // kNumber: 16.16
  int16_t index = 0;   // kIndex; kTextElseIndex without a text
  bool state = false;  // kState
  bool has_text = false;
  std::string text;  // kText, kTextElseIndex (system encoding)
};
using PaletteControlCase = std::function<void(const PaletteControlValue& value)>;

// Binds the setter of a name's case (and of every name of its id); false,
// nothing bound, for a name whose id has no case.
bool register_palette_control_case(std::string_view name, PaletteControlCase run);
bool palette_control_case_bound(int32_t command);

// The menu id of the dynamic plug-in menu: that of "MenuLayers|Dynamic_Plugins"
// while the "Plugins" feature is on and the menu is built, else -1.
int16_t dynamic_plugin_menu_id();

// Binds the cases the menus answer themselves (the view and tool resets,
// the tool choice, the tracing paper's opacity, the digital-oil controls);
// the menus' install function calls it once.
void register_palette_control_commands();

void reset_palette_control_commands_for_tests();

}  // namespace Quarn::Brushwerk::Menus
