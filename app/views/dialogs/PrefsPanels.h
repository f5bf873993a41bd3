// Three small panels of the Preferences dialog: undo levels (panel 4, dialog
// 56), palettes and interface (panel 6, dialog 16) and memory and scratch
// (panel 7, dialog 12).
//
// The background colour chosen in panel 6 becomes the colour around every
// document's picture at once and stays when the dialog is then cancelled
// (the stored settings keep the old one for the next start); the pictures
// themselves are not touched.
//
// Panel 7 offers the mounted volumes that are writable, native, without the
// volume's third flag and with at least 20 MiB free; the one named exactly as
// the stored scratch volume is chosen, else the first. The stored volume
// changes only when the user picks one, so a stored volume that is not
// offered now (full, or named in another case) stays as it is.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include <vector>
#include "app/services/DialogFields.h"
#include "platform/toolbox/modal_dialog.h"

#include "app/views/dialogs/PreferencesDialog.h"
#include "platform/toolbox/modal_dialog.h"

namespace bw::views {

inline constexpr int16_t kUndoPanelDialog = 56;
inline constexpr int16_t kPalettesPanelDialog = 16;
inline constexpr int16_t kMemoryPanelDialog = 12;
inline constexpr int16_t kVolumeMenu = 175;
inline constexpr int16_t kMostUndoLevels = 32;
inline constexpr uint64_t kLeastScratchFreeBytes = 20971520;  // 20 MiB
inline constexpr const char* kScratchVolumePreference = "specific_temp_file_volume";

namespace undo_item {
inline constexpr int16_t kOK = 1, kCancel = 2, kLevels = 3, kPanels = 8;
inline constexpr int16_t kFrames[] = {7, 9};
}  // namespace undo_item
namespace palettes_item {
inline constexpr int16_t kOK = 1, kCancel = 2;
inline constexpr int16_t kSwitch1 = 3, kSwitch2 = 5, kSwitch3 = 6, kSwitch4 = 7;
inline constexpr int16_t kFirstChoice = 9, kSecondChoice = 10, kPanels = 11;
inline constexpr int16_t kTakeCurrentColour = 16, kChooseColour = 17;
inline constexpr int16_t kFrames[] = {12, 13};
}  // namespace palettes_item
namespace memory_item {
inline constexpr int16_t kOK = 1, kCancel = 2, kVolumes = 5, kPercent = 7, kPanels = 10;
inline constexpr int16_t kFrames[] = {3, 9};
}  // namespace memory_item

struct MemoryPanelRecord {
  int32_t tile_percent = 0;  // general preferences offset 686
  std::string volume;        // the string preference "specific_temp_file_volume"
};

// A volume as the panel sees it.
struct ScratchVolume {
  std::string name;
  bool locked = false;
  bool external = false;
  bool third_flag = false;
  uint64_t free_bytes = 0;
};
// The mounted volumes (the foundation's volume iterator).
std::vector<ScratchVolume> mounted_volumes();
// The names panel 7 offers, in order.
std::vector<std::string> offered_scratch_volumes(const std::vector<ScratchVolume>& volumes);

int16_t run_undo_preferences_panel(int16_t* count);
int16_t run_palettes_ui_preferences_panel(PalettesAndUISettings* record);
int16_t run_memory_preferences_panel(MemoryPanelRecord* record);

void load_memory_panel_record(MemoryPanelRecord* record);
// Offset 686, the string preference, the name's copy at offset 132 and
// the tile store's budget.
void apply_memory_panel_record(const MemoryPanelRecord* record);

// The panels' plain frames: a user item drawn as a one-pixel black
// rectangle on its bounds.
void frame_dialog_item(void* data, bw::platform::ModalDialog& dialog, int16_t item,
                       bw::platform::DialogCanvas& canvas);
// The panels' filter: the up and down arrows step the focused field when
// `arrows` (the item_hit_data's helper) has it, and count as a hit on it.
bool step_focused_field(::EditControlHelper& arrows, bw::platform::ModalDialog& dialog,
                        const bw::platform::EventRecord& event, int16_t* item);

// Makes `rgb` the colour around the pictures and draws the documents again.
void set_application_background_colour(uint32_t rgb);

// Tests: the volumes panel 7 walks instead of the mounted ones (null: the
// mounted ones again).
void set_scratch_volumes_for_tests(const std::vector<ScratchVolume>* volumes);

}  // namespace bw::views
