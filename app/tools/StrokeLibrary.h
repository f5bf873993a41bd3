// The recorded-stroke library: a captured stroke (the point list) kept under
// a name as one 'STRK' resource of the settings resource file, listed by name
// in the strokes menu, and loaded back into the point list for replay.
//
// 'STRK' resource: a 16-bit count n, then n points of eight 32-bit fields
// (x, y, time, pressure, tilt, bearing, wheel, rotation), big-endian in the
// file and in host order in the handle (the resource layer's flipper turns
// them). An older form holds 28-byte points without the rotation; the form
// is told by the size: exactly 2 + 32 n is the current one.
//
// A resource is never trusted: what is read is bounded by the list's 1200
// points and by the points the data really holds. Saving under an existing
// name adds the new resource first and removes the old one only once the
// new one is written, so a failed save loses nothing.
//
// Also here: the start-up phase that starts the engine and allocates the
// point list, the use-stroke-data switch, and the legacy palettes' id map.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/tools/StrokeInput.h"
#include "foundation/TVXString.h"
#include "platform/os/seams.h"
#include "platform/os/signals.h"
#include "platform/os/zeroed_buffer.h"

// The reference number of the open settings resource file, an item of the
// shell's contents manager, which sets it whenever it sets its items up or
// lets them go; 0 or less while there is none (then nothing is saved,
// loaded or listed), as before the contents manager has run.
int16_t stroke_settings_file();
void set_stroke_settings_file(int16_t ref_num);

class TVXResourceMap;
// The open settings file's resource map (null while there is none), where
// the stroke library and the grid presets keep their named resources.
TVXResourceMap* stroke_settings_map();
// A resource name as stored: the UTF-8 text in the system encoding.
TVXString255 stored_resource_name(const std::string& utf8);
class TVXResource;
// The map's resource of `type` stored under the UTF-8 `name` (the caller
// releases it); null when there is none or no map.
TVXResource* find_stored_named_resource(TVXResourceMap* map, uint32_t type, const std::string& name,
                                        bool load);
// Puts the bytes under the UTF-8 `name` and writes the map's file through:
// a resource of that name keeps its id (its bytes replaced), else a new
// unique id is taken. False when there is no map or nothing could be put
// or written.
bool put_stored_named_resource(TVXResourceMap* map, uint32_t type, const std::string& name,
                               const std::vector<uint8_t>& bytes);

// The strokes menu "MenuBrushPalette|Strokes" (owner: menus).
struct StrokeMenuServices {
  // Replaces the menu's items by these texts (UTF-8), in order.
  void (*set_items)(const std::vector<std::string>& texts) = nullptr;
  // Puts the check mark on item `item` (1-based) and removes it from all
  // others; 0 removes every mark.
  void (*check_item)(int16_t item) = nullptr;
};
BW_SEAM_TABLE(StrokeMenuServices, set_items, check_item)
inline const StrokeMenuServices& stroke_menu_services() {
  return bw::seams::current<StrokeMenuServices>();
}

namespace Quarn::Brushwerk::Tools {

inline constexpr int32_t kPointListCapacity = 1200;
inline constexpr int32_t kStrokeNameLimit = 31;  // characters
inline constexpr int16_t kStrokeNameDialog = 318;
inline constexpr int16_t kAlertReplaceStroke = 319;
inline constexpr int16_t kAlertDeleteStroke = 529;
// The delete question, its "%s" standing for the stroke's name.
inline constexpr int16_t kStrokeQuestionTable = 33;
inline constexpr int16_t kDeleteStrokeQuestion = 6;
// A stroke could not be written (the general failure alert).
inline constexpr int16_t kAlertStrokeNotSaved = 11;
// The legacy command whose controls show the use-stroke-data switch.
inline constexpr int16_t kUseStrokeDataCommand = 106;

// The captured point list the replay and the library share.
struct CapturedPointList {
  // kPointListCapacity points once allocated, of zeroed pages: start-up
  // makes the list and only a captured stroke writes it.
  bw::platform::ZeroedBuffer<StrokePoint> points;
  int16_t count = 0;
};
CapturedPointList& captured_point_list();
// Allocates the list (1200 points); false when memory could not be had.
bool alloc_point_list();

struct StrokeLibraryState {
  std::string current_name;        // offered when saving (UTF-8)
  std::vector<std::string> items;  // the menu's texts, in resource order
  int16_t marked_item = 0;         // 0: none
  bool use_stroke_data = false;
};
StrokeLibraryState& stroke_library_state();

// --- The resource data ---
// The stored bytes (big-endian), 2 + 32 n of them.
std::vector<uint8_t> stroke_resource_data(const StrokePoint* points, int16_t count);
// Copies a loaded resource's points (host order) into `points` (room for `capacity`) and
// their count into *count: at most `capacity` and never more than the data
// holds. Nothing happens when any pointer is null.
void read_stroke_resource(const void* data, size_t size, int16_t* count, StrokePoint* points,
                          int32_t capacity);

// --- The library ---
// Asks for a name (dialog 318) and saves the point list under it; an
// existing name is replaced after alert 319. False when nothing was saved.
bool save_stroke();
// Loads the named stroke into the point list; false (the list unchanged)
// when there is no such stroke.
bool load_stroke_named(const std::string& name);
// Loads the stroke of a menu item (1-based); with `mark` the item gets
// the check mark.
bool select_stroke_item(int16_t item, bool mark);
// Deletes the named stroke after alert 529; false when nothing was deleted.
bool delete_stroke_named(const std::string& name);
// Refills the menu from the settings file.
void rebuild_strokes_menu();
// After every refill: the menus that copy the library's items follow it.
inline bw::signals::Signal<> stroke_list_changed{"stroke_list_changed"};
// The item whose text is `name` gets the check mark (all others lose it);
// its number, 0 when none.
int16_t find_and_check_stroke_item(const std::string& name);
void toggle_use_stroke_data();
// Content folders changed: the menu is refilled and the name reset.
void reset_stroke_library();

// The start-up phase: starts the brush engine and allocates the point
// list; false when either fails.
bool start_stroke_services();

// The legacy palettes' id map (34 pairs); any other id comes back as it is.
int16_t remap_legacy_id(int16_t id);

// The name dialog: the edit field (item 3) starts with `name`; an accepted
// name is cut to 31 characters and written back. False when cancelled, when
// the name is empty or when no dialog can be shown.
bool ask_preset_name(int16_t dialog_id, std::string* name);

void reset_stroke_library_for_tests();

}  // namespace Quarn::Brushwerk::Tools
