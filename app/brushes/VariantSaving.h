// Saving the current variant under a name into the current category of the
// user location, and Capture Brush Category: a new category named through
// a small dialog, with the current selection squeezed to a 30 x 30 icon,
// and the current variant saved as its first variant.
//
// Saving replaces a file whole (a new file beside it, then a rename), so a
// save that fails leaves the old variant, its changed copy and the category
// data as they were, and says so.
//
// The JPEG files go through write_jpeg_companion (VariantFiles.h), the one
// preview writer of the brush library. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/seams.h"
#include "platform/os/signals.h"

// Saving over an existing user variant (^0 the localized "replace" text).
inline constexpr int16_t kAlertReplaceVariant = 28;
// A category icon of that name exists (^0 as above).
inline constexpr int16_t kAlertReplaceCategoryIcon = 8;
// The category name is longer than 23 characters.
inline constexpr int16_t kAlertCategoryNameTooLong = 335;
// Capture Brush Category without a paint target, or on a mask channel.
inline constexpr int16_t kAlertNothingToCapture = 623;

inline constexpr int16_t kCategoryNameDialog = 7;
inline constexpr size_t kMaxCategoryNameCharacters = 23;
inline constexpr int16_t kCategoryIconSide = 30;

// What capturing a category needs of the areas above the brush library,
// installed by their owners. A null member: that step is left out (without
// the resampler no icon is made; the capture goes on).
struct BrushCaptureServices {
  // The image resampler: reads src_height rows of src_width pixels through
  // read_row (row n into `row`; false stops) and hands dst_height scaled rows
  // of dst_width pixels to append_row, with the given method (1: the
  // icon's). False when it could not.
  bool (*resample_rows)(int32_t src_width, int32_t src_height, int32_t dst_width,
                        int32_t dst_height, int16_t method,
                        bool (*read_row)(void* user, int32_t row, uint32_t* pixels),
                        void (*append_row)(void* user, const uint32_t* pixels),
                        void* user) = nullptr;
};
BW_SEAM_TABLE(BrushCaptureServices, resample_rows)

// A category or a variant of the user's library was added or removed (the
// workspace rebuilds its brushes element).
inline bw::signals::Signal<> brush_library_contents_changed{"brush_library_contents_changed"};

// Saves the current variant as `name` in the current category of the user
// location of `library` (a library folder name). With save_colours the
// variant keeps its own colours (SaveColors); with clear_substitution it
// names no substitution. An existing user variant of that name is replaced
// only when the user agrees (alert 28, answer 1), or without asking when
// `ask_when_exists` is off (saving a variant under its own name). False
// when nothing was saved; a write that fails shows alert 152 and changes
// nothing.
bool save_variant_as(const std::string& library, const std::string& name, bool save_colours,
                     bool clear_substitution, bool ask_when_exists = true);

// Dialog 7: the category name, edited in item 3. True with the accepted
// name (at most 23 characters, a valid file name, "/" made "-").
bool run_category_name_dialog(std::string* name);

// The category's folder and icon (category name + ".jpg" in the library
// folder) in the current library of the user location.
bool user_category_folder_path(const std::string& category, std::string* out);
bool category_icon_path(const std::string& category, std::string* out);

// Writes the icon of a category from the current paint target (the
// selection's bounds, else the whole picture), squeezed to 30 x 30, and
// makes the category's folder. False when no icon was written.
bool make_category_icon(const std::string& category);

// The Capture Brush Category command. False when nothing was made.
bool capture_brush_category();
