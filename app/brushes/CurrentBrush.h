// The current brush: which library, category and variant painting uses,
// choosing variants by index or name, restoring the current variant from
// its file, Restore Default Variant, building the brush dab and reading a
// variant's captured dab.
//
// The current variant record is the engine's (host slot 64,
// engine_host_store().variant): one record for the whole run. Main thread
// only; the engine reads the record while painting, between these calls.
#pragma once

#include "app/services/Status.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/memory.h"
#include "platform/os/signals.h"

struct brush_variant;

// The current variant record.
brush_variant& current_brush_variant();

// --- What the Brush Creator hears ---
// The current variant record changed (made current or taken back from the
// brush tracker).
inline bw::signals::Signal<> current_variant_changed{"current_variant_changed"};
// The variant the selectors show changed, or the lists it is chosen from
// were reloaded: the views of the current variant show it again; with
// `force`, even those that show it already.
inline bw::signals::Signal<bool> shown_variant_changed{"shown_variant_changed"};

// Current category and variant, names (file names) and labels (display
// names).
const std::string& current_brush_category_name();
const std::string& current_brush_category_label();
const std::string& current_variant_name();
const std::string& current_variant_label();
void set_current_brush_category(const std::string& name, const std::string& label);
void set_current_variant(const std::string& name, const std::string& label);
// 1-based position of the current variant in the variant selector; a stored
// 0 reads as 1.
int16_t current_variant_number();
void set_current_variant_number(int16_t n);
// The names last made current or restored.
const std::string& last_activated_category();
const std::string& last_activated_variant();
// While the lock is set, choosing a variant by index and restoring the
// current variant do nothing (set while lists are reloaded).
void set_variant_change_lock(bool locked);
bool variant_change_locked();
bool variant_selection_busy();

// kUserLocation when the variant's file exists in the user location of the
// current library, else kApplicationLocation.
uint8_t user_variant_kind(const std::string& category, const std::string& variant);

// Makes (library, category, variant) current. A failure when the library
// could not be made current, or the category or variant is not in it (the
// selector's selected variant is then current and restored from its file),
// answers the first of those alerts for the caller to show; an empty
// variant keeps the category's selected variant and succeeds.
Status set_current_brush(const std::string& library, const std::string& category,
                         const std::string& variant);
// Finds a variant given by display names (library, localised category,
// variant label) and replaces both texts by the file names; false when the
// library is not an application library, or the category or variant is not
// found.
bool find_variant_by_display_name(const std::string& library, std::string* category,
                                  std::string* variant);
// Makes the category current; a category the library lacks makes the first
// category current and answers alert 199.
Status select_category_by_name(const std::string& category);
// Selects the variant of the category shown; one it lacks answers alert 344
// (the selector's selected variant is then restored).
Status select_variant_by_name(const std::string& category, const std::string& variant);
// Makes variant n (0-based) of the selector current; nothing while locked.
// True when the variant was loaded.
bool select_variant_index(int16_t n);
// Negative n does nothing.
void select_variant_and_track(int16_t n);
// Re-reads the selected variant's file into the current record.
void restore_current_variant();
// The default brush becomes current: under "BrushImageListSelector" the
// string tables' "BrushDefaults" category and variant, otherwise strings 1
// and 2 of table 1004. A name the library lacks answers its alert, as a
// choice of the user's would.
Status select_default_brush();
// The brush current when the application starts: the category saved at the
// last quit (empty: none was) with the variant it last had, else the
// default brush (whose failure it answers).
Status restore_start_category(const std::string& saved_category);
void record_restore_current_variant();

inline constexpr uint16_t kOptionKeyModifier = 0x800;
// Restore Default Variant: deletes the current variant's customized copy
// (with the option key, after confirmation, every customized copy of the
// library) and restores the current variant.
void restore_default_variant(uint16_t modifiers);

// Builds the pen of the current variant (loading its captured dab first
// when it paints with one) and redraws the brush outline of the current
// edit area: the pen maker's result.
int16_t build_brush_dab(bool show_progress);

// The captured dab image: 8-bit grey values, row-major.
struct CapturedDabImage {
  int16_t width = 0;
  int16_t height = 0;
  std::vector<uint8_t> pixels;
};
// Reads a captured dab JPEG into grey values ((30 R + 59 G + 11 B) / 100).
// 0 on success; 1 when the image is too large (more than a dab's memory);
// -43 when it cannot be read. It tells nobody.
int16_t read_captured_dab_image(const std::string& path, CapturedDabImage* out);
// Loads the current variant's ".jpg" (user location first) as the captured
// dab the engine paints with (a dab captured since the variant became
// current stays: it is the variant's dab). Nothing to tell (cancelled()) when there is
// none or it cannot be read; the brush memory alert when it is too large
// or its memory cannot be had, for the caller to tell.
Status load_current_captured_dab();
// The loaded captured dab image; empty when none is loaded.
const CapturedDabImage& current_captured_dab_image();
// The loaded captured dab as an engine handle (width x height bytes), or
// null when none is loaded.
bw::platform::Handle current_captured_dab_handle();
// Makes `image` the loaded captured dab, which builds of the pen take as
// it is (not from the variant's companion file) until the next capture,
// load or free. False, with no dab loaded, when it is empty or its memory
// cannot be had.
bool set_captured_dab_image(CapturedDabImage image);
// No captured dab loaded: its width and height 0.
void free_captured_dab();

void reset_current_brush_for_tests();
