// Assembling the older palettes by name and writing them back: the
// authoring operations that build a palette, its states (pages of content),
// its radio groups and its objects from description items, and
// pack_palette, which stores a palette as its 'Z7PA' resource
// (CompiledPalette.h gives the byte layout) with the pictures its kinds keep
// as 'Z7PC' resources beside it.
//
// The palettes live in the table of the older palettes
// (LegacyPaletteTable.h): legacy_palette_list() is the palette list, in the
// order palettes were read or made, and get_palette_record the table by id.
// Names are length-prefixed and compared byte for byte. Authoring a palette
// that exists already replaces its content in place: the record, its window
// and its place stay.
//
// A failed operation answers a status whose detail is the message the user
// reads ("palette names and numbers don't match" ...); what was built
// before it stays in place.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/services/Status.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/startup_steps.h"

inline constexpr uint32_t kPalettePictureType = 0x5A375043;  // 'Z7PC'
// Palettes of this id are never found by name: each request makes one.
inline constexpr int16_t kUnnamedPaletteId = 5;
// The second height of a new, empty drawer palette.
inline constexpr int16_t kEmptyDrawerSecondHeight = 160;

// What a palette, a state or an object is made from.
struct PaletteItem {
  QDRect rect{0, 0, 0, 0};
  std::string name;
  int16_t width = 0;
  int16_t height = 0;
};

// The first palette of the list / state of the palette with that name.
legacy_palette* find_palette_by_name(const std::string& name);
compiled_palette_state* find_state_by_name(legacy_palette* palette, const std::string& name);

// The palette of that name and id, emptied when `state_id` is 0 (objects and
// radio groups dropped, its size taken from the item), else kept; or a new
// one in the table with a palette window over the item's rectangle. Either
// way its current state id is `state_id`, no state is current and its
// layout is pending. An existing name with another id is refused.
Result<legacy_palette*> find_or_add_palette(const std::string& name, const PaletteItem& item,
                                            int16_t id, int16_t state_id, int16_t second_height,
                                            int16_t window_kind);
// The palette's state of that name and id, emptied, or a new one; it
// becomes the current state. An existing name with another id is refused
// and leaves the current state as it was.
Result<compiled_palette_state*> find_or_add_state(legacy_palette* palette, const std::string& name,
                                                  const PaletteItem& item, int16_t id,
                                                  int16_t second_height);
// An object of the kind code (kind 8 always the slider), with the item's
// name and rectangle; appended to the state when one is given, else left
// for the caller to link. An unassigned code is refused.
Result<palette_obj_base*> new_palette_object(legacy_palette* palette, compiled_palette_state* state,
                                             int16_t kind, int16_t id, const PaletteItem& item);
// A radio group appended to the state, or to the palette without one.
Result<palette_radio_group*> new_radio_group(legacy_palette* palette, compiled_palette_state* state,
                                             int16_t value);

// Writes the palette as the 'Z7PA' resource of its id and name into the open
// resource file, replacing any of that id, and updates the file. The pack
// is checked against the size its records add up to: a mismatch writes
// nothing. Swap modes 1 and 2 are the stored (big-endian) form; the format
// has no other.
Status pack_palette(legacy_palette* palette, ResFileRefNum file, int16_t swap_mode);

// Adds a copy of `data` as a resource of the current file's map; a refused
// name is tried again without one. The second refusal answers "AddResource
// error" with the code, the type and the id.
Status add_resource_checked(std::span<const uint8_t> data, uint32_t type, int16_t id,
                            const std::string& name, uint8_t attributes = 0);
// Stores a picture as a purgeable 'Z7PC' resource of the current file: under
// `id`, replacing the one there, or with -1 under an id no 'Z7PC' of that
// file has yet, so that pictures of earlier sessions are never replaced.
// The id used; -1 without data or when the file refuses it.
int16_t store_pixel_picture_resource(std::span<const uint8_t> data, int16_t id,
                                     const std::string& name);

// The bytes pack_palette computes for a palette before it packs it.
size_t palette_pack_size(const compiled_palette& palette);

// Start-up: the palette list and table made empty before anything is read
// into them, and, later, the table of the drawer palettes' cards.
extern const bw::startup::Phase kLegacyPaletteListPhase;
extern const bw::startup::Phase kLegacyCardListPhase;
