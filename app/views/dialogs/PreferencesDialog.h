// The older Preferences dialog: seven panels, one modal dialog each, with a
// pop-up in every panel that switches to another one. Each panel edits a copy
// of its settings taken when the dialog opens; OK in any panel applies the
// copies of all panels, Cancel in any panel drops them all. Settings a panel
// shows live (the general panel's cursor kind, the palettes panel's
// background colour) stay unless the panel itself restores them.
//
// Panels: 1 general (dialog 21), 2 brush tracking, 3 keyboard shortcuts, 4
// undo (dialog 56), 5 shapes, 6 palettes and interface (dialog 16), 7 memory
// and scratch (dialog 12). Brush tracking and shapes belong to areas not
// built here: their panels are the named entry points
// "brush_tracking_preferences" and "shapes_preferences", asked with an
// operation (0 take a copy, 1 run the panel and answer its result, 2 apply
// the copy); while unbound their panel cannot be opened, which ends the
// dialog as cancelled. Under the feature switch "Scriblo-UI" the framework
// Preferences dialog (entry point "run_framework_preferences_dialog") opens
// instead, whatever the panel.
//
// This file also owns the position where the older dialogs open (each panel
// opens where the last one closed), and the palettes and interface settings,
// resource 'PSTS' of the primary resource file.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/modal_dialog.h"

namespace bw::views {

// What a panel answers: 8 OK (apply every panel), 9 Cancel (also when the
// panel cannot be opened), 1 to 7 the panel to show next.
inline constexpr int16_t kPanelOK = 8;
inline constexpr int16_t kPanelCancel = 9;
enum PreferencesPanel : int16_t {
  kPanelGeneral = 1,
  kPanelBrushTracking = 2,
  kPanelShortcuts = 3,
  kPanelUndo = 4,
  kPanelShapes = 5,
  kPanelPalettesUI = 6,
  kPanelMemory = 7,
};
inline constexpr int16_t kPanelCount = 7;

inline constexpr const char* kBrushTrackingPanelEntry = "brush_tracking_preferences";
inline constexpr const char* kShapesPanelEntry = "shapes_preferences";
inline constexpr const char* kFrameworkPreferencesEntry = "run_framework_preferences_dialog";
inline constexpr int32_t kPanelEntryTake = 0;
inline constexpr int32_t kPanelEntryRun = 1;
inline constexpr int32_t kPanelEntryApply = 2;

// --- The palettes and interface settings: 'PSTS', 16 bytes, big-endian in
// the file (five 16-bit fields, one reserved 16-bit word, the colour). The
// first 'PSTS' of the primary resource file, whatever its id, is the record.
inline constexpr uint32_t kPalettesUISettingsType = 0x50535453;  // 'PSTS'
inline constexpr uint32_t kPalettesUISettingsSize = 16;
inline constexpr const char* kPalettesUISettingsName = "PSTS";

struct PalettesAndUISettings {
  std::array<int16_t, 4> switches{1, 1, 1, 0};
  int16_t choice = 0;              // 1 the first choice, 0 the second
  uint32_t background = 0x606060;  // 0xRRGGBB
  bool operator==(const PalettesAndUISettings&) const = default;
};

// Fills the record from the resource, or with the defaults when there is
// none (or no primary file); nothing for null.
void read_palettes_ui_settings(PalettesAndUISettings* record);
// Stores the record as the resource (over the stored one, whose id it
// keeps; a new one is made before an old one of another size goes, so a
// failure keeps the stored settings). False, with the failure logged, when
// it could not be stored; false for null.
bool write_palettes_ui_settings(const PalettesAndUISettings* record);

// --- Where the older dialogs open: the global position of the content's
// top-left corner of the last panel closed. It starts where dialog 21 lies.
struct DialogOrigin {
  int16_t h = 0;
  int16_t v = 0;
  bool operator==(const DialogOrigin&) const = default;
};
DialogOrigin saved_dialog_position();
// Stores where the dialog lay; given none, where dialog resource `resource_id`
// ('DLOG') places it (nothing when it cannot be loaded).
void remember_dialog_position(const bw::platform::ModalDialog* dialog, int16_t resource_id = 0);
void remember_dialog_position(int16_t h, int16_t v);
// Opens the dialog at the saved position; nothing for null.
void move_dialog_to_saved_position(bw::platform::ModalDialog* dialog);

// A string preference of the preferences file ("brush_file" ...), UTF-8;
// empty when none is stored. Writing does nothing while there is no file.
std::string read_string_preference(const char* key);
void write_string_preference(const char* key, const std::string& value);

// --- The undo panel's record: the undo level count.
void get_undo_levels_setting(int16_t* count);
// Sets the count (1..32), dropping the current document's oldest entries
// until undo and redo entries together fit.
void apply_undo_levels_setting(int16_t count);

// --- The panel frame shared by the panels of this dialog.
// The panel pop-up (menu 189) at `item`, showing panel `own`.
bw::platform::DialogChoice panel_choice(int16_t item, int16_t own);
// The panel picked in the pop-up at `item` when it is not `own`; 0 otherwise.
int16_t picked_panel(bw::platform::ModalDialog& dialog, int16_t item, int16_t own);
// Puts the pop-up back on `own` (a switch that was refused).
void reset_panel_choice(bw::platform::ModalDialog& dialog, int16_t item, int16_t own);
// One modal run of a panel's dialog: at the saved position, with the menus
// off; where it lay when it ended becomes the saved position.
bw::platform::ModalDialogResult run_panel_modal(bw::platform::ModalDialog& dialog);

// Runs the dialog from `panel` (1..7) until OK or Cancel: kPanelOK or
// kPanelCancel. (Under "Scriblo-UI": what the framework dialog did, as 9.)
int16_t run_preferences_dialog(int16_t panel);

void register_preferences_dialog();
void reset_preferences_dialog_for_tests();

}  // namespace bw::views
