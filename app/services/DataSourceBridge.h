// The bridge that carries the older core's numbered data sources to the
// palette objects bound to them.
//
// A table of 492 entries, one per id 0..491, holds for each id the palette
// objects registered for it in slots: an array made with one slot on the
// first registration, doubled when full, never shrunk; a removal leaves its
// slot null and the next registration fills the first null slot. Every
// operation visits the slots in order 0..capacity-1, skipping nulls, with the
// capacity read once when it starts: a listener may register or unregister
// while it is being called, and a registration that grows the array is not
// seen by the running call. An object registered twice is called twice.
//
// Ids outside 0..491 are ignored by every operation (the table has no other
// entries); -1 is the id of a name the id table does not list. The
// publishing calls take ids as 32-bit numbers, as the document model and the
// brush controls pass them, so that no id wraps into the table.
//
// Before every publishing call except enable_data_source (and the state of
// id 396, the flag of id 357) the command buttons of the user's custom
// palettes are brought in line with their commands' enabled state; bulk
// updates set `palette_command_refresh_suspended` for their duration.
//
// Main thread only; no locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/databinding/PaletteServices.h"
#include "platform/toolbox/qd.h"

namespace Quarn::Brushwerk::DataBinding {
class PaletteValueObject;
}
// The older palette objects and the data-binding proxies, by their value face.
using palette_obj_ref = Quarn::Brushwerk::DataBinding::PaletteValueObject;

inline constexpr int16_t kDataSourceTableSize = 492;
// Palettes below this index of the registry are the built-in ones.
inline constexpr int32_t kFirstCustomPaletteIndex = 47;
inline constexpr int16_t kDataSourceInfoXY = 357;
inline constexpr int16_t kDataSourceToggleAlignToPath = 396;
// An object moved this far to the right is hidden.
inline constexpr int16_t kHiddenObjectOffset = 10000;

// Kind codes of the older palette objects the bridge looks for.
inline constexpr int16_t kPaletteObjectText = 8;
// The palettes' text object: it takes the texts set by source as well.
inline constexpr int16_t kPaletteObjectTextLine = 11;
inline constexpr int16_t kPaletteObjectPopup = 9;
inline constexpr int16_t kPaletteObjectCommandButton = 12;
inline constexpr int16_t kPaletteObjectListBuddy = 20;
inline constexpr int16_t kPaletteObjectKind23 = 23;

// Set (non-zero) while a bulk update runs: no command refresh.
extern uint8_t palette_command_refresh_suspended;

// ---- Registration ----
// Start-up: every id without listeners.
void init_data_source_listeners();
// Quit: nothing (the slot arrays live until the process ends).
void shutdown_data_source_listeners();
void register_data_source_listener(bool add, int16_t id, palette_obj_ref* object);
// `name` is length-prefixed; a name the id table does not list is ignored.
void register_listener_by_name(bool add, const unsigned char* name, palette_obj_ref* object);
// False when nothing was stored (no memory).
bool add_listener_slot(int16_t id, palette_obj_ref* object);
void remove_listener_slot(int16_t id, palette_obj_ref* object);
// The slot capacity of an id (0: nothing ever registered or a bad id).
int16_t data_source_listener_capacity(int16_t id);

// ---- Publishing ----
void set_data_source_value(int32_t id, int16_t value, bool now);
void notify_data_source(int32_t id, int32_t value, bool now);
void notify_data_source_number(int16_t id, int32_t value, bool now);
// `text` is length-prefixed.
void notify_data_source_object(int16_t id, const unsigned char* text, bool now);
void notify_data_source_state(int32_t id, bool state, bool now);
void notify_data_source_flag(int32_t id, bool now);
void enable_data_source(bool enable, int32_t id, bool now);
void enable_palette_object(bool enable, palette_obj_ref* object, bool now);
// Hiding moves each object 10000 pixels right (once), showing moves it back.
void show_data_source_objects(bool show, int16_t id, bool now);
void set_data_source_text(int16_t id, const unsigned char* text);
// The same for a UTF-8 text, put into the system encoding the palettes show;
// nothing for a text that encoding cannot hold.
void publish_data_source_text(int32_t id, const std::string& text);
void set_data_source_strings(int16_t id, const unsigned char* text);
// While muted, set_data_source_value of the id does nothing at all.
void mute_data_source_value(int16_t id);
void unmute_data_source_value(int16_t id);

// ---- Finding listeners (null when there is none) ----
palette_obj_ref* find_bound_popup_control(int16_t id);
palette_obj_ref* find_bound_text_object(int16_t id);
palette_obj_ref* find_bound_object_kind20(int16_t id);
palette_obj_ref* find_bound_object_kind23(int16_t id);
// The listener after `after` (the first with null); null at the end or when
// `after` is not registered for the id.
palette_obj_ref* next_data_source_listener(palette_obj_ref* after, int16_t id);

// ---- Palette registry ----
// The older palettes' root objects by registry index (null for an index
// without one), which the palette layer sets as it opens and closes them;
// none until it does.
void set_legacy_palette_roots(std::vector<palette_obj_ref*> roots);
int32_t legacy_palette_count();
palette_obj_ref* legacy_palette_root(int32_t index);
bool palette_on_first_page(palette_obj_ref* object);
// The command buttons of the custom palettes take their commands' state.
void refresh_custom_palette_commands();

// ---- Info read-outs ----
struct InfoRect {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
};
// The rectangle is stored for the Info palette, which reads it as
// info_rectangle() (all 0 until one is published), and ids 357-360 told.
// The tools decide when it applies (app/tools/ToolInfo.h).
void publish_info_rectangle(InfoRect rect, bool now);
InfoRect info_rectangle();
// The pointer's position in whole picture pixels as the Info palette's
// position read-out shows it (id 357 told); {0, 0} until one is set.
void set_info_cursor_position(QDPoint position);
QDPoint info_cursor_position();

// ---- Radio groups (radio_group: app/databinding/PaletteServices.h) ----
// Set: radio buttons (kind 24); clear: icon radio buttons (kind 2, and 30
// where the palette allows it).
inline constexpr uint16_t kRadioGroupButtons = 0x8000;
// The buttons may lie in embedded palettes and are found by item number.
inline constexpr uint16_t kRadioGroupEmbedded = 0x2000;
// Bit 0 of a palette's flags: its icon radio buttons lie in embedded
// palettes, and kind 30 objects are not icon radio buttons there.
inline constexpr uint16_t kPaletteFlagEmbeds = 0x0001;
inline constexpr int16_t kPaletteObjectIconRadio = 2;
inline constexpr int16_t kPaletteObjectRadio = 24;
inline constexpr int16_t kPaletteObjectEmbedded = 28;
inline constexpr int16_t kPaletteObjectKind30 = 30;

// Selects button `item` of the group: the old button is drawn unselected,
// the new one selected. Nothing for a null group or the current item; when
// no button has the item the group keeps its item (the old button stays
// drawn unselected).
void palette_obj_select_item(radio_group* group, int16_t item, bool now);
// Every button of the group (in the palette of its selected object) takes
// the disabled state; only those that changed are redrawn.
void set_radio_group_enabled(bool enable, radio_group* group, bool now);

// ---- Control groups: enable_data_source for each id of the group ----
void enable_rake_controls(bool enable, bool now);
void enable_watercolor_controls(bool enable, bool now);
void enable_bristle_controls(bool enable, bool now);
void enable_layer_controls(bool enable, bool now);

// Tests: an empty table, nothing muted, no suspension, no palettes.
void reset_data_source_bridge_for_tests();
