// The Add Command dialog, the Custom Palette Organizer and the commands of
// the custom palette menu.
//
// Add Command (dialog 526): while it is up the menus take choices instead
// of running them (command-picking mode, the command capture), so the user
// picks any menu command from the menu bar, or a palette control that
// stands for one; item 5 shows the pick, item 7 chooses the target (1 a new
// palette, 3 on the custom palettes in id order), OK (item 1) is dimmed
// until something is picked. OK puts the pick on the target; both OK and
// Cancel give back every menu the dialog disabled.
//
// Organizer (dialog 159): a one-column list (item 4) of the custom
// palettes; Rename (5) with exactly one row selected, Delete (6) and Export
// (8) with one or more, Import (7) always; Done (1) ends it. The menus are
// disabled while it is up.
//
// The file and name dialogs belong to the shell; until it sets them the
// Organizer's Import, Export and Rename log "... not available".
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/palettes/CustomPalettes.h"
#include "platform/toolbox/modal_dialog.h"

inline constexpr int16_t kAddCommandDialog = 526;
inline constexpr int16_t kPaletteOrganizerDialog = 159;
// The menu whose choices count as no pick (the shortcut editor's).
inline constexpr int16_t kNoPickMenu = 185;
inline constexpr int16_t kAddCommandOk = 1;
inline constexpr int16_t kAddCommandCancel = 2;
inline constexpr int16_t kAddCommandPicked = 5;
inline constexpr int16_t kAddCommandTarget = 7;
inline constexpr int16_t kOrganizerDone = 1;
inline constexpr int16_t kOrganizerList = 4;
inline constexpr int16_t kOrganizerRename = 5;
inline constexpr int16_t kOrganizerDelete = 6;
inline constexpr int16_t kOrganizerImport = 7;
inline constexpr int16_t kOrganizerExport = 8;
// Selection from the list at most.
inline constexpr size_t kOrganizerMostSelected = 256;

// The Organizer's list: one cell per row and its selection.
struct palette_list {
  std::vector<std::string> cells;
  std::vector<bool> selected;
};
// LNew: an empty one-column list. LSetCell: row `row`'s text (rows added as
// needed). LClick: a click on a row; shift extends from the last clicked
// row, command toggles the row, a plain click selects only it.
void LNew(palette_list& list);
void LSetCell(palette_list& list, int32_t row, const std::string& text);
void LClick(palette_list& list, int32_t row, uint16_t modifiers);
inline constexpr uint16_t kListShiftKey = 0x0200;
inline constexpr uint16_t kListCommandKey = 0x0100;

// The number of selected rows; up to `capacity` of their palettes (id
// order) go to `out` when it is not null.
int32_t GetSelectedPalettes(const palette_list& list, std::vector<score_card_object*>* out,
                            size_t capacity);

// Runs the dialog with the menu item (menu id << 16 | item) picked already,
// or 0. Nothing for an item of the application or the Help menu. True when
// a command was put on a palette.
bool RunAddCommandDialog(int32_t preselect);
// The dialog that is up: its picked item (0 when none) and the Organizer's
// list, for the window system's drivers and tests that answer them.
int32_t add_command_picked_item();
palette_list* organizer_list();
void RunPaletteOrganizer();

// The palette files' ('PALF') open and save dialogs (the document files'
// dialogs); false when cancelled or when no dialog can be shown.
bool ChoosePaletteImportFile(std::string* path);
bool ChoosePaletteExportFile(std::string* path);

// "MenuWindow|Add_Command", "MenuWindow|Organizer" and
// "MenuWindow|ToggleCustomPalette" (the palettes' install function).
void register_custom_palette_commands();

void reset_custom_palette_dialogs_for_tests();
