// The brush library's menu commands on the current variant: save it under
// a name, delete it, copy it to another category and make its current state
// its saved definition. Every change to a file goes through a temporary file
// and a rename, so a failed write leaves the old file in place.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int16_t kSaveVariantDialog = 27;
inline constexpr int16_t kSaveVariantNameItem = 3;
inline constexpr int16_t kSaveVariantColoursItem = 6;
// Names of this many characters at most.
inline constexpr size_t kMaxVariantNameCharacters = 23;
inline constexpr int16_t kAlertVariantNameTooLong = 335;
// A category holds at most this many variants before saving is refused.
inline constexpr size_t kMaxVariantsPerCategory = 100;
inline constexpr int16_t kAlertTooManyVariants = 85;
inline constexpr int16_t kAlertConfirmDeleteVariant = 31;
inline constexpr int16_t kAlertOnlyVariant = 559;
inline constexpr int16_t kAlertConfirmSetDefault = 529;
inline constexpr int16_t kAlertReplaceCopiedVariant = 28;
// Copy Variant: dialog 151, the destination category a pop-up in item 4.
inline constexpr int16_t kCopyVariantDialog = 151;
inline constexpr int16_t kCopyVariantCategoryItem = 4;
// Load Brush Library: dialog 541, the libraries a list in item 3; alert 217
// when a dialog cannot be shown.
inline constexpr int16_t kBrushLibraryDialog = 541;
inline constexpr int16_t kBrushLibraryListItem = 3;
inline constexpr int16_t kAlertDialogNotShown = 217;

// Dialog 27: the name in item 3, "keep the variant's colours" in check box
// 6. True on OK with an accepted name (at most 23 characters, '/' made '-',
// a valid file name); 24 or more characters show alert 335 and the dialog
// stays.
bool run_save_variant_dialog(std::string* name, bool* keep_colours);

// Save Variant: alert 85 when the category already holds more than 100.
void save_variant_command();

// True when Delete Variant is not offered: the current variant has no
// definition in the user location.
bool delete_variant_unavailable();
// Removes the user location's definition of the current variant and its
// companions after the user agreed (alert 31); a variant the application
// also has is listed from there again. True when the definition was removed.
bool remove_current_variant();
// Delete Variant: alert 559 for the only variant of a category.
void delete_variant_command();

// Set Default Variant: after alert 529, the current state becomes the user
// location's definition, and the changed copy goes. False when the user
// cancelled or the definition could not be written (nothing changes then).
bool set_default_variant_command();

// Copies the current variant's definition, changed copy and captured dab
// into a category of the user location; an existing definition there is
// replaced only when the user agrees (alert 28). False when nothing was
// copied.
bool copy_variant_to_category(const std::string& category);

// Import Brush Library: the older library file the user chooses becomes a
// new user library, which is then opened. False when cancelled or nothing
// was imported.
bool import_library_command();

// Copy Variant: with two categories or more, asks for the destination
// (dialog 151: every category by its label, the current one not offered,
// the first other one chosen at start) and copies the current variant
// there. False when cancelled or nothing was copied.
bool copy_variant_command();

// The library dialog (541): the libraries of both locations, the current
// one chosen at start; OK needs a chosen row. True with the chosen
// library's folder name. Alert 11 when the libraries cannot be listed,
// alert 217 when the dialog cannot be shown.
bool choose_brush_library_dialog(std::string* library);
// Opens a library by its folder name and brings the lists up to date.
bool open_brush_library(const std::string& library);
// Load Brush Library: the dialog, then the chosen library.
bool open_library_command();
