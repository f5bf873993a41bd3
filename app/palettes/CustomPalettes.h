// Custom palettes: small palettes the user builds from library items and
// menu commands, saved in "CustomPalettes.pal" beside the workspace.
//
// A custom palette is a section (score_card_object) in the table of the
// older palettes at an id from 47 up, flagged custom (0x2000 of its flag
// word). Its title strip is 16 pixels high; below it the body holds a grid
// of 44-pixel cells starting 10 pixels right of its left edge and 10 below
// the title strip. Each button carries one palette command
// (app/menus/PaletteCommands.h) whose row, column and span place it: a
// text button (push_btn_object) for a menu command, 1 cell wide, 2 when its
// title is wider than 44 pixels; a picture button (rect_picture_object) for
// a library item, showing the item's icon in a white 5-pixel frame.
//
// A palette shown in a window of its own has a window record there; one
// read at workspace start has none until the palette layout places it, and
// is kept here meanwhile.
//
// File form, every line ended by a carriage return (never a line feed):
//   <card>47,64,Favourites</card>     id (-1 in exported files), body
//                                    height, name (1 to 32 characters)
//   the command texts, one after another
//   an empty line
// Reading stops at the first card line that does not have this form, at
// an over-long line (512 characters or more) and at the end of the file;
// palettes made so far stay. A card whose id is taken gets the next free
// one.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/menus/PaletteCommands.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/PaletteSections.h"
#include "app/palettes/PictureButtons.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/qd.h"

inline constexpr int16_t kCustomPaletteFirstId = 47;
inline constexpr uint32_t kCustomPaletteFlag = 0x2000;
inline constexpr uint32_t kCustomPaletteFlagWord = 0x8002000;
inline constexpr uint32_t kCustomTextButtonFlagWord = 0x8000a00;
inline constexpr uint32_t kCustomPictureButtonFlagWord = 0x8010a00;
inline constexpr int16_t kCustomCellSize = 44;
inline constexpr int16_t kCustomCellInset = 10;
inline constexpr int16_t kCustomTitleHeight = 16;
// A new palette's card, and the cards' part of its window.
inline constexpr int16_t kCustomCardWidth = 200;
inline constexpr int16_t kCustomBodyHeight = 64;
inline constexpr int16_t kCustomNameMost = 32;
// The base name of a new palette: entry 74 of string table 400.
inline constexpr int16_t kCustomPaletteNameTable = 400;
inline constexpr int16_t kCustomPaletteNameEntry = 74;

struct CustomCell {
  int16_t row = -1;
  int16_t column = -1;
};

// The custom palettes in id order.
std::vector<score_card_object*> custom_palettes();
bool is_custom_palette(const palette_object* object);

// A palette window record for the cards' rectangle (top, left, bottom,
// right, global) under `id`, in a new palette window (PaletteWindows.h)
// wider by the drawer's scroll bar at its right edge; null when no window
// can be had.
legacy_palette* new_palette_record(const QDRect& rect, int16_t id);
// Disposes of the record's window and takes it out of the table. The cards
// it still holds outlive it (PaletteSections.h, take_palette_cards); a
// custom palette's waits windowless for its menu item.
void dispose_palette_record(legacy_palette* record);

// Re-lays out a palette's window after its buttons changed: a window left
// without palettes is disposed of. Nothing for a palette without one.
void relayout_custom_palette(score_card_object* palette);

// A new custom palette: id -1 or a taken id takes the next free one; an
// empty name takes the base name and the palette's number (id - 46). Null
// when memory is lacking.
score_card_object* CreateCustomPalette(const QDRect& rect, int16_t id, const std::string& name,
                                       int16_t height, bool with_window);
// Puts a text button for the menu item (menu id << 16 | item) on the
// palette, a new one at (100, 100) when none is given. Nothing for an item
// that names no command. The palette that got the button, or null.
score_card_object* AddMenuCommandToPalette(int32_t menu_item, score_card_object* palette);
push_btn_object* AddMenuCommandButton(score_card_object* palette, const std::string& name,
                                      const std::string& label, const std::string& key);
// Puts a picture button for the selector's item (index -1: its selected
// one) where it was dropped (global v, h): on the cell under the point of
// the first visible custom palette that holds it (the next free column
// from there), else on a new palette whose top-left corner is 48 pixels
// above and 16 left of the point.
rect_picture_object* DropLibraryItemOnPalette(
    int32_t v, int32_t h, Quarn::Brushwerk::Commands::CDropDownListControl* selector,
    int32_t index);
