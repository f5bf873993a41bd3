// Named presets of a settings record (the composition grids' 'GGPS' and
// 'LGPS'), kept as named resources of the settings resource file and listed
// in a pop-up bound to a numeric data source.
//
// A preset's data is the client's record bytes as its fill callback copies
// them; the resource layer's flipper for the type turns them big-endian on
// disk like every other resource, so a preset file reads the same on any
// host. Names are cut to 31 characters. The pop-up's items are kept here per
// pop-up id (the palettes show them); its data source carries the chosen
// item's index.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CReverseLookup;

namespace Quarn::Brushwerk::Tools {

inline constexpr int16_t kPresetNameDialog = 539;
inline constexpr int16_t kAlertReplacePreset = 538;
inline constexpr int32_t kPresetNameLimit = 31;  // characters
// The proposed name of a new preset: entry 6 of string table 1.
inline constexpr int16_t kPresetNameTable = 1;
inline constexpr int16_t kPresetNameEntry = 6;
// The pop-up's optional first item: entry 4 (header kind 1) or 5 (kind 2)
// of string table 33.
inline constexpr int16_t kPresetHeaderTable = 33;

// Copies the current record into a zero-filled block of `size` bytes.
using PresetFill = void (*)(void* block, size_t size);
// Copies a loaded preset (host order, `size` bytes) into the current record.
using PresetApply = void (*)(const void* data, size_t size);

// The pop-up's items (UTF-8, in resource order) and its chosen item
// (0-based, -1 none).
struct PresetMenu {
  uint32_t type = 0;
  std::vector<std::string> items;
  int16_t selection = -1;
};
const PresetMenu& preset_menu(int16_t popup_id);

// Refills the pop-up from the settings file (after the type's header item,
// when it has one), each preset by its shown text; the item equal to
// `select` (when given) becomes the chosen one, a pop-up control bound to
// the id gets the items, and the data source gets the chosen index, 0 when
// nothing matched.
void rebuild_preset_menu(int16_t popup_id, uint32_t type, const std::string* select);
// Per preset type: the shown texts of factory presets (stored names that
// refer to localised strings) back to their stored names, filled as the
// pop-up is built and never emptied.
CReverseLookup& preset_name_lookup(uint32_t type);
// 1 or 2 puts a header item first in the type's pop-ups; 0 none.
void set_preset_menu_header(uint32_t type, int16_t kind);

// The user chose an item: it becomes the chosen one and the data source
// gets its index.
void choose_preset_item(int16_t popup_id, int16_t index);
// -1 when nothing is chosen.
int16_t selected_preset_index(int16_t popup_id);
// The pop-up shows no preset as chosen (after a manual edit).
void clear_preset_choice(int16_t popup_id);

// Asks for a name (dialog 539) and stores the record under it; an existing
// preset of that name is replaced only after alert 538 (its second button
// keeps it). False, with nothing changed, when cancelled, declined, or the
// settings file could not be written. The stored name goes to *out_name.
bool save_named_preset(int16_t popup_id, uint32_t type, size_t size, PresetFill fill,
                       std::string* out_name);
// Removes the chosen preset; then nothing is chosen and the data source is
// set to 0. False when nothing was removed.
bool delete_named_preset(int16_t popup_id, uint32_t type);
// Hands the named preset to `apply`; false (nothing applied) when there is
// no such preset or its size is not `size`.
bool load_named_preset(uint32_t type, const std::string& name, size_t size, PresetApply apply);

void reset_grid_presets_for_tests();

}  // namespace Quarn::Brushwerk::Tools