// The button takes the command. A library command whose icon cannot be
// had now keeps its place with an empty frame, so that it is saved again
// and finds its icon when its library is back.
rect_picture_object* AddIconButton(
    score_card_object* palette,
    std::unique_ptr<Quarn::Brushwerk::Commands::CCustomPalCommand> command);
push_btn_object* AddTextButton(
    score_card_object* palette,
    std::unique_ptr<Quarn::Brushwerk::Commands::CCustomPalCommand> command);
CustomCell FindLastOccupiedCell(const score_card_object* palette);
// The card of a custom palette that holds the button; null for a button of
// no custom palette.
score_card_object* custom_palette_of_button(const palette_obj_base* button);
// The Shift drag of a custom palette's button (text or picture) from the
// press at (h, v), window coordinates: an outline of the button follows
// the mouse within a slop of kCustomDragSlop pixels. Dropped back where it
// was, the card is redrawn; dropped on its card, the button moves to the
// cell under the drop point or, when that cell is taken, to the first free
// one right of it in the row; dropped outside its card, the button and its
// command go (the poof is played where it fell, kCustomPoofSize pixels at
// most). The card is the button's area: its title strip and, while open, its
// body. False when the mouse came up before a drag started: the press is
// then an ordinary click. A button dragged away is destroyed before this
// returns, so its own click must touch nothing of itself afterwards.
inline constexpr int16_t kCustomDragSlop = 10;
inline constexpr float kCustomPoofSize = 64.0f;
bool drag_custom_palette_button(palette_obj_base* button, int32_t h, int32_t v);
// True when no button of the palette starts in columns column to
// column + span - 1 of the row.
bool IsCellRunFree(const score_card_object* palette, int16_t column, int16_t row, int16_t span);
// Places the palette's buttons on its grid, growing its body to hold them.
void layout_custom_palette(score_card_object* palette);

// The file of the current workspace: "CustomPalettes.pal" in the folder of
// the content folders' file object.
std::string GetCustomPalettesPath();
// Writes every custom palette, shown or not, replacing the file whole
// (written beside it and renamed): false, and the old file kept, when it
// cannot be written.
bool SaveCustomPalettes();
void WritePalette(const score_card_object* palette,
                  Quarn::Brushwerk::Commands::CommandTextOutput& out, bool with_id);
bool ExportPalettes(const std::string& path, const std::vector<score_card_object*>& palettes);
// Reads the palettes of a file (empty: "CustomPalettes.pal", the palettes
// made without windows; else an import, each with a window, placed from
// (100, 100) on in steps of 30). The number of palettes made.
int32_t LoadCustomPalettes(const std::string& path);
// Deletes the palettes (null entries skipped) with their buttons.
void DeletePalettes(const std::vector<score_card_object*>& palettes);
void DeleteAllCustomPalettes();

// The menu that lists the custom palettes after its own `base_count` items
// (the shell's menu bar sets it when built).
void set_custom_palette_menu(bw::platform::MenuRef menu, uint16_t base_count);
// One item per custom palette after a separator, checked while shown,
// each running "MenuWindow|ToggleCustomPalette".
void RebuildCustomPaletteMenu();
// The palette an item of that menu lists; null for another item.
score_card_object* custom_palette_for_menu_item(uint16_t item);
// The custom palettes menu's check of card `id`: on while the card shows
// in a visible window, off otherwise. Nothing for an id without a custom
// palette, or before the menu is set.
void update_custom_palette_menu_check(int16_t id);
// Shows a hidden palette (in a window of its own at (100, 100) when it has
// none yet) or hides a shown one; the menu follows.
void toggle_custom_palette(score_card_object* palette);

// Tests: no palettes, no menu, the window maker and file path forgotten.
// The start of the one workspace (no workspace manager switches them):
// every custom palette goes and the workspace's file is read, the palettes
// without windows until the layout places them. The number read.
int32_t start_workspace_custom_palettes();
// At quit: every custom palette written back, when they were read at the
// workspace's start (else the file would lose palettes never read) and
// there is something to keep; false when the file cannot be written.
bool save_custom_palettes_at_quit();
void set_custom_palettes_path_for_tests(std::string path);
void reset_custom_palettes_for_tests();
